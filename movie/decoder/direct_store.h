// Macroblock stores: where the four pixels of an entry land for each of the 16 macroblock
// positions of a superblock, into the window or into the scratch area, whole or cut at a
// bank end.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "movie/decoder/direct_state.h"
#include "pc/memory.h"

namespace dec124 {

// One entry's two runs as the screen holds them, each one machine word: at 2x each pixel
// doubled (TL TL TR TR, BL BL BR BR), at 1:1 the pixel pairs as they are. Made once per
// entry read, however many macroblocks the entry paints.
template <Zoom Z>
struct Runs {
  using Run = std::conditional_t<Geometry<Z>::k2x, uint64_t, uint32_t>;
  static_assert(sizeof(Run) == Geometry<Z>::kRunBytes);
  Run run[2];

  explicit Runs(const uint32_t* entry) {
    for (unsigned k = 0; k < 2; ++k) {
      if constexpr (Geometry<Z>::k2x) {
        // The right pixel to lane 2, then every pixel into the lane above it as well.
        const uint64_t spread = (entry[k] & 0xFFFF) | (uint64_t{entry[k] & 0xFFFF0000} << 16);
        run[k] = spread | (spread << 16);
      } else {
        run[k] = entry[k];
      }
    }
  }

  // Stores run k at `at`, lowest pixel first.
  void Put(unsigned k, uint8_t* at) const {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at, &run[k], sizeof(Run));
    } else {
      for (unsigned i = 0; i < sizeof(Run); ++i) at[i] = static_cast<uint8_t>(run[k] >> (8 * i));
    }
  }
};

// Stores of a superblock every store of which falls inside one block of memory: a superblock
// wholly inside the window's bank, at the superblock's top-left byte in the window, or one
// that is not shown, at the scratch area.
template <Zoom Z>
struct WholeStore {
  uint8_t* target;

  void Paint(unsigned n, const Runs<Z>& runs) const {
    uint8_t* at = target + Geometry<Z>::RunOffset(n, 0);
    runs.Put(0, at);
    runs.Put(1, at + Geometry<Z>::kRowStep);
  }
};

// Stores into the window for a superblock that straddles a bank end, at in-bank offset
// `offset`. Before the bank end (the bank of the superblock in the window) it writes the
// runs that begin before the end; after it (the next bank in the window) the others, 65536
// bytes lower. Runs never cross a bank end, so each lies inside the bank.
template <Zoom Z>
struct StraddlingStore {
  uint8_t* window;
  uint32_t offset;
  bool afterEnd;

  void Paint(unsigned n, const Runs<Z>& runs) const {
    static_assert(kBankSize % Geometry<Z>::kRunBytes == 0);
    for (unsigned k = 0; k < 2; ++k) {
      const uint32_t at = offset + Geometry<Z>::RunOffset(n, k);
      if ((at >= kBankSize) == afterEnd) runs.Put(k, window + at % kBankSize);
    }
  }
};

// The machine's window, looked up once per superblock for the whole bank (which refuses a
// window outside video memory).
inline uint8_t* BankWindow(uint32_t screenBase) {
  return pc::Linear(screenBase, kBankSize);
}

// The deferred pass reads a hidden superblock again only to stay in step.
struct NoStore {
  template <class R>
  void Paint(unsigned, const R&) const {}
};

}  // namespace dec124
