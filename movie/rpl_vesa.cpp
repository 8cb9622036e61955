/*
 * Issues VESA BIOS calls through real-mode interrupt 0x10 by way of DPMI. Calls that need only
 * registers go through one helper, and those that return a block go through another that borrows
 * conventional memory. Both leave the BIOS's answer in the shared regs, which the next call
 * overwrites.
 */
#include "movie/rpl_vesa.h"

#include <cstring>

#include "movie/rpl_dpmi.h"
#include "pc/memory.h"

namespace {

RplRegs regs;
RplSegs segs;

constexpr uint32_t kVbeOk = 0x004F;

bool Call(uint32_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0) {
  regs = {};
  regs.ax = ax;
  regs.bx = bx;
  regs.cx = cx;
  regs.dx = dx;
  DPMI_RealInt(0x10, regs, regs);
  // Only the low 16 bits count: AL 0x4F means the function is supported, AH 0 that it succeeded.
  return (regs.ax & 0xFFFF) == kVbeOk;
}

// The information calls hand the BIOS a conventional-memory buffer and copy it out whatever
// the BIOS answered.
bool InfoCall(uint32_t ax, uint32_t cx, uint8_t* block) {
  uint16_t selector = 0, segment = 0;
  if (!DPMI_DosAlloc(kVesaBlockSize, &selector, &segment)) return false;
  regs = {};
  regs.ax = ax;
  regs.cx = cx;
  regs.di = 0;
  segs = {};
  segs.es = segment;
  segs.ds = 0;
  DPMI_RealIntSeg(0x10, regs, regs, segs);
  // The copy must come before the free; block needs room for kVesaBlockSize bytes.
  std::memcpy(block, pc::Linear(DPMI_RealToLinear(segment, 0), kVesaBlockSize), kVesaBlockSize);
  DPMI_DosFree(selector);
  return (regs.ax & 0xFFFF) == kVbeOk;
}

}  // namespace

bool VESA_GetInfo(uint8_t* block) {
  return InfoCall(0x4F00, 0, block);
}

bool VESA_GetModeInfo(uint16_t mode, uint8_t* block) {
  return InfoCall(0x4F01, mode, block);
}

bool VESA_SetMode(uint16_t mode) {
  return Call(0x4F02, mode);
}

bool VESA_GetMode(uint16_t* mode) {
  // BX is read from regs right after the call, and *mode is written even on failure.
  const bool ok = Call(0x4F03);
  *mode = static_cast<uint16_t>(regs.bx);
  return ok;
}

bool VESA_SetWindowA(uint16_t position) {
  return Call(0x4F05, 0x0000, 0, position);
}

bool VESA_SetWindowB(uint16_t position) {
  return Call(0x4F05, 0x0001, 0, position);
}

bool VESA_SetStart(uint16_t pixel, uint16_t line) {
  return Call(0x4F07, 0x0000, pixel, line);
}
