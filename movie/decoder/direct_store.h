// Macroblock stores: where the four pixels of an entry land for each of the 16 macroblock
// positions of a superblock, into the window or into the scratch area, whole or cut at a
// bank end.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "movie/decoder/direct_state.h"
#include "pc/memory.h"

namespace dec124 {

// The bytes of one entry's two runs: at 2x each pixel doubled (TL TL TR TR, BL BL BR BR),
// at 1:1 the pixel pairs as they are.
template <Zoom Z>
struct Runs {
  uint8_t bytes[2][Geometry<Z>::kRunBytes];

  explicit Runs(const uint32_t* entry) {
    for (unsigned k = 0; k < 2; ++k) {
      if constexpr (Geometry<Z>::k2x) {
        const uint32_t left = (entry[k] & 0xFFFF) * 0x10001u, right = (entry[k] >> 16) * 0x10001u;
        Put(bytes[k], left);
        Put(bytes[k] + 4, right);
      } else {
        Put(bytes[k], entry[k]);
      }
    }
  }

 private:
  static void Put(uint8_t* at, uint32_t w) {
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(at, &w, 4);
    } else {
      for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(w >> (8 * i));
    }
  }
};

// Stores into the window for a superblock at in-bank offset `offset`. Before the bank end
// (the bank of the superblock in the window) it writes the runs that begin before the end;
// after it (the next bank in the window) the others, 65536 bytes lower. For a superblock
// wholly in its bank the first kind writes every run. The machine's window is looked up
// once per superblock, for the whole bank (which refuses a window outside video memory);
// runs never cross a bank end, so each lies inside it.
template <Zoom Z>
struct WindowStore {
  uint8_t* window;
  uint32_t offset;
  bool afterEnd;

  WindowStore(uint32_t screenBase, uint32_t offset, bool afterEnd)
      : window(pc::Linear(screenBase, kBankSize)), offset(offset), afterEnd(afterEnd) {}

  void Paint(unsigned n, const uint32_t* entry) const {
    const Runs<Z> runs(entry);
    for (unsigned k = 0; k < 2; ++k) {
      const uint32_t at = offset + Geometry<Z>::RunOffset(n, k);
      if ((at >= kBankSize) != afterEnd) continue;
      static_assert(kBankSize % Geometry<Z>::kRunBytes == 0);
      std::memcpy(window + at % kBankSize, runs.bytes[k], Geometry<Z>::kRunBytes);
    }
  }
};

// Stores of a superblock that is not shown.
template <Zoom Z>
struct ScratchStore {
  uint8_t* scratch;

  void Paint(unsigned n, const uint32_t* entry) const {
    const Runs<Z> runs(entry);
    for (unsigned k = 0; k < 2; ++k) {
      std::memcpy(scratch + Geometry<Z>::RunOffset(n, k), runs.bytes[k], Geometry<Z>::kRunBytes);
    }
  }
};

// The deferred pass reads a hidden superblock again only to stay in step.
struct NoStore {
  void Paint(unsigned, const uint32_t*) const {}
};

}  // namespace dec124
