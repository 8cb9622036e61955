// Codebook entries: a 4-bit pattern and two 15-bit colours in the stream, stored as a
// finished 2x2 macroblock of screen pixels, so painting never converts a colour.
#pragma once

#include <cstdint>

#include "movie/decoder/direct_bit_reader.h"
#include "movie/decoder/direct_state.h"

namespace dec124 {

// 5:5:5 to 5:6:5: the lowest green bit takes the top blue bit, or stays 0 with the mask
// 0xFFC0.
constexpr uint16_t To565(uint16_t v, uint16_t high = 0xFFE0) {
  return static_cast<uint16_t>(((v << 1) & high) | (v & 0x1F));
}

// Reads the 30-bit colour field of an entry with pattern p and stores the entry at `out`
// as two words: top left | top right << 16, bottom left | bottom right << 16. Pixel k
// (top left, top right, bottom left, bottom right) takes the second colour where bit k of
// p is set. The 2x 5:6:5 build converts its single-colour entries (patterns 0 and 15) with
// a clear lowest green bit.
template <Zoom Z, Pixels P>
void ReadPattern(BitReader& reader, unsigned p, uint32_t* out) {
  const uint32_t field = reader.Read(30);
  uint16_t first = field & 0x7FFF, second = (field >> 15) & 0x7FFF;
  if constexpr (P == Pixels::k565) {
    const bool single = p == 0 || p == 15;
    const uint16_t high = (Z == Zoom::k2x && single) ? 0xFFC0 : 0xFFE0;
    first = To565(first, high);
    second = To565(second, high);
  }
  auto pixel = [&](unsigned k) -> uint32_t { return ((p >> k) & 1) ? second : first; };
  out[0] = pixel(0) | pixel(1) << 16;
  out[1] = pixel(2) | pixel(3) << 16;
}

}  // namespace dec124
