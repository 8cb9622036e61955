// The pixel blend and mask handlers of the general path: 96 routines indexed -32 to 63,
// working on pixels of the output layout through the set-up's masks.
#pragma once

#include <array>
#include <cstdint>

// A handler takes the first and the second colour (a pixel in the low 16 bits of each
// word). Indices -32..-17 and 0..63 deliver into the first colour; -16..-1 work on the
// second colour and leave the first alone.
using PixelHandler = void (*)(uint32_t& first, uint32_t& second);

constexpr int kPixelHandlerLowest = -32;
constexpr int kPixelHandlerHighest = 63;

extern const std::array<PixelHandler, 96> PixelHandlerTable;

// Calls handler `index`; false (and nothing changed) for an index outside the table.
bool CallPixelHandler(int index, uint32_t& first, uint32_t& second);

// Mask operation 0 to 15 (channel keeps, halving, complements, false colour).
uint32_t PixelMaskOp(int op, uint32_t x);

// Per-channel blend moving `first` k/32 of the way toward `second` (k from 0 to 32).
uint32_t PixelBlend(uint32_t first, uint32_t second, int k);

// Per-channel floor average of two pixels, or of two pixel pairs held in 32-bit words.
uint32_t PixelAverage(uint32_t a, uint32_t b);
