// Codebook entries: a 4-bit pattern and two 15-bit colours in the stream, stored as a
// finished 2x2 macroblock of screen pixels, so painting never converts a colour.
#pragma once

#include <cstdint>

#include "movie/decoder/direct_bit_reader.h"
#include "movie/decoder/direct_state.h"

namespace dec124 {

// Pixel k of an entry is bits 16k-16k+15 of the entry taken as one 64-bit value (top left,
// top right, bottom left, bottom right). kSecondLanes[p] covers the pixels that take the
// second colour in pattern p: those whose bit k of p is set.
struct PatternLanes {
  uint64_t lanes[16];
  constexpr PatternLanes() : lanes() {
    for (unsigned p = 0; p < 16; ++p) {
      for (unsigned k = 0; k < 4; ++k) {
        if ((p >> k) & 1) lanes[p] |= uint64_t{0xFFFF} << (16 * k);
      }
    }
  }
};
inline constexpr PatternLanes kSecondLanes;

constexpr uint64_t kEveryLane = 0x0001000100010001;

// 5:5:5 to 5:6:5 in each 16-bit lane: the lowest green bit takes the top blue bit, or stays
// 0 with the mask 0xFFC0. A colour's top bit is clear, so nothing carries into the next lane.
constexpr uint64_t To565(uint64_t lanes, uint16_t high = 0xFFE0) {
  return ((lanes << 1) & (high * kEveryLane)) | (lanes & (0x1F * kEveryLane));
}

// The entry of pattern p with the 30-bit colour field `field` (first colour in bits 0-14,
// second in 15-29), as one 64-bit value: top left | top right << 16 | bottom left << 32 |
// bottom right << 48. The 2x 5:6:5 build converts its single-colour entries (patterns 0 and
// 15) with a clear lowest green bit. All four pixels are worked on at once, lane by lane.
template <Zoom Z, Pixels P>
[[gnu::always_inline]] inline uint64_t EntryOf(unsigned p, uint32_t field) {
  const uint64_t first = field & 0x7FFF, second = (field >> 15) & 0x7FFF;
  uint64_t e = (first * kEveryLane) ^ (((first ^ second) * kEveryLane) & kSecondLanes.lanes[p]);
  if constexpr (P == Pixels::k565) {
    const bool single = p == 0 || p == 15;
    e = To565(e, (Z == Zoom::k2x && single) ? 0xFFC0 : 0xFFE0);
  }
  return e;
}

// Reads the 30-bit colour field of an entry with pattern p and stores the entry at `out`
// as two words: top left | top right << 16, bottom left | bottom right << 16.
template <Zoom Z, Pixels P>
void ReadPattern(BitReader& reader, unsigned p, uint32_t* out) {
  const uint64_t e = EntryOf<Z, P>(p, reader.Read(30));
  out[0] = static_cast<uint32_t>(e);
  out[1] = static_cast<uint32_t>(e >> 32);
}

}  // namespace dec124
