// The surface effect layer of the general path: an image of op bytes (one per pixel) with
// a picture of its own, laid over part of the decoded movie between attach and detach.
#pragma once

#include <cstdint>
#include <span>

// Byte size of a general-path superblock table for a w x h movie; w8 and h8 get the sizes
// raised to multiples of 8.
uint32_t Dec124_TableSize(uint32_t w, uint32_t h, uint32_t& w8, uint32_t& h8);

// Byte size of a surface buffer for a w x h surface (op image, spare row, working copies).
uint32_t Dec124_SurfaceSize(uint32_t w, uint32_t h, uint32_t& w8, uint32_t& h8);

// Attaches a w x h surface at (x, y) of the output: the op image at the start of `surface`
// is reordered in place into op blocks, the covered superblocks' output pixels become their
// working copies, the paint-time ops are applied to the output and the superblocks marked.
// `output` starts at the output base the table's offsets count from; `picture` holds the
// surface's own pixels, (w / 8) x 8 per row. A buffer too small for the surface, or table
// flag 3, leaves everything as it is.
void Dec124_AttachSurface(std::span<int32_t> table, std::span<uint8_t> surface,
                          std::span<uint16_t> output, int32_t x, int32_t y, int32_t w, int32_t h,
                          std::span<const uint16_t> picture);

// Undoes the attach: the op image returns to its plain form and the clean working copies
// go back into the output.
void Dec124_DetachSurface(std::span<int32_t> table, std::span<uint8_t> surface,
                          std::span<uint16_t> output);
