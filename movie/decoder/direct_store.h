// Macroblock stores: where the four pixels of an entry land for each of the 16 macroblock
// positions of a superblock, into the window or into the scratch area, whole or cut at a
// bank end.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#include "movie/decoder/direct_state.h"
#include "movie/decoder/macroblock_mask.h"

namespace dec124 {

// One entry's two runs as the screen holds them: at 2x each pixel doubled (TL TL TR TR,
// BL BL BR BR), at 1:1 the pixel pairs as they are. Made once per entry read, however many
// macroblocks the entry paints; at 2x the doubling is one lane shuffle of the entry.
template <Zoom Z>
struct Runs {
  static constexpr unsigned kBytes = Geometry<Z>::kRunBytes;
  alignas(16) uint8_t bytes[2 * kBytes];  // run 0, then run 1

  explicit Runs(const uint32_t* entry) {
    if constexpr (std::endian::native == std::endian::little) {
      if constexpr (Geometry<Z>::k2x) {
        using Four = uint16_t __attribute__((vector_size(8)));
        using Eight = uint16_t __attribute__((vector_size(16)));
        Four pixels;
        std::memcpy(&pixels, entry, 8);
        const Eight doubled = __builtin_shufflevector(pixels, pixels, 0, 0, 1, 1, 2, 2, 3, 3);
        std::memcpy(bytes, &doubled, 16);
      } else {
        std::memcpy(bytes, entry, 8);
      }
    } else {
      constexpr unsigned kCopies = Geometry<Z>::k2x ? 2 : 1;
      for (unsigned i = 0; i < 2 * kBytes; i += 2) {
        const unsigned pixel = i / 2 / kCopies;
        const uint16_t v = static_cast<uint16_t>(entry[pixel / 2] >> (16 * (pixel % 2)));
        bytes[i] = static_cast<uint8_t>(v);
        bytes[i + 1] = static_cast<uint8_t>(v >> 8);
      }
    }
  }

  // Stores run k at `at`.
  void Put(unsigned k, uint8_t* at) const { std::memcpy(at, bytes + k * kBytes, kBytes); }

  // Stores run k four times over from `at`: a row of four macroblocks at once.
  void PutRow(unsigned k, uint8_t* at) const {
    uint8_t row[4 * kBytes];
    for (unsigned c = 0; c < 4; ++c) std::memcpy(row + c * kBytes, bytes + k * kBytes, kBytes);
    std::memcpy(at, row, sizeof row);
  }
};

// Stores of a superblock every store of which falls inside one block of memory: a superblock
// wholly inside the window's bank, at the superblock's top-left byte in the window, or one
// that is not shown, at the scratch area.
template <Zoom Z>
struct WholeStore {
  uint8_t* target;

  void Paint(unsigned n, const Runs<Z>& runs) const {
    uint8_t* at = target + kFirstRuns<Z>.offset[n];
    runs.Put(0, at);
    runs.Put(1, at + Geometry<Z>::kRowStep);
  }

  // The macroblock of bit b of a macroblock mask.
  void PaintMaskBit(unsigned b, const Runs<Z>& runs) const {
    uint8_t* at = target + kFirstRuns<Z>.byMaskBit[b];
    runs.Put(0, at);
    runs.Put(1, at + Geometry<Z>::kRowStep);
  }

  // The four macroblocks of row y.
  void PaintRow(unsigned y, const Runs<Z>& runs) const {
    uint8_t* at = target + kFirstRuns<Z>.offset[4 * y];
    runs.PutRow(0, at);
    runs.PutRow(1, at + Geometry<Z>::kRowStep);
  }
};

// Paints the macroblocks of a macroblock mask (its bits as the stream gives them) with one
// entry's runs; a store that can paint a whole row of four at once does so for an entry that
// fills the superblock, the one case of full rows that is common (flat areas). The order
// they are painted in does not matter: they are different macroblocks.
// The store and the runs are copied first: the screen bytes it writes could be any bytes as
// far as the compiler knows, and copies it can see whole stay in registers between stores.
template <class Store, class R>
[[gnu::always_inline]] inline void PaintEach(const Store& to, uint32_t m, const R& with) {
  const Store store = to;
  const R runs = with;
  if constexpr (requires { store.PaintRow(0u, runs); }) {
    if (m == 0xFFFF) {
      for (unsigned y = 0; y < 4; ++y) store.PaintRow(y, runs);
      return;
    }
  }
  for (; m != 0; m &= m - 1) {
    const unsigned b = static_cast<unsigned>(std::countr_zero(m));
    if constexpr (requires { store.PaintMaskBit(b, runs); }) {
      store.PaintMaskBit(b, runs);
    } else {
      store.Paint(kRowOfMaskBit.row[b], runs);
    }
  }
}

// The runs of a straddling superblock, row by row (run 4j + c: source row j, column c):
// while it is read, every run it paints; after its first pass, `written` says which of
// them lie past its bank end, kept for the deferred pass.
template <Zoom Z>
struct SpilledRuns {
  uint32_t entry;  // the superblock's table entry
  uint32_t written;
  uint8_t run[32][Geometry<Z>::kRunBytes];

