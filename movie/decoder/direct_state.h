// What the direct builds share: their two parameters (zoom and pixel format), the screen
// geometry each zoom implies, and the record of one build's variables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "movie/decoder/direct_bit_reader.h"
#include "movie/decoder/macroblock_mask.h"
#include "pc/interrupts.h"

namespace dec124 {

enum class Zoom { k1x, k2x };
enum class Pixels { k555, k565 };

// Screen: 640x480, 2 bytes a pixel, 1280 bytes a row, seen through 64 KB banks.
constexpr uint32_t kBankSize = 0x10000;
constexpr uint32_t kScreenPitch = 1280;

// A run is one source row of one macroblock on screen: its two pixels, each doubled at 2x.
// Runs of a superblock lie `RunOffset` bytes after its top-left byte; the 2x builds write
// every other screen row only.
template <Zoom Z>
struct Geometry {
  static constexpr bool k2x = Z == Zoom::k2x;
  // Largest in-bank offset whose whole footprint ends at or before the bank end.
  static constexpr uint32_t kInBankLimit = k2x ? 46322 : 56570;
  static constexpr uint32_t kRunBytes = k2x ? 8 : 4;
  static constexpr uint32_t kColumnStep = k2x ? 8 : 4;
  static constexpr uint32_t kRowStep = k2x ? 2 * kScreenPitch : kScreenPitch;
  // The reach of one superblock's stores: eight rows of runs, the last 4 runs wide.
  static constexpr size_t kScratchSize = 7 * kRowStep + 4 * kRunBytes;

  // Macroblock n (row-major), source row k (0 top, 1 bottom).
  static constexpr uint32_t RunOffset(unsigned n, unsigned k) {
    return kColumnStep * (n % 4) + kRowStep * (2 * (n / 4) + k);
  }
};

// Where the first run of each macroblock lies, looked up rather than worked out per paint:
// by macroblock (row-major), and by the macroblock's bit in a macroblock mask.
template <Zoom Z>
struct FirstRuns {
  uint32_t offset[16];
  uint32_t byMaskBit[16];
  constexpr FirstRuns() : offset(), byMaskBit() {
    for (unsigned n = 0; n < 16; ++n) offset[n] = Geometry<Z>::RunOffset(n, 0);
    for (unsigned b = 0; b < 16; ++b) byMaskBit[b] = offset[kRowOfMaskBit.row[b]];
  }
};
template <Zoom Z>
inline constexpr FirstRuns<Z> kFirstRuns;

static_assert(Geometry<Zoom::k2x>::kScratchSize == 17952);
static_assert(Geometry<Zoom::k1x>::kScratchSize == 8976);

// True where the walk draws superblocks of one bank in runs (the default); off, it draws
// them one at a time, so that both can be compared.
bool InBankRunsUsed();
void SetInBankRuns(bool on);

// Where the walk stands: enough to replay the stream from there. The first straddling
// superblock since the frame's start or the last deferred pass makes one, of where the walk
// stood before its skip code, as the restart record of the deferred pass.
struct WalkPoint {
  BitReader::Position reader;
  uint32_t step = 0;         // step base of the next skip code: 0 at the frame start, else 1
  size_t codebook1Base = 0;  // first entry of the current superblock's codebook-1 group
  uint32_t superblockIndex = 0;
  uint8_t codebookChoice = 0;
};

// One build's variables. Between frames only the window state matters; the frame decoder
// sets everything else afresh.
template <Zoom Z>
struct Dec124VesaState {
  pc::RealModeCall BankCallRegisters;
  uint16_t CurrentBank = 0xFFFF;  // 0xFFFF: none known
  uint16_t WindowNumber = 0;      // 0 window A, 1 window B
  uint8_t WindowShift = 0;        // bank << WindowShift is a window position in granules

  const uint32_t* Codebook0 = nullptr;
  const uint32_t* Codebook1 = nullptr;
  const uint32_t* Codebook2 = nullptr;
  uint32_t ScreenBase = 0;
  uint32_t SuperblockCount = 0;
  uint32_t FrameFlags = 0;
  uint32_t CoveredMask = 0;
  uint32_t Codebook0Mask = 0, Codebook1Mask = 0, Codebook2Mask = 0;
  uint8_t Codebook0Depth = 0, Codebook1Depth = 0, Codebook2Depth = 0;

  size_t Codebook1Base = 0;  // entry index of the current superblock's group
  uint32_t SuperblockIndex = 0;
  uint8_t CodebookChoice = 0;  // 0 codebook 1, 1 codebook 0, 2 codebook 2

  bool DeferredPending = false;
  WalkPoint Deferred;

  // Takes the stores of superblocks that are decoded but not shown.
  std::array<uint8_t, Geometry<Z>::kScratchSize> ScratchArea{};
};

}  // namespace dec124
