// The movie player's video decoder record: codebooks, superblock address table, and the
// choice of the direct-to-screen decoder build for the screen mode.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

// The three codebooks the frames fill and their index widths. A codebook is an array of
// 8-byte entries, each two 32-bit words: top left | top right << 16, then bottom left |
// bottom right << 16 (screen pixels). The spans' sizes are the codebooks' capacities.
struct CodebookState {
  std::array<std::span<uint32_t>, 3> codebooks;
  std::array<uint8_t, 3> depths = {0, 0, 0};
  uint8_t spare = 0;
};

// One 32-bit entry per superblock in row-major order after the counts across and down:
// a screen offset (bank << 16 | offset in the bank), or one of the two markers below.
// `entries` is the table's storage, sized when the decoder is created.
struct SuperblockTable {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint32_t> entries;
};

constexpr uint32_t kSuperblockDiscarded = 0xFFFFFFFF;  // not drawn, a later one is
constexpr uint32_t kSuperblockLast = 0xFFFFFFFE;       // neither this nor any later one drawn

// Decoder record flags the direct builds depend on.
constexpr uint32_t kVideoDoubleCodebooks = 0x10;
constexpr uint32_t kVideoDoubleSize = 0x40;

struct RplVideoDecoder {
  uint32_t width = 0, height = 0;  // source pixels
  int32_t top = 0, left = 0;       // screen pixels
  int32_t clipTop = 0, clipLeft = 0;
  uint32_t clipWidth = 0, clipHeight = 0;
  uint32_t flags = 0;
  std::unique_ptr<SuperblockTable> table;
  uint32_t outputSetUp = 0;
  uint32_t generalPath = 0;
  CodebookState codebookState;
  std::array<std::vector<uint32_t>, 3> codebookStorage;
};

// Creates a decoder record with its three codebooks, every word 0x0000FFFF. 0, or 12 when
// memory runs out.
int RPL_VideoNewDecoder(std::unique_ptr<RplVideoDecoder>& decoder, uint32_t flags);
// Allocates the zeroed superblock table of `bytes` bytes (8 for the counts, 4 an entry).
// 0, or 14 when memory runs out.
int RPL_VideoAllocBlockMap(RplVideoDecoder& decoder, uint32_t bytes);
void RPL_VideoFreeDecoder(std::unique_ptr<RplVideoDecoder>& decoder);

// The routines of one direct-to-screen build.
struct DirectBuild {
  void (*SetWindow)(uint32_t windowFlag, uint32_t granularity);
  bool (*BuildBlockTable)(uint32_t width, uint32_t height, int32_t left, int32_t top,
                          int32_t clipLeft, int32_t clipTop, uint32_t clipWidth,
                          uint32_t clipHeight, uint32_t flags, SuperblockTable& table);
  bool (*DecodeFrame)(std::span<const uint8_t> frameRecord, uint32_t screenBase,
                      CodebookState& codebooks, const SuperblockTable& table);
};

// Depth 15 picks a 5:5:5 build, any other a 5:6:5 one; flag 0x40 a 2x build.
const DirectBuild& ChooseDirectBuild(int32_t depth, uint32_t flags);