  // Stores the kept runs in the next bank, in the window at `window`: row by row, a row
  // whose four runs are all kept at once.
  void Store(uint8_t* window) const {
    static_assert(Geometry<Z>::kColumnStep == Geometry<Z>::kRunBytes);
    const uint32_t base = (entry & 0xFFFF) - kBankSize;
    for (uint32_t m = written; m != 0;) {
      const unsigned j = static_cast<unsigned>(std::countr_zero(m)) / 4;
      const uint32_t row = (m >> (4 * j)) & 0xF;
      m &= ~(0xFu << (4 * j));
      const uint32_t at = base + j * Geometry<Z>::kRowStep;
      if (row == 0xF) {
        std::memcpy(window + at, run[4 * j], 4 * Geometry<Z>::kRunBytes);
        continue;
      }
      for (uint32_t c = row; c != 0; c &= c - 1) {
        const unsigned k = static_cast<unsigned>(std::countr_zero(c));
        std::memcpy(window + (at + k * Geometry<Z>::kColumnStep), run[4 * j + k],
                    Geometry<Z>::kRunBytes);
      }
    }
  }
};

// Stores of a superblock that straddles a bank end, at in-bank offset `offset`. Its runs are
// painted into `runs` first; once it is read, the pass stores the last of each in the window:
// before the bank end (the bank of the superblock in the window) the runs that begin before
// the end, noting the others in `runs` for the deferred pass; after it (the next bank in the
// window) the others, 65536 bytes lower. Runs never cross a bank end, so each lies inside
// the bank.
template <Zoom Z>
struct StraddlingStore {
  using G = Geometry<Z>;
  uint8_t* window;
  uint32_t base;  // the superblock's top-left byte in the pass's bank, modulo 2^32
  uint32_t kept;  // the runs the pass writes
  SpilledRuns<Z>* runs;

  StraddlingStore(uint8_t* window, uint32_t offset, bool afterEnd, SpilledRuns<Z>* runs)
      : window(window), base(afterEnd ? offset - kBankSize : offset), runs(runs) {
    static_assert(kBankSize % G::kRunBytes == 0 && 3 * G::kColumnStep < G::kRowStep);
    // In address order (row by row, four runs a row) the runs that begin before the end
    // are the first `before`: the rows above the one the end falls in, and the columns of
    // that row which begin before it.
    const uint32_t limit = kBankSize - offset;  // offset < kBankSize
    const uint32_t row = (limit - 1) / G::kRowStep;
    const uint32_t before =
        row >= 8
            ? 32
            : 4 * row + std::min<uint32_t>(
                            4, (limit - row * G::kRowStep + G::kColumnStep - 1) / G::kColumnStep);
    const uint32_t prefix = before >= 32 ? ~0u : (1u << before) - 1;
    kept = afterEnd ? ~prefix : prefix;
  }

  // Macroblock n's runs: rows 2 (n / 4) and the one below, column n % 4.
  static constexpr unsigned FirstRun(unsigned n) { return 8 * (n / 4) + n % 4; }

  void Paint(unsigned n, const Runs<Z>& r) const {
    const unsigned at = FirstRun(n);
    r.Put(0, runs->run[at]);
    r.Put(1, runs->run[at + 4]);
  }

  // The macroblock of bit b of a macroblock mask.
  void PaintMaskBit(unsigned b, const Runs<Z>& r) const {
    static constexpr auto kFirst = [] {
      std::array<uint8_t, 16> first{};
      for (unsigned bit = 0; bit < 16; ++bit) first[bit] = FirstRun(kRowOfMaskBit.row[bit]);
      return first;
    }();
    const unsigned at = kFirst[b];
    r.Put(0, runs->run[at]);
    r.Put(1, runs->run[at + 4]);
  }

  void PaintRow(unsigned y, const Runs<Z>& r) const {
    r.PutRow(0, runs->run[8 * y]);
    r.PutRow(1, runs->run[8 * y + 4]);
  }

  // The superblock is read; `painted` holds the macroblocks it painted (row-major).
  void Finish(uint32_t painted) const {
    uint32_t all = 0;
    for (unsigned y = 0; y < 4; ++y) {
      const uint32_t row = (painted >> (4 * y)) & 0xF;
      all |= (row | row << 4) << (8 * y);
    }
    static_assert(G::kColumnStep == G::kRunBytes);
    for (unsigned j = 0; j < 8; ++j) {
      const uint32_t row = ((all & kept) >> (4 * j)) & 0xF;
      const uint32_t at = base + j * G::kRowStep;
      if (row == 0xF) {
        std::memcpy(window + at, runs->run[4 * j], 4 * G::kRunBytes);  // the row is whole
        continue;
      }
      for (uint32_t m = row; m != 0; m &= m - 1) {
        const unsigned c = static_cast<unsigned>(std::countr_zero(m));
        std::memcpy(window + (at + c * G::kColumnStep), runs->run[4 * j + c], G::kRunBytes);
      }
    }
    runs->written = all & ~kept;
  }
};

// The deferred pass reads a hidden superblock again only to stay in step.
struct NoStore {
  template <class R>
  void Paint(unsigned, const R&) const {}
};

}  // namespace dec124
