// The board's textured span loop eight pixels at a time, for processors with 256-bit
// vectors and gathers, and sixteen at a time, for processors with 512-bit vectors and
// their byte and word forms. Each is built on its own with those instructions: call it
// only when MsiWideSpansSupported() or MsiWiderSpansSupported() says the processor has them.
#pragma once

#include <cstdint>

namespace pc {

// A perspective-textured, colour-keyed span, depth-tested (at least as near) and written:
// each plane's value at the row's column 0 and its step along the row. A grey span has one
// light level for all three channels (its red one).
struct MsiTexturedSpan {
  const uint8_t* texture = nullptr;   // 256 x 256 palette indices
  const uint16_t* palette = nullptr;  // 256 5:6:5 colours
  bool grey = false;
  float z = 0, w = 0, u = 0, v = 0, r = 0, g = 0, b = 0;
  float dz = 0, dw = 0, du = 0, dv = 0, dr = 0, dg = 0, db = 0;
};

bool MsiWideSpansSupported();
bool MsiWiderSpansSupported();

// Draws the pixels x0..x1 of one row; the two draw the same.
void MsiDrawTexturedSpanWide(const MsiTexturedSpan& span, uint16_t* pixels, float* depth, int x0,
                             int x1);
void MsiDrawTexturedSpanWider(const MsiTexturedSpan& span, uint16_t* pixels, float* depth, int x0,
                              int x1);

}  // namespace pc
