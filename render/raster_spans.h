// The textured rows of the software rasteriser, as planned before they are drawn, and the
// loop that draws them sixteen pixels at a time on processors with 512-bit vectors, byte
// permutes and gathers. That loop is built on its own with those instructions: it runs
// only when RasteriserWideSpansSupported() says the processor has them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/rasteriser.h"

// One end of a span row in the edge table: x and the attributes its kind interpolates, all
// 16.16 except the perspective floats (u x q, v x q, q / 256).
struct EdgeEnd {
  int32_t x, shade, u, v;
  float uq, vq, q;
};
struct EdgeRow {
  EdgeEnd left, right;
};

// The ends of the rows of affine polygons field by field, as the edge walk stores them, so
// that sixteen rows of a field are one load.
struct AffineEdges {
  int32_t left_x[kEdgeTableRows], right_x[kEdgeTableRows];
  int32_t left_shade[kEdgeTableRows], right_shade[kEdgeTableRows];
  int32_t left_u[kEdgeTableRows], right_u[kEdgeTableRows];
  int32_t left_v[kEdgeTableRows], right_v[kEdgeTableRows];
};
inline void PutAffineRow(AffineEdges* edges, int row, bool right, const EdgeEnd& e) {
  (right ? edges->right_x : edges->left_x)[row] = e.x;
  (right ? edges->right_shade : edges->left_shade)[row] = e.shade;
  (right ? edges->right_u : edges->left_u)[row] = e.u;
  (right ? edges->right_v : edges->left_v)[row] = e.v;
}
inline void PutAffineRow(AffineEdges* edges, int row, const EdgeRow& r) {
  PutAffineRow(edges, row, false, r.left);
  PutAffineRow(edges, row, true, r.right);
}
inline EdgeRow AffineRowAt(const AffineEdges& edges, int row) {
  return EdgeRow{
      EdgeEnd{edges.left_x[row], edges.left_shade[row], edges.left_u[row], edges.left_v[row], 0,
              0, 0},
      EdgeEnd{edges.right_x[row], edges.right_shade[row], edges.right_u[row], edges.right_v[row],
              0, 0, 0}};
}

// The ends of the rows of perspective polygons field by field, likewise.
struct PerspectiveEdges {
  int32_t left_x[kEdgeTableRows], right_x[kEdgeTableRows];
  int32_t left_shade[kEdgeTableRows], right_shade[kEdgeTableRows];
  float left_uq[kEdgeTableRows], right_uq[kEdgeTableRows];
  float left_vq[kEdgeTableRows], right_vq[kEdgeTableRows];
  float left_q[kEdgeTableRows], right_q[kEdgeTableRows];
};
inline void PutPerspectiveRow(PerspectiveEdges* edges, int row, bool right, const EdgeEnd& e) {
  (right ? edges->right_x : edges->left_x)[row] = e.x;
  (right ? edges->right_shade : edges->left_shade)[row] = e.shade;
  (right ? edges->right_uq : edges->left_uq)[row] = e.uq;
  (right ? edges->right_vq : edges->left_vq)[row] = e.vq;
  (right ? edges->right_q : edges->left_q)[row] = e.q;
}
inline EdgeRow PerspectiveRowAt(const PerspectiveEdges& edges, int row) {
  return EdgeRow{EdgeEnd{edges.left_x[row], edges.left_shade[row], 0, 0, edges.left_uq[row],
                         edges.left_vq[row], edges.left_q[row]},
                 EdgeEnd{edges.right_x[row], edges.right_shade[row], 0, 0, edges.right_uq[row],
                         edges.right_vq[row], edges.right_q[row]}};
}

// Rows are planned in batches of this many before any of them is drawn.
constexpr int kPlannedRows = 32;

// The affine rows of a batch, field by field so that many rows are planned at once: row i
// is row[i] of the edge table, drawn from dst[i] = that row's start + xl[i] for count[i]
// pixels with the 16.16 shade, u and v of its first pixel and their steps. The arrays
// leave room for a vector of lanes past the batch's end.
constexpr int kPlannedRowsRoom = kPlannedRows + 16;
struct AffineBatch {
  uint8_t* dst[kPlannedRows];
  int32_t row[kPlannedRowsRoom], xl[kPlannedRowsRoom], count[kPlannedRowsRoom];
  int32_t s[kPlannedRowsRoom], ds[kPlannedRowsRoom], u[kPlannedRowsRoom], v[kPlannedRowsRoom];
  int32_t du[kPlannedRowsRoom], dv[kPlannedRowsRoom];
};

