// The four direct-to-screen builds of the format-124 frame decoder: twice the movie's size
// (2x) or its own size (1x), in 5:5:5 or 5:6:5 screen pixels. Each build decodes a frame
// straight into the banked VESA window of the 640x480 movie mode and keeps its own state.
//
// Per build:
//  - SetWindow(window flag, granularity): picks the window the bank switch moves (low 16
//    bits of the flag non-zero: window A, else B) and how a bank becomes a window position.
//  - BuildBlockTable(...): writes the superblock address table for the movie's size,
//    position and clip rectangle (flags bit 0: draw inside the rectangle, else outside).
//    False, with the table untouched, when the movie has no superblocks or more than the
//    table's storage holds.
//  - SetBank(bank): moves the window to the 64 KB bank through VBE 4F05h.
//  - DecodeFrame(frame record, window address, codebooks, table): the record runs from its
//    flags word to its end (flags, length, bit stream). False when the frame is refused: a
//    codebook replacement or depth past the codebooks' capacity, or a stream that ends
//    inside a codebook or superblock. The frame may then be partly drawn.
#pragma once

#include <cstdint>
#include <span>

#include "movie/video_decoder.h"

#define KREL_DEC124_BUILD(prefix)                                                             \
  void prefix##_SetWindow(uint32_t windowFlag, uint32_t granularity);                         \
  bool prefix##_BuildBlockTable(uint32_t width, uint32_t height, int32_t left, int32_t top,   \
                                int32_t clipLeft, int32_t clipTop, uint32_t clipWidth,        \
                                uint32_t clipHeight, uint32_t flags, SuperblockTable& table); \
  void prefix##_SetBank(uint32_t bank);                                                       \
  bool prefix##_DecodeFrame(std::span<const uint8_t> frameRecord, uint32_t screenBase,        \
                            CodebookState& codebooks, const SuperblockTable& table);

KREL_DEC124_BUILD(Dec124Vesa2x555)
KREL_DEC124_BUILD(Dec124Vesa2x565)
KREL_DEC124_BUILD(Dec124Vesa1x555)
KREL_DEC124_BUILD(Dec124Vesa1x565)

#undef KREL_DEC124_BUILD
