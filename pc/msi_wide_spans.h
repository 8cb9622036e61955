// The board's textured span loop eight pixels at a time, for processors with 256-bit
// vectors and gathers. Built on its own with those instructions: call it only when
// MsiWideSpansSupported() says the processor has them.
#pragma once

#include <cstdint>

namespace pc {

// A perspective-textured, colour-keyed span under one light level for all three channels,
// depth-tested (at least as near) and written: each plane's value at the row's column 0
// and its step along the row.
struct MsiGreySpan {
  const uint8_t* texture = nullptr;   // 256 x 256 palette indices
  const uint16_t* palette = nullptr;  // 256 5:6:5 colours
  float z = 0, w = 0, u = 0, v = 0, light = 0;
  float dz = 0, dw = 0, du = 0, dv = 0, dlight = 0;
};

bool MsiWideSpansSupported();

// Draws the pixels x0..x1 of one row.
void MsiDrawGreySpanWide(const MsiGreySpan& span, uint16_t* pixels, float* depth, int x0, int x1);

}  // namespace pc
