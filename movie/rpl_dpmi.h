// Real-mode interrupts and conventional memory for the movie player's screen code, through
// the DOS extender's DPMI services. One static call structure: not reentrant.
#pragma once

#include <cstdint>

// Registers of a real-mode call; only the low 16 bits of the first six are passed. The carry
// word goes in as the flags word and comes back as the real-mode flags, bit 0 also set when
// DPMI itself refused the call.
struct RplRegs {
  uint32_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0;
  uint32_t carry = 0;
};

// Segment registers of a real-mode call; es and ds are passed and returned.
struct RplSegs {
  uint16_t es = 0, cs = 0, ss = 0, ds = 0, fs = 0, gs = 0;
};

uint32_t DPMI_RealToLinear(uint16_t segment, uint16_t offset);
uint32_t DPMI_RealInt(uint8_t interrupt, const RplRegs& in, RplRegs& out);
uint32_t DPMI_RealIntSeg(uint8_t interrupt, const RplRegs& in, RplRegs& out, RplSegs& segs);
// A block of at least `size` bytes in paragraphs; selector and segment are written whatever
// the result.
bool DPMI_DosAlloc(uint16_t size, uint16_t* selector, uint16_t* segment);
bool DPMI_DosFree(uint16_t selector);