// An affine row: where it starts, how many pixels, and the 16.16 shade, u and v of its
// first pixel with their steps.
struct AffineRow {
  uint8_t* dst;
  int32_t count, s, ds, u, v, du, dv;
};

// A perspective row is drawn in runs of 16 pixels, stepped straight between the texture
// positions found by division at the runs' ends: ends[first_end], ends[first_end + end_step]
// and so on, the last run ending at ends[last_end].
struct RunEnd {
  int32_t u, v;
};
struct PlannedRow {
  uint8_t* dst;
  int32_t count, s, ds, first_end, end_step, last_end;
};

// Most run ends one row has: its first pixel, every sixteenth after it and its last (x is
// 16.16 in 32 bits, so a row is shorter than 32768 pixels).
constexpr int kMostRowEnds = (32767 - 1) / 16 + 2;
// The wide planning plans sixteen rows at a time and keeps their ends interleaved, the
// k-th end of each at 16 k + its lane (end_step 16): a group takes sixteen times its
// longest row's ends. A batch stops before a group that would pass kWideBatchEnds, unless
// it is the first.
constexpr int kWideBatchEnds = 1024;
constexpr int kWideEndsRoom =
    16 * kMostRowEnds > kWideBatchEnds ? 16 * kMostRowEnds : kWideBatchEnds;

// What each run of the planned perspective rows needs before its pixels are drawn, one
// entry per run: a whole run's at the index of its first end, a row's last run's at the
// index of the row's last end. kind is the patch of the page that holds the run's texels (kWholePatches
// kinds), or the patches that hold the texels of its two eight-pixel halves (kHalfPatches
// on), or kSlowRun when neither fits or the patches would wrap round the page. at is the
// (first) patch's first texel (row x 256 + column), second_at the second half's; u and v
// are the run's first texel position less the (first) patch's corner (the position itself
// for a slow run) and du, dv their steps.
constexpr int32_t kWholePatches = 0, kSlowRun = 6, kHalfPatches = 7;
constexpr int kRunPlansRoom = kWideEndsRoom;
struct RunPlans {
  int32_t kind[kRunPlansRoom], at[kRunPlansRoom], second_at[kRunPlansRoom];
  int32_t u[kRunPlansRoom], v[kRunPlansRoom], du[kRunPlansRoom], dv[kRunPlansRoom];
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

// Plans the affine rows from `row` on (before `bottom`) into `batch` until it is full, each
// clipped to a window `width` pixels wide, all but dst; gives the row after the last planned.
int PlanAffineRowsWide(const AffineEdges& edges, int row, int bottom, int width,
                       AffineBatch* batch, int* row_count);
void DrawAffineRowsWide(const AffineBatch& rows, int count, const uint8_t* page, bool transparent);
// Plans the perspective rows from `row` on (before `bottom`), clipped to a window `width`
// pixels wide whose row y starts at origin + y x pitch, until the batch is full; puts each
// end's u x q, v x q and q in uq, vq and q from 0 on and each run's plan in `plans`, and
// gives the row after the last planned, the rows planned and how many ends they take (a
// multiple of 16).
int PlanPerspectiveRowsWide(const PerspectiveEdges& edges, int row, int bottom, int width,
                            uint8_t* origin, ptrdiff_t pitch, float* uq, float* vq, float* q,
                            PlannedRow* rows, int* row_count, int* ends_used, RunPlans* plans);
// The plans of the runs of `count` rows from their ends, run by run.
void PlanRuns(const PlannedRow* rows, int count, const RunEnd* ends, RunPlans* plans);
// Draws rows whose runs are planned.
void DrawPlannedPerspectiveRowsWide(const PlannedRow* rows, int count, const RunPlans& plans,
                                    const uint8_t* page, bool transparent);
// Plans the runs from the ends and draws them.
void DrawPerspectiveRowsWide(const PlannedRow* rows, int count, const RunEnd* ends,
                             const uint8_t* page, bool transparent);
