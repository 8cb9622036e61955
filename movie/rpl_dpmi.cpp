/*
 * Issues real-mode interrupts and manages DOS memory through DPMI, interrupt 31h. Both interrupt
 * entry points funnel into RealCall, which fills the one static call block, runs the interrupt and
 * copies the registers back, so a second call must not start before the first has returned. The
 * memory routines load the registers of functions 0100h and 0101h themselves and take success from
 * the carry flag.
 */
#include "movie/rpl_dpmi.h"

#include "pc/interrupts.h"

namespace {

pc::RealModeCall callBlock;

uint32_t RealCall(uint8_t interrupt, const RplRegs& in, RplRegs& out, RplSegs* segs) {
  callBlock = {};
  callBlock.eax = in.ax & 0xFFFF;
  callBlock.ebx = in.bx & 0xFFFF;
  callBlock.ecx = in.cx & 0xFFFF;
  callBlock.edx = in.dx & 0xFFFF;
  callBlock.esi = in.si & 0xFFFF;
  callBlock.edi = in.di & 0xFFFF;
  callBlock.flags = static_cast<uint16_t>(in.carry);
  if (segs) {
    callBlock.es = segs->es;
    callBlock.ds = segs->ds;
  }
  const bool called = pc::DpmiSimulateRealModeInterrupt(interrupt, callBlock);
  // `in` has been read completely by now, so a caller may pass the same record as `in` and `out`.
  out.ax = callBlock.eax & 0xFFFF;
  out.bx = callBlock.ebx & 0xFFFF;
  out.cx = callBlock.ecx & 0xFFFF;
  out.dx = callBlock.edx & 0xFFFF;
  out.si = callBlock.esi & 0xFFFF;
  out.di = callBlock.edi & 0xFFFF;
  out.carry = callBlock.flags | (called ? 0u : 1u);
  if (segs) {
    segs->es = callBlock.es;
    segs->ds = callBlock.ds;
  }
  return out.ax;
}

}  // namespace

uint32_t DPMI_RealToLinear(uint16_t segment, uint16_t offset) {
  return pc::RealToLinear(segment, offset);
}

uint32_t DPMI_RealInt(uint8_t interrupt, const RplRegs& in, RplRegs& out) {
  return RealCall(interrupt, in, out, nullptr);
}

uint32_t DPMI_RealIntSeg(uint8_t interrupt, const RplRegs& in, RplRegs& out, RplSegs& segs) {
  return RealCall(interrupt, in, out, &segs);
}

bool DPMI_DosAlloc(uint16_t size, uint16_t* selector, uint16_t* segment) {
  pc::Regs r;
  r.eax = 0x0100;
  // Rounds up to 16-byte paragraphs: 1 byte asks for 1, 100 bytes for 7.
  r.ebx = (uint32_t{size} + 15) / 16;
  pc::Int386(0x31, r);
  *segment = static_cast<uint16_t>(r.eax);
  *selector = static_cast<uint16_t>(r.edx);
  return r.cflag == 0;
}

bool DPMI_DosFree(uint16_t selector) {
  pc::Regs r;
  r.eax = 0x0101;
  r.edx = selector;
  pc::Int386(0x31, r);
  return r.cflag == 0;
}
