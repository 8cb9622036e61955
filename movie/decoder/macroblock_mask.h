// The macroblock masks of a superblock: their bits run quadrant by quadrant, and both
// decoders visit the macroblocks a mask names in row-major order.
#pragma once

#include <bit>
#include <cstdint>

namespace dec124 {

// Bit of macroblock n (row-major) in a macroblock mask, whose bits run quadrant by quadrant.
constexpr uint16_t kMaskBit[16] = {0x0001, 0x0002, 0x0010, 0x0020, 0x0004, 0x0008, 0x0040, 0x0080,
                                   0x0100, 0x0200, 0x1000, 0x2000, 0x0400, 0x0800, 0x4000, 0x8000};

// Macroblock (row-major) of each bit of a macroblock mask.
struct MaskBitRows {
  uint8_t row[16];
  constexpr MaskBitRows() : row() {
    for (unsigned n = 0; n < 16; ++n) {
      row[std::countr_zero(unsigned{kMaskBit[n]})] = static_cast<uint8_t>(n);
    }
  }
};
inline constexpr MaskBitRows kRowOfMaskBit;

// A macroblock mask in row-major order (bit n = macroblock n), so that the macroblocks it
// names can be visited lowest first by their set bits alone.
struct RowMajorMasks {
  uint16_t low[256], high[256];
  constexpr RowMajorMasks() : low(), high() {
    for (unsigned v = 0; v < 256; ++v) {
      for (unsigned n = 0; n < 16; ++n) {
        if (kMaskBit[n] & v) low[v] |= static_cast<uint16_t>(1u << n);
        if (kMaskBit[n] & (v << 8)) high[v] |= static_cast<uint16_t>(1u << n);
      }
    }
  }
  uint32_t operator()(uint32_t mask) const { return low[mask & 0xFF] | high[(mask >> 8) & 0xFF]; }
};
inline constexpr RowMajorMasks kRowMajor;

}  // namespace dec124
