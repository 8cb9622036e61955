// The textured rows of the software rasteriser, as planned before they are drawn, and the
// loop that draws them sixteen pixels at a time on processors with 512-bit vectors, byte
// permutes and gathers. That loop is built on its own with those instructions: it runs
// only when RasteriserWideSpansSupported() says the processor has them.
#pragma once

#include <cstdint>

// An affine row: where it starts, how many pixels, and the 16.16 shade, u and v of its
// first pixel with their steps.
struct AffineRow {
  uint8_t* dst;
  int32_t count, s, ds, u, v, du, dv;
};

// A perspective row is drawn in runs of 16 pixels, stepped straight between the texture
// positions found by division at the runs' ends: ends[first_end] on.
struct RunEnd {
  int32_t u, v;
};
struct PlannedRow {
  uint8_t* dst;
  int32_t count, s, ds, first_end;
};

// True when a shade stepping by ds keeps its depth-cue row over n pixels; it then stays
// inside one 64K block, so its stepping cannot wrap either.
inline bool OnOneShadeRow(int32_t s, int32_t ds, int n) {
  const int64_t last = s + static_cast<int64_t>(ds) * (n - 1);
  return (last >> 16) == (s >> 16);
}

// Which loops draw the textured rows: the fastest this processor has, or the plain ones
// (which every processor has, and which the wide ones must match pixel for pixel).
enum class SpanLoops { kFastest, kPlain };
void SetSpanLoops(SpanLoops loops);

bool RasteriserWideSpansSupported();

void DrawAffineRowsWide(const AffineRow* rows, int count, const uint8_t* page, bool transparent);
void DrawPerspectiveRowsWide(const PlannedRow* rows, int count, const RunEnd* ends,
                             const uint8_t* page, bool transparent);
