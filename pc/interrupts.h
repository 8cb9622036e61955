// Software interrupts of the stand-in machine. Device and service models register a
// handler per vector; game code calls them the way it called int386/int386x and DPMI's
// real-mode interrupt service. A vector with no handler returns with the carry set.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

// The 32-bit register set of a protected-mode software interrupt.
struct Regs {
  uint32_t eax = 0, ebx = 0, ecx = 0, edx = 0, esi = 0, edi = 0;
  uint32_t cflag = 0;  // carry flag out: nonzero on failure
};

// Segment registers. In protected mode they hold selectors; our flat model ignores them
// except where a real-mode call passes a buffer as segment:offset.
struct SRegs {
  uint16_t es = 0, cs = 0, ss = 0, ds = 0, fs = 0, gs = 0;
};

// The DPMI real-mode call structure of function 0300h, as a typed record.
struct RealModeCall {
  uint32_t edi = 0, esi = 0, ebp = 0, reserved = 0, ebx = 0, edx = 0, ecx = 0, eax = 0;
  uint16_t flags = 0, es = 0, ds = 0, fs = 0, gs = 0, ip = 0, cs = 0, sp = 0, ss = 0;
};

constexpr uint16_t kCarryFlag = 0x0001;

// A handler sees the registers as they arrive and leaves its results in them. `realMode`
// tells whether the call came through DPMI 0300h (then buffers are segment:offset into
// conventional memory, registers 16-bit) or as a protected-mode interrupt.
using InterruptHandler = std::function<void(Regs& regs, SRegs& sregs, bool realMode)>;

void SetInterruptHandler(uint8_t vector, InterruptHandler handler);
// The handler now in place (empty when none), so a tracer can wrap it.
InterruptHandler GetInterruptHandler(uint8_t vector);

// Protected-mode software interrupt (int386x). Returns eax as the C library did.
uint32_t Int386x(uint8_t vector, Regs& regs, SRegs& sregs);
uint32_t Int386(uint8_t vector, Regs& regs);
// A protected-mode interrupt with only the four general registers set; the registers out.
Regs CallInterrupt(uint8_t vector, uint32_t eax, uint32_t ebx = 0, uint32_t ecx = 0,
                   uint32_t edx = 0);

// DPMI function 0300h: runs `vector` in real mode with the call structure's registers
// (low 16 bits) and segments, and writes the results back. False when DPMI itself fails
// (fault "dpmi-realmode-call").
bool DpmiSimulateRealModeInterrupt(uint8_t vector, RealModeCall& call);

// Linear address of a real-mode segment:offset.
constexpr uint32_t RealToLinear(uint16_t segment, uint16_t offset) {
  return uint32_t{segment} * 16 + offset;
}

}  // namespace pc
