// The per-pixel operations of the general path: the op pass over superblocks that carry
// an attached surface, driven by one table of the 64 pixel groups of a superblock.
#pragma once

#include <array>
#include <cstdint>
#include <span>

// Op bytes of the op pass.
constexpr uint8_t kOpAverage = 0x80;
constexpr uint8_t kOpAveragePrev = 0x81;
constexpr uint8_t kOpCopyPrev = 0x82;
constexpr uint8_t kOpTable = 0x83;
constexpr uint8_t kOpFill = 0x84;
constexpr uint8_t kOpBlendFirst = 0x85;
constexpr uint8_t kOpBlendLast = 0xA4;

// One pixel group: pixel g = 4 x macroblock + corner of a superblock.
struct PixelOpGroup {
  uint8_t x, y;              // pixel in the superblock
  uint8_t corner;            // byte of the macroblock's op word
  uint8_t source;            // working-copy element (also the op byte index)
  uint8_t out_row;           // output row in the superblock
  uint8_t out_column_bytes;  // byte column in that row
  uint8_t partner_dx;        // Average partner: 1 when it lies in the block to the right
  uint8_t partner_dy;        // 1 when it lies in the block below
  uint8_t partner_element;   // its element in that block
  bool fill_refresh;         // a Fill op here recomputes the fill colour first
};

// Element of pixel (x, y) in a superblock's working copy or op block.
constexpr int PixelElement(int x, int y) {
  return 4 * (4 * (y / 2) + x / 2) + 2 * (y % 2) + x % 2;
}

constexpr std::array<PixelOpGroup, 64> MakePixelOpGroups() {
  std::array<PixelOpGroup, 64> groups{};
  for (int g = 0; g < 64; ++g) {
    const int m = g / 4, k = g % 4;
    const int x = 2 * (m % 4) + k % 2, y = 2 * (m / 4) + k / 2;
    groups[g] = {static_cast<uint8_t>(x),
                 static_cast<uint8_t>(y),
                 static_cast<uint8_t>(k),
                 static_cast<uint8_t>(g),
                 static_cast<uint8_t>(y),
                 static_cast<uint8_t>(2 * x),
                 static_cast<uint8_t>(x == 7),
                 static_cast<uint8_t>(y == 7),
                 static_cast<uint8_t>(PixelElement((x + 1) % 8, (y + 1) % 8)),
                 g < 4};
  }
  return groups;
}

inline constexpr std::array<PixelOpGroup, 64> PixelOpGroups = MakePixelOpGroups();

// Byte offset of a group's Average partner from the start of its own working copy, for a
// working-copy row step (surface columns x 128) of `row_step`.
constexpr int PartnerOffset(const PixelOpGroup& g, int row_step) {
  return (g.partner_dy ? row_step + 128 : 0) + (g.partner_dx ? 128 : 0) + 2 * g.partner_element;
}

// Working copies live in the surface's byte buffer, pixels little-endian.
inline uint32_t LoadWorkingPixel(std::span<const uint8_t> bytes, size_t at) {
  return bytes[at] | uint32_t{bytes[at + 1]} << 8;
}
inline void StoreWorkingPixel(std::span<uint8_t> bytes, size_t at, uint32_t v) {
  bytes[at] = static_cast<uint8_t>(v);
  bytes[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The fill colour of op 0x84: 0 from the set-up until first computed, then kept across
// superblocks and frames of the movie.
extern uint32_t FillColour;

// Sets FillColour to the per-channel mean of a 64-pixel working copy.
void Dec124_AverageBlock(std::span<const uint8_t> working_copy);

// Paint-time colour of a pixel for op bytes 0x43 and up (bit 6 set): complement, halve or
// grey through a mask operation; 0xD0 and up paint the pixel as it is.
uint32_t PaintTimeColour(uint8_t op, uint32_t pixel);

// The op pass after a frame is decoded: every attached superblock's pixels with op bytes
// 0x80 to 0xA4 get their operation, computed from the working copies. `output` and
// `reference` are whole frames (the picture offset is added here); an empty reference
// refuses the operations that need it.
void PixelOpPass(std::span<const int32_t> table, std::span<uint16_t> output,
                 std::span<const uint8_t> surface, std::span<const uint16_t> reference,
                 int32_t handler_base);
