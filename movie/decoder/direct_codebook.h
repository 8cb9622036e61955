// Codebook entries: a 4-bit pattern and two 15-bit colours in the stream, stored as a
// finished 2x2 macroblock of screen pixels, so painting never converts a colour.
#pragma once

#include <cstdint>

#include "movie/decoder/direct_state.h"

namespace dec124 {

// Pixel k of an entry is bits 16k-16k+15 of the entry taken as one 64-bit value (top left,
// top right, bottom left, bottom right). For pattern p, `first[p]` has a 1 at the foot of
// each lane whose pixel takes the first colour, `second[p]` of each that takes the second
// (bit k of p set): multiplied by a colour, each puts the colour in its lanes. The lanes of
// 5:6:5 colours that keep the top blue bit as the lowest green bit are `high565[p]`: all
// but those of the 2x builds' single-colour entries (patterns 0 and 15).
struct PatternLanes {
  uint64_t first[16], second[16];
  uint32_t high565[16];
  explicit constexpr PatternLanes(bool is2x) : first(), second(), high565() {
    for (unsigned p = 0; p < 16; ++p) {
      for (unsigned k = 0; k < 4; ++k) {
        ((p >> k) & 1 ? second : first)[p] |= uint64_t{1} << (16 * k);
      }
      high565[p] = is2x && (p == 0 || p == 15) ? 0xFFC0FFC0 : 0xFFE0FFE0;
    }
  }
};
template <Zoom Z>
inline constexpr PatternLanes kPatternLanes{Z == Zoom::k2x};

// 5:5:5 to 5:6:5 in each 16-bit half: the lowest green bit takes the top blue bit, or stays
// 0 under a mask of 0xFFC0 halves. A colour's top bit is clear, so nothing carries into the
// next half.
constexpr uint32_t To565(uint32_t halves, uint32_t high = 0xFFE0FFE0) {
  return ((halves << 1) & high) | (halves & 0x001F001Fu);
}

// The entry of pattern p with the 30-bit colour field `field` (first colour in bits 0-14,
// second in 15-29), as one 64-bit value: top left | top right << 16 | bottom left << 32 |
// bottom right << 48. Both colours are converted at once, then put in their lanes by
// multiplying; patterns come in no order a branch could learn, so nothing here branches.
template <Zoom Z, Pixels P>
[[gnu::always_inline]] inline uint64_t EntryOf(unsigned p, uint32_t field) {
  uint32_t colours = (field & 0x7FFF) | ((field << 1) & 0x7FFF0000);
  if constexpr (P == Pixels::k565) colours = To565(colours, kPatternLanes<Z>.high565[p]);
  return (colours & 0xFFFF) * kPatternLanes<Z>.first[p] +
         uint64_t{colours >> 16} * kPatternLanes<Z>.second[p];
}

}  // namespace dec124
