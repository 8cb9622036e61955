/*
 * Keeps one handler per vector and reaches it by two routes. A protected-mode call hands over the
 * caller's own registers, while a DPMI call works on a 16-bit copy and merges the results back.
 * Both routes report a vector without a handler through the carry.
 */
#include "pc/interrupts.h"

#include <array>

#include "pc/faults.h"
#include "pc/power_on.h"

namespace pc {
namespace {

std::array<InterruptHandler, 256>& Handlers() {
  static std::array<InterruptHandler, 256> handlers;
  return handlers;
}

}  // namespace

void SetInterruptHandler(uint8_t vector, InterruptHandler handler) {
  Handlers()[vector] = std::move(handler);
}

InterruptHandler GetInterruptHandler(uint8_t vector) {
  return Handlers()[vector];
}

uint32_t Int386x(uint8_t vector, Regs& regs, SRegs& sregs) {
  // Cleared first, so a handler that never touches the carry reports success.
  regs.cflag = 0;
  if (const InterruptHandler& h = Handlers()[vector]) {
    h(regs, sregs, false);
  } else {
    regs.cflag = 1;
  }
  return regs.eax;
}

uint32_t Int386(uint8_t vector, Regs& regs) {
  SRegs sregs;
  return Int386x(vector, regs, sregs);
}

Regs CallInterrupt(uint8_t vector, uint32_t eax, uint32_t ebx, uint32_t ecx, uint32_t edx) {
  Regs regs;
  regs.eax = eax;
  regs.ebx = ebx;
  regs.ecx = ecx;
  regs.edx = edx;
  Int386(vector, regs);
  return regs;
}

bool DpmiSimulateRealModeInterrupt(uint8_t vector, RealModeCall& call) {
  // Fails before the structure is touched, so the caller's registers and flags stay as they were.
  if (FaultActive("dpmi-realmode-call")) return false;
  Regs regs{call.eax & 0xFFFF,
            call.ebx & 0xFFFF,
            call.ecx & 0xFFFF,
            call.edx & 0xFFFF,
            call.esi & 0xFFFF,
            call.edi & 0xFFFF,
            0};
  // The order here is that of `SRegs`, which differs from the order in `RealModeCall`.
  SRegs sregs{call.es, call.cs, call.ss, call.ds, call.fs, call.gs};
  if (const InterruptHandler& h = Handlers()[vector]) {
    h(regs, sregs, true);
  } else {
    regs.cflag = 1;
  }
  // Real mode sees 16-bit registers: the high halves of the structure are left as they were.
  auto merge = [](uint32_t old, uint32_t now) { return (old & 0xFFFF0000u) | (now & 0xFFFF); };
  // An old eax of 12345678h and a result of 0004h give 12340004h.
  call.eax = merge(call.eax, regs.eax);
  call.ebx = merge(call.ebx, regs.ebx);
  call.ecx = merge(call.ecx, regs.ecx);
  call.edx = merge(call.edx, regs.edx);
  call.esi = merge(call.esi, regs.esi);
  call.edi = merge(call.edi, regs.edi);
  // Of the segments only es and ds come back; changes a handler makes to the others are dropped.
  call.es = sregs.es;
  call.ds = sregs.ds;
  call.flags = static_cast<uint16_t>((call.flags & ~kCarryFlag) | (regs.cflag ? kCarryFlag : 0));
  // True even without a handler: the DPMI service worked, and the carry tells how the interrupt
  // went.
  return true;
}

void ResetInterruptState() {
  Handlers().fill(nullptr);
}

}  // namespace pc
