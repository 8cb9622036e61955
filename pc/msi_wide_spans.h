// The board's textured span loop eight pixels at a time, for processors with 256-bit
// vectors and gathers, and sixteen at a time, for processors with 512-bit vectors, their
// byte and word forms and byte permutes. Each is built on its own with those instructions: call it
// only when MsiWideSpansSupported() or MsiWiderSpansSupported() says the processor has them.
#pragma once

#include <cstdint>
#include <type_traits>

namespace pc {

// Perspective-textured, colour-keyed spans of one triangle, depth-tested (at least as near)
// and written: each plane's step along a row, and the least and greatest texture coordinates
// of its corners, which every coordinate read is kept between unless keeping them is known
// to change no texel the triangle reads. A grey triangle has one light level for all three
// channels (its red one).
struct MsiTexturedSpan {
  const uint8_t* texture = nullptr;   // 256 x 256 palette indices
  const uint16_t* palette = nullptr;  // 256 5:6:5 colours
  bool grey = false;
  float dz = 0, dw = 0, du = 0, dv = 0, dr = 0, dg = 0, db = 0;
  float uLow = 0, uHigh = 0, vLow = 0, vHigh = 0;
  bool keepWithin = true;
};

// One row's span: its pixels x0..x1 and each plane's value at the row's column 0. A
// nearest span is known to be at least as near as everything in its row: it passes the
// depth test everywhere without reading the depth. No member has a default, so that a
// batch of rows costs nothing until each is filled in whole.
struct MsiSpanRow {
  uint16_t* pixels;
  float* depth;
  int x0, x1;
  bool nearest;
  float z, w, u, v, r, g, b;
};

// Calls draw(grey, keep) with the span's two flags as std::bool_constant values, so that a
// loop is built once for each pair and tests neither flag per pixel.
template <typename Draw>
inline void WithSpanFlags(const MsiTexturedSpan& span, Draw draw) {
  if (span.grey && span.keepWithin)
    draw(std::true_type{}, std::true_type{});
  else if (span.grey)
    draw(std::true_type{}, std::false_type{});
  else if (span.keepWithin)
    draw(std::false_type{}, std::true_type{});
  else
    draw(std::false_type{}, std::false_type{});
}

bool MsiWideSpansSupported();
bool MsiWiderSpansSupported();

// Draws `count` rows of spans, each on a row of its own; the two draw the same.
void MsiDrawTexturedSpansWide(const MsiTexturedSpan& span, const MsiSpanRow* rows, int count);
void MsiDrawTexturedSpansWider(const MsiTexturedSpan& span, const MsiSpanRow* rows, int count);

}  // namespace pc
