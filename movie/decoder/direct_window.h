// The screen side of a build: which VESA window it moves, the bank switch, and the
// superblock address table that places each superblock of a movie on the screen.
#pragma once

#include <bit>
#include <cstdint>

#include "movie/decoder/direct_state.h"
#include "movie/video_decoder.h"
#include "pc/interrupts.h"

namespace dec124 {

// Window A when the low 16 bits of the flag are set, else window B. A bank is 65536 bytes,
// a window position counts granules: the shift is 16 less the granularity's bit number.
template <Zoom Z>
void SetWindow(Dec124VesaState<Z>& s, uint32_t windowFlag, uint32_t granularity) {
  s.WindowNumber = (windowFlag & 0xFFFF) != 0 ? 0 : 1;
  // A granularity outside 1 to 65536 bytes would make the shift meaningless; keep it to
  // the range a bank number can be shifted by.
  const int bit = std::bit_width(granularity) - 1;
  s.WindowShift = static_cast<uint8_t>(bit < 0 ? 16 : bit > 16 ? 0 : 16 - bit);
}

// VBE 4F05h through the DPMI real-mode call; neither result is looked at.
template <Zoom Z>
void SetBank(Dec124VesaState<Z>& s, uint32_t bank) {
  s.BankCallRegisters.eax = 0x4F05;
  s.BankCallRegisters.edx = (bank & 0xFFFF) << s.WindowShift;
  s.BankCallRegisters.ebx = s.WindowNumber;
  pc::DpmiSimulateRealModeInterrupt(0x10, s.BankCallRegisters);
}

// Screen offset of the top-left pixel of an 8x8 cell.
constexpr uint32_t CellOffset(int32_t x, int32_t y) {
  return static_cast<uint32_t>(y) * 8 * kScreenPitch + static_cast<uint32_t>(x) * 16;
}

template <Zoom Z>
bool BuildBlockTable(uint32_t width, uint32_t height, int32_t left, int32_t top, int32_t clipLeft,
                     int32_t clipTop, uint32_t clipWidth, uint32_t clipHeight, uint32_t flags,
                     SuperblockTable& table) {
  constexpr bool k2x = Geometry<Z>::k2x;
  const uint32_t across = width >> 3, down = height >> 3;
  const uint64_t count = uint64_t{across} * down;
  if (count == 0 || count > table.entries.size()) return false;
  table.width = across;
  table.height = down;

  // The movie's first cell: at 2x the nearest even cell (and for the top one lower).
  const int32_t x0 = k2x ? ((left >> 3) + 1) & ~1 : left >> 3;
  const int32_t y0 = k2x ? (((top + 15) >> 3) + 1) & ~1 : top >> 3;
  const int32_t cx0 = clipLeft >> 3, cy0 = clipTop >> 3;
  const uint32_t cw = (clipWidth >> 3) ? (clipWidth >> 3) : (k2x ? 40 : 80);
  const uint32_t ch = (clipHeight >> 3) ? (clipHeight >> 3) : (k2x ? 30 : 60);
  const int32_t cx1 = cx0 + static_cast<int32_t>(cw), cy1 = cy0 + static_cast<int32_t>(ch);
  const bool inside = flags & 1;

  // From the last superblock back, so that hidden ones after the last drawn one end the
  // frame and those before it are decoded and thrown away.
  uint32_t marker = kSuperblockLast;
  for (uint64_t i = count; i-- > 0;) {
    const uint32_t c = static_cast<uint32_t>(i % across), r = static_cast<uint32_t>(i / across);
    int32_t x, y;
    if constexpr (k2x) {
      x = x0 + 2 * static_cast<int32_t>(c);
      y = y0 + 2 * static_cast<int32_t>(r);
    } else {
      // The 1:1 table keeps cells as 16-bit sums.
      x = static_cast<int16_t>(x0 + static_cast<int32_t>(c));
      y = static_cast<int16_t>(y0 + static_cast<int32_t>(r));
    }
    const bool onScreen = x >= 0 && x < 80 && y >= 0 && y < 60;
    const bool inClip = x >= cx0 && x < cx1 && y >= cy0 && y < cy1;
    if (onScreen && inClip == inside) {
      table.entries[i] = CellOffset(x, y);
      marker = kSuperblockDiscarded;
    } else {
      table.entries[i] = marker;
    }
  }
  return true;
}

}  // namespace dec124
