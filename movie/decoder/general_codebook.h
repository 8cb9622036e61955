// Codebooks of the general path: each entry is one 2x2 macroblock already in the output
// layout, read from the frame bitstream through the stream's colour operation.
#pragma once

#include <cstdint>
#include <span>

#include "movie/decoder/direct_bit_reader.h"

// The codec's constant 5:5:5 luminance tables that the colour operations use.
struct Luma555 {
  uint8_t high[256];
  uint8_t low[256];
  uint16_t grey[128];
};
extern const Luma555 Luma555Tables;

// grey() of a 5:5:5 colour, and of both 15-bit halves of a colour pair.
uint32_t Grey555(uint32_t v);
uint32_t GreyPair555(uint32_t pair);

// Colour operation 0 to 17 on both 5:5:5 halves of a pair.
uint32_t ApplyColourOp(int op, uint32_t pair);

// A 5:5:5 colour in the output layout of the last set-up.
uint32_t ConvertColour555(uint32_t v);

// Reads `count` entries into consecutive slots from the start of `book`, using the colour
// operation of the set-up. The caller keeps count x 2 within the buffer; a count that
// would not fit reads nothing and gives false.
bool Dec124_ReadCodebook(dec124::BitReader& bits, std::span<uint32_t> book, uint32_t count,
                         int colour_op);
