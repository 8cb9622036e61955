#include "render/rasteriser.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/cpu_features.h"
#include "render/raster_spans.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "world/level_data.h"

namespace {

EdgeRow EdgeTable[kEdgeTableRows];
AffineEdges AffineEdgeTable;
PerspectiveEdges PerspectiveEdgeTable;

struct WalkVertex {
  int32_t x, y, shade, u, v;
  float uq, vq, q;
};

enum class Attrs { kPosition, kShade, kAffine, kPerspective };

uint8_t* RowAt(int row) {
  return Viewport.origin + static_cast<ptrdiff_t>(row) * Viewport.pitch;
}

SpanLoops& Loops() {
  static SpanLoops loops = SpanLoops::kFastest;
  return loops;
}

// Steps `from` toward `to` one row at a time, storing each row after its step.
template <Attrs A>
void FillEdge(const WalkVertex& from, const WalkVertex& to, int32_t x_start, bool right) {
  const int32_t dy = to.y - from.y;
  EdgeEnd e{x_start, from.shade, from.u, from.v, from.uq, from.vq, from.q};
  EdgeEnd step{};
  step.x = ((to.x - from.x) << 16) / dy;
  if constexpr (A != Attrs::kPosition) step.shade = (to.shade - from.shade) / dy;
  if constexpr (A == Attrs::kAffine) {
    step.u = (to.u - from.u) / dy;
    step.v = (to.v - from.v) / dy;
  }
  if constexpr (A == Attrs::kPerspective) {
    const float fdy = static_cast<float>(dy);
    step.uq = (to.uq - from.uq) / fdy;
    step.vq = (to.vq - from.vq) / fdy;
    step.q = (to.q - from.q) / fdy;
  }
  if (A == Attrs::kAffine && Loops() == SpanLoops::kFastest) {
    // Whole numbers only: a row's ends are the start plus so many steps, wrapping as the
    // repeated sums do, so the walk can start at the first row inside the table.
    AffineEdges& t = AffineEdgeTable;
    int32_t* const xs = right ? t.right_x : t.left_x;
    int32_t* const shades = right ? t.right_shade : t.left_shade;
    int32_t* const us = right ? t.right_u : t.left_u;
    int32_t* const vs = right ? t.right_v : t.left_v;
    const int first = std::max(from.y, 0), end = std::min(to.y, kEdgeTableRows);
    const auto after = [&](int32_t start, int32_t d) {
      return static_cast<uint32_t>(start) +
             static_cast<uint32_t>(first - from.y + 1) * static_cast<uint32_t>(d);
    };
    uint32_t x = after(e.x, step.x), shade = after(e.shade, step.shade);
    uint32_t u = after(e.u, step.u), v = after(e.v, step.v);
    for (int row = first; row < end; ++row) {
      xs[row] = static_cast<int32_t>(x);
      shades[row] = static_cast<int32_t>(shade);
      us[row] = static_cast<int32_t>(u);
      vs[row] = static_cast<int32_t>(v);
      x += static_cast<uint32_t>(step.x);
      shade += static_cast<uint32_t>(step.shade);
      u += static_cast<uint32_t>(step.u);
      v += static_cast<uint32_t>(step.v);
    }
    return;
  }
  for (int row = from.y; row < to.y; ++row) {
    e.x += step.x;
    if constexpr (A != Attrs::kPosition) e.shade += step.shade;
    if constexpr (A == Attrs::kAffine) {
      e.u += step.u;
      e.v += step.v;
    }
    if constexpr (A == Attrs::kPerspective) {
      e.uq += step.uq;
      e.vq += step.vq;
      e.q += step.q;
    }
    if (row < 0 || row >= kEdgeTableRows) continue;
    if constexpr (A == Attrs::kAffine) {
      PutAffineRow(&AffineEdgeTable, row, right, e);
    } else if constexpr (A == Attrs::kPerspective) {
      PutPerspectiveRow(&PerspectiveEdgeTable, row, right, e);
    } else {
      (right ? EdgeTable[row].right : EdgeTable[row].left) = e;
    }
  }
}

// Fills the edge table for a polygon and gives the rows to draw, [top, bottom), already
// limited to the window. Downward edges bound the right ends of their rows, upward edges
// the left ends (front faces run clockwise on the screen).
template <Attrs A>
bool WalkPolygon(const WalkVertex* vtx, int n, int* top_out, int* bottom_out) {
  int top = vtx[n - 1].y;
  int bottom = vtx[n - 1].y;
  const WalkVertex* p = &vtx[n - 1];
  for (int i = 0; i < n; ++i) {
    const WalkVertex* c = &vtx[i];
    if (p->y < c->y) {
      FillEdge<A>(*p, *c, (p->x << 16) + 0xFFFF, true);
      top = std::min(top, p->y);
    } else if (c->y < p->y) {
      FillEdge<A>(*c, *p, (c->x << 16) + 1, false);
      bottom = std::max(bottom, p->y);
    }
    p = c;
  }
  if (top == bottom) return false;
  *top_out = std::max(top, 0);
  *bottom_out = std::min({bottom, Viewport.height, kEdgeTableRows});
  return *top_out < *bottom_out;
}

// A shade outside 0..8191 would pick a row outside the depth-cue table.
int32_t ReadShade(int16_t s) {
  return std::clamp<int32_t>(s, 0, kMaxShade) << 8;
}

// Reads n and the vertices that follow it; false when the count cannot be a polygon.
template <typename Read>
bool ReadPolygon(const int16_t* data, int words_per_vertex, Read read, WalkVertex* out, int* n) {
  *n = data[0];
  if (*n < 3 || *n > kMaxPolygonVertices) return false;
  const int16_t* v = data + 1;
  for (int i = 0; i < *n; ++i, v += words_per_vertex) out[i] = read(v);
  return true;
}

WalkVertex ReadXY(const int16_t* v) {
  return WalkVertex{v[0], v[1], 0, 0, 0, 0, 0, 0};
}
WalkVertex ReadXYShade(const int16_t* v) {
  return WalkVertex{v[0], v[1], ReadShade(v[2]), 0, 0, 0, 0, 0};
}
WalkVertex ReadAffine(const int16_t* v) {
  return WalkVertex{v[0],
                    v[1],
                    ReadShade(v[2]),
                    static_cast<uint16_t>(v[3]) << 8,
                    static_cast<uint16_t>(v[4]) << 8,
                    0,
                    0,
                    0};
}
WalkVertex ReadPerspective(const int16_t* v) {
  return WalkVertex{v[0],
                    v[1],
                    ReadShade(v[2]),
                    0,
                    0,
                    GetPrimitiveFloat(v + 5),
                    GetPrimitiveFloat(v + 7),
                    GetPrimitiveFloat(v + 3) / 256.0f};
}

// The page of a textured primitive, or null when the level has no such page.
const uint8_t* TexturePage(int16_t page) {
  if (page < 0 || page >= kMaxTexturePages || page >= TexturePageCount) return nullptr;
  return TexturePageTable[page];
}

// The span of one row within the window: false when nothing of it is visible. `skipped`
// is how many pixels were cut from its left end, so the attributes can be advanced.
bool ClipSpan(const EdgeRow& r, int* xl, int* xr, int* skipped) {
  *xl = r.left.x >> 16;
  *xr = r.right.x >> 16;
  if (*xr <= *xl || *xr <= 0 || *xl >= Viewport.width) return false;
  *skipped = *xl < 0 ? -*xl : 0;
  *xl += *skipped;
  *xr = std::min(*xr, Viewport.width);
  return true;
}

void FlatSpans(uint8_t colour, int top, int bottom) {
  for (int row = top; row < bottom; ++row) {
    int xl, xr, skipped;
    if (!ClipSpan(EdgeTable[row], &xl, &xr, &skipped)) continue;
    std::memset(RowAt(row) + xl, colour, static_cast<size_t>(xr - xl));
  }
}

void DarkenSpans(int level, int top, int bottom) {
  const uint8_t* shade = DepthCueTable[level & 31];
  for (int row = top; row < bottom; ++row) {
    int xl, xr, skipped;
    if (!ClipSpan(EdgeTable[row], &xl, &xr, &skipped)) continue;
    uint8_t* dst = RowAt(row);
    for (int x = xl; x < xr; ++x) dst[x] = shade[dst[x]];
  }
}

void GouraudSpans(uint8_t colour, int top, int bottom) {
  const uint8_t* ramp = ColourRampTable[colour];
  for (int row = top; row < bottom; ++row) {
    const EdgeRow& r = EdgeTable[row];
    const int32_t width = (r.right.x >> 16) - (r.left.x >> 16);
    int xl, xr, skipped;
    if (!ClipSpan(r, &xl, &xr, &skipped)) continue;
    const int32_t step = (r.right.shade - r.left.shade) / width;
    int32_t shade = r.left.shade + skipped * step;
    uint8_t* dst = RowAt(row);
    for (int x = xl; x < xr; ++x, shade += step) dst[x] = ramp[shade >> 16];
  }
}

// The texel index reads bits 16..23 of the 16.16 u and v, so only their low 24 bits
// matter. Packed as v's at the bottom and u's at the top of one word, one addition steps
// both; the 16 bits between take v's carries, at most one a pixel, and a span is shorter
// than 32768 pixels (its ends are 16.16 in 32 bits), so they never reach u.
constexpr uint64_t kPackedFields = 0xFFFFFF0000FFFFFFull;

inline uint64_t PackUV(int32_t u, int32_t v) {
  return (static_cast<uint64_t>(static_cast<uint32_t>(u)) << 40) |
         (static_cast<uint32_t>(v) & 0xFFFFFFu);
}

// page[((v >> 16) & 255) x 256 + ((u >> 16) & 255)]: the page wraps at 256 both ways.
template <bool kTransparent>
inline void PutTexel(uint8_t* dst, const uint8_t* page, const uint8_t* shade, uint64_t uv) {
  const uint8_t texel =
      page[((static_cast<uint32_t>(uv) >> 8) & 0xFF00u) | static_cast<uint32_t>(uv >> 56)];
  if (kTransparent && texel == 0) return;
  *dst = shade[texel];
}

// The whole runs of the spans: a fixed count lets their loops unroll.
constexpr int kRun = 16;
using WholeRun = std::integral_constant<int, kRun>;

// `count` textured pixels from dst, u and v (packed) and the shade s stepping once a
// pixel; gives the shade of the pixel after the last.
template <bool kTransparent>
[[gnu::noinline]] int32_t TexturedRunAcrossShadeRows(uint8_t* dst, int count, const uint8_t* page,
                                                     uint64_t uv, uint64_t uv_step, int32_t s,
                                                     int32_t ds) {
  for (int i = 0; i < count; ++i, uv += uv_step, s += ds) {
    PutTexel<kTransparent>(dst + i, page, DepthCueTable[s >> 16], uv);
  }
  return s;
}

// N pixels through one depth-cue row, unrolled; gives u and v after the last.
template <bool kTransparent, int N>
inline uint64_t TexelsOnShadeRow(uint8_t* dst, const uint8_t* page, const uint8_t* shade,
                                 uint64_t uv, uint64_t uv_step) {
  for (int i = 0; i < N; ++i, uv += uv_step) PutTexel<kTransparent>(dst + i, page, shade, uv);
  return uv;
}

// The same; mostly the depth-cue row holds for the whole run and is looked up once. A
// count known only at run time goes in unrolled pieces of 8, 4, 2 and 1 pixels: the
// short ends of spans are a good part of every frame.
template <bool kTransparent, typename Count>
inline int32_t TexturedRun(uint8_t* dst, Count count, const uint8_t* page, uint64_t uv,
                           uint64_t uv_step, int32_t s, int32_t ds) {
  if (!OnOneShadeRow(s, ds, count)) {
    return TexturedRunAcrossShadeRows<kTransparent>(dst, count, page, uv, uv_step, s, ds);
  }
  const uint8_t* shade = DepthCueTable[s >> 16];
  if constexpr (std::is_same_v<Count, WholeRun>) {
    TexelsOnShadeRow<kTransparent, kRun>(dst, page, shade, uv, uv_step);
  } else {
    int n = count;
    for (; n >= 8; n -= 8, dst += 8) {
      uv = TexelsOnShadeRow<kTransparent, 8>(dst, page, shade, uv, uv_step);
    }
    if (n & 4) {
      uv = TexelsOnShadeRow<kTransparent, 4>(dst, page, shade, uv, uv_step);
      dst += 4;
    }
    if (n & 2) {
      uv = TexelsOnShadeRow<kTransparent, 2>(dst, page, shade, uv, uv_step);
      dst += 2;
    }
    if (n & 1) TexelsOnShadeRow<kTransparent, 1>(dst, page, shade, uv, uv_step);
  }
  return s + ds * count;
}

bool WideSpans() {
  return Loops() == SpanLoops::kFastest && RasteriserWideSpansSupported();
}

// Sets up rows from `row` on until the batch is full; gives the row after the last. A batch
// is set up before any of it is drawn, so that the divisions of each row do not wait behind
// the drawing of the last.
int PlanAffineRows(int row, int bottom, AffineBatch* b, int* row_count) {
  int planned = 0;
#if defined(__x86_64__)
  if (WideSpans()) {
    row = PlanAffineRowsWide(AffineEdgeTable, row, bottom, Viewport.width, b, &planned);
    for (int i = 0; i < planned; ++i) b->dst[i] = RowAt(b->row[i]) + b->xl[i];
    *row_count = planned;
    return row;
  }
#endif
  for (; row < bottom && planned < kPlannedRows; ++row) {
    const EdgeRow r = AffineRowAt(AffineEdgeTable, row);
    const int32_t width = (r.right.x >> 16) - (r.left.x >> 16);
    int xl, xr, skipped;
    if (!ClipSpan(r, &xl, &xr, &skipped)) continue;
    const int i = planned++;
    b->dst[i] = RowAt(row) + xl;
    b->count[i] = xr - xl;
    b->ds[i] = (r.right.shade - r.left.shade) / width;
    b->du[i] = (r.right.u - r.left.u) / width;
    b->dv[i] = (r.right.v - r.left.v) / width;
    b->s[i] = r.left.shade + skipped * b->ds[i];
    b->u[i] = r.left.u + skipped * b->du[i];
    b->v[i] = r.left.v + skipped * b->dv[i];
  }
  *row_count = planned;
  return row;
}

template <bool kTransparent>
void AffineSpans(const uint8_t* page, int top, int bottom) {
  AffineBatch rows;
  for (int row = top; row < bottom;) {
    int row_count;
    row = PlanAffineRows(row, bottom, &rows, &row_count);
#if defined(__x86_64__)
    if (WideSpans()) {
      DrawAffineRowsWide(rows, row_count, page, kTransparent);
      continue;
    }
#endif
    for (int i = 0; i < row_count; ++i) {
      uint8_t* dst = rows.dst[i];
      int32_t s = rows.s[i];
      const int32_t ds = rows.ds[i];
      uint64_t uv = PackUV(rows.u[i], rows.v[i]);
      const uint64_t uv_step = PackUV(rows.du[i], rows.dv[i]);
      int count = rows.count[i];
      for (; count >= kRun; count -= kRun, dst += kRun) {
        s = TexturedRun<kTransparent>(dst, WholeRun{}, page, uv, uv_step, s, ds);
        // Dropping v's carries changes no texel, but with the plain sum the compiler keeps
        // sixteen multiples of the step on the stack and the runs are an eighth slower.
        uv = (uv + uv_step * kRun) & kPackedFields;
      }
      if (count > 0) TexturedRun<kTransparent>(dst, count, page, uv, uv_step, s, ds);
    }
  }
}

// The positions of a batch of perspective rows are all found before any of them is drawn,
// so that the divisions, which wait on each other, are not also held up behind the drawing
// of the row before.
// Room for any one row (a span is shorter than 32768 pixels) with the batch before it.
constexpr int kPlannedEnds = 2560;
constexpr int kEndsRoom = kPlannedEnds > kWideEndsRoom ? kPlannedEnds : kWideEndsRoom;

// What the run ends divide: u x q, v x q and q at each end of a batch. The divisions wait
// until the batch is planned and then go several at a time.
float EndUq[kEndsRoom], EndVq[kEndsRoom], EndQ[kEndsRoom];
RunEnd Ends[kEndsRoom];
#if defined(__x86_64__)
// The wide loops plan every run of a batch while its ends are in registers.
RunPlans Plans;
#endif

inline void PutEnd(int at, float uq, float vq, float q) {
  EndUq[at] = uq;
  EndVq[at] = vq;
  EndQ[at] = q;
}

#if defined(__SSE2__)
// TruncateFloat four at a time: the converter answers the lowest integer for NaN and out of
// range, so only a positive overflow is turned to the highest.
inline __m128i TruncateFloats(__m128 f) {
  const __m128i i = _mm_cvttps_epi32(f);
  const __m128i lowest = _mm_cmpeq_epi32(i, _mm_set1_epi32(INT32_MIN));
  return _mm_xor_si128(i,
                       _mm_and_si128(lowest, _mm_castps_si128(_mm_cmpgt_ps(f, _mm_setzero_ps()))));
}
#endif

void DivideEnds(RunEnd* ends, int count) {
  int k = 0;
#if defined(__SSE2__)
  for (; k + 4 <= count; k += 4) {
    const __m128 q = _mm_loadu_ps(EndQ + k);
    const __m128i u = TruncateFloats(_mm_div_ps(_mm_loadu_ps(EndUq + k), q));
    const __m128i v = TruncateFloats(_mm_div_ps(_mm_loadu_ps(EndVq + k), q));
    const __m128i pairs[2] = {_mm_unpacklo_epi32(u, v), _mm_unpackhi_epi32(u, v)};
    std::memcpy(ends + k, pairs, sizeof(pairs));
  }
#endif
  for (; k < count; ++k) {
    ends[k] = RunEnd{TruncateFloat(EndUq[k] / EndQ[k]), TruncateFloat(EndVq[k] / EndQ[k])};
  }
}

// Plans rows from `row` on until the batch is full; gives the row after the last planned.
int PlanPerspectiveRows(int row, int bottom, PlannedRow* rows, int* row_count, RunEnd* ends) {
  int planned = 0, used = 0;
#if defined(__x86_64__)
  if (WideSpans()) {
    row = PlanPerspectiveRowsWide(PerspectiveEdgeTable, row, bottom, Viewport.width,
                                  Viewport.origin, Viewport.pitch, EndUq, EndVq, EndQ, rows,
                                  &planned, &used, &Plans);
    *row_count = planned;
    return row;
  }
#endif
  for (; row < bottom && planned < kPlannedRows; ++row) {
    const EdgeRow r = PerspectiveRowAt(PerspectiveEdgeTable, row);
    const int32_t width = (r.right.x >> 16) - (r.left.x >> 16);
    int xl, xr, skipped;
    if (!ClipSpan(r, &xl, &xr, &skipped)) continue;
    const int whole_runs = (xr - xl - 1) / kRun;
    if (used > 0 && used + whole_runs + 2 > kPlannedEnds) break;
    const float fw = static_cast<float>(width);
    const float duq = (r.right.uq - r.left.uq) / fw;
    const float dvq = (r.right.vq - r.left.vq) / fw;
    const float dq = (r.right.q - r.left.q) / fw;
    const int32_t ds = (r.right.shade - r.left.shade) / width;
    const float skip = static_cast<float>(skipped);
    float uq = r.left.uq + duq * skip;
    float vq = r.left.vq + dvq * skip;
    float q = r.left.q + dq * skip;
    rows[planned++] = PlannedRow{
        RowAt(row) + xl, xr - xl, r.left.shade + skipped * ds, ds, used, 1, used + whole_runs + 1};
    PutEnd(used++, uq, vq, q);
    int x = xl;
    for (; x + kRun < xr; x += kRun) {
      uq += duq * kRun;
      vq += dvq * kRun;
      q += dq * kRun;
      PutEnd(used++, uq, vq, q);
    }
    // The last pixels end exactly on the row's right end (or where the window cut it).
    if (xr != (r.right.x >> 16)) {
      const float left = static_cast<float>(xr - x);
      PutEnd(used++, uq + duq * left, vq + dvq * left, q + dq * left);
    } else {
      PutEnd(used++, r.right.uq, r.right.vq, r.right.q);
    }
  }
  DivideEnds(ends, used);
  *row_count = planned;
  return row;
}

template <bool kTransparent>
void PerspectiveSpans(const uint8_t* page, int top, int bottom) {
  PlannedRow rows[kPlannedRows];
  RunEnd* const ends = Ends;
  for (int row = top; row < bottom;) {
    int row_count;
    row = PlanPerspectiveRows(row, bottom, rows, &row_count, ends);
#if defined(__x86_64__)
    if (WideSpans()) {
      DrawPlannedPerspectiveRowsWide(rows, row_count, Plans, page, kTransparent);
      continue;
    }
#endif
    for (int i = 0; i < row_count; ++i) {
      const PlannedRow& p = rows[i];
      const RunEnd* e = ends + p.first_end;
      uint8_t* dst = p.dst;
      int32_t s = p.s;
      int count = p.count;
      for (; count > kRun; count -= kRun, dst += kRun, ++e) {
        s = TexturedRun<kTransparent>(dst, WholeRun{}, page, PackUV(e[0].u, e[0].v),
                                      PackUV((e[1].u - e[0].u) >> 4, (e[1].v - e[0].v) >> 4), s,
                                      p.ds);
      }
      TexturedRun<kTransparent>(dst, count, page, PackUV(e[0].u, e[0].v),
                                PackUV((e[1].u - e[0].u) / count, (e[1].v - e[0].v) / count), s,
                                p.ds);
    }
  }
}

template <bool kTransparent>
void DrawAffine(const int16_t* data) {
  const uint8_t* page = TexturePage(data[0]);
  WalkVertex vtx[kMaxPolygonVertices];
  int n, top, bottom;
  if (page == nullptr || !ReadPolygon(data + 1, kAffineVertexWords, ReadAffine, vtx, &n)) return;
  if (!WalkPolygon<Attrs::kAffine>(vtx, n, &top, &bottom)) return;
  AffineSpans<kTransparent>(page, top, bottom);
}

template <bool kTransparent>
void DrawPerspective(const int16_t* data) {
  const uint8_t* page = TexturePage(data[0]);
  WalkVertex vtx[kMaxPolygonVertices];
  int n, top, bottom;
  if (page == nullptr ||
      !ReadPolygon(data + 1, kPerspectiveVertexWords, ReadPerspective, vtx, &n)) {
    return;
  }
  if (!WalkPolygon<Attrs::kPerspective>(vtx, n, &top, &bottom)) return;
  PerspectiveSpans<kTransparent>(page, top, bottom);
}

void Plot(int x, int y, uint8_t colour) {
  if (x < 0 || y < 0 || x >= Viewport.width || y >= Viewport.height) return;
  RowAt(y)[x] = colour;
}

}  // namespace

void SetSpanLoops(SpanLoops loops) {
  Loops() = loops;
}

bool RasteriserWideSpansSupported() {
  return CpuHasAvx512();
}

void DrawAffinePolygon(const int16_t* data) {
  DrawAffine<false>(data);
}
void DrawAffinePolygonTransparent(const int16_t* data) {
  DrawAffine<true>(data);
}
void DrawPerspectivePolygon(const int16_t* data) {
  DrawPerspective<false>(data);
}
void DrawPerspectivePolygonTransparent(const int16_t* data) {
  DrawPerspective<true>(data);
}

void DrawFlatPolygon(const int16_t* data) {
  WalkVertex vtx[kMaxPolygonVertices];
  int n, top, bottom;
  if (!ReadPolygon(data + 1, 2, ReadXY, vtx, &n)) return;
  if (!WalkPolygon<Attrs::kPosition>(vtx, n, &top, &bottom)) return;
  FlatSpans(static_cast<uint8_t>(data[0]), top, bottom);
}

void DrawGouraudPolygon(const int16_t* data) {
  WalkVertex vtx[kMaxPolygonVertices];
  int n, top, bottom;
  if (!ReadPolygon(data + 1, 3, ReadXYShade, vtx, &n)) return;
  if (!WalkPolygon<Attrs::kShade>(vtx, n, &top, &bottom)) return;
  GouraudSpans(static_cast<uint8_t>(data[0]), top, bottom);
}

void DrawDarkenPolygon(const int16_t* data) {
  WalkVertex vtx[kMaxPolygonVertices];
  int n, top, bottom;
  if (!ReadPolygon(data + 1, 2, ReadXY, vtx, &n)) return;
  if (!WalkPolygon<Attrs::kPosition>(vtx, n, &top, &bottom)) return;
  DarkenSpans(data[0], top, bottom);
}

void DrawLinePrimitive(const int16_t* data) {
  int32_t x0 = data[0], y0 = data[1], x1 = data[2], y1 = data[3];
  const uint8_t colour = static_cast<uint8_t>(data[4]);
  const int32_t right = Viewport.width - 1;
  const int32_t bottom = Viewport.height - 1;
  if (x1 < x0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (x1 < 0 || x0 > right) return;
  if (x0 < 0) {
    y0 += (y1 - y0) * -x0 / (x1 - x0);
    x0 = 0;
  }
  if (x1 > right) {
    y1 = y0 + (y1 - y0) * (right - x0) / (x1 - x0);
    x1 = right;
  }
  if (y1 < y0) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  if (y1 < 0 || y0 > bottom) return;
  if (y0 < 0) {
    x0 += (x1 - x0) * -y0 / (y1 - y0);
    y0 = 0;
  }
  if (y1 > bottom) {
    x1 = x0 + (x1 - x0) * (bottom - y0) / (y1 - y0);
    y1 = bottom;
  }
  const int32_t dx = x1 - x0;
  const int32_t dy = y1 - y0;
  const int32_t adx = dx < 0 ? -dx : dx;
  const int32_t sx = dx < 0 ? -1 : 1;
  int32_t acc = 0;
  if (adx < dy) {
    const int32_t step = ((adx + 1) << 16) / (dy + 1);
    for (int i = 0; i <= dy; ++i, ++y0) {
      Plot(x0, y0, colour);
      acc += step;
      if (acc >= 0x10000) {
        acc -= 0x10000;
        x0 += sx;
      }
    }
  } else {
    const int32_t step = ((dy + 1) << 16) / (adx + 1);
    for (int i = 0; i <= adx; ++i, x0 += sx) {
      Plot(x0, y0, colour);
      acc += step;
      if (acc >= 0x10000) {
        acc -= 0x10000;
        ++y0;
      }
    }
  }
}

void DrawSpritePrimitive(const int16_t* data) {
  int32_t left = data[0], top = data[1], right = data[2], bottom = data[3];
  const int16_t sprite = data[4];
  const int32_t shade = data[5];
  const int32_t width = Viewport.width;
  const int32_t height = Viewport.height;
  if (!(left < right && top < bottom && right >= 1 && bottom >= 1 && left < width - 1 &&
        top < height - 1)) {
    return;
  }
  if (sprite < 0 || sprite >= kMaxSpriteTextures || sprite >= SpriteTextureCount) return;
  const SpriteTexture& tex = SpriteTextureTable[sprite];
  const uint8_t* page = TexturePage(static_cast<int16_t>(tex.texture_page));
  if (page == nullptr) return;
  const int32_t u_step = (tex.width * 256) / (right - left);
  const int32_t v_step = (tex.height * 256) / (bottom - top);
  int32_t u_start = 0x4000;
  int32_t v = 0x4000;
  if (left < 0) {
    u_start -= left * u_step;
    left = 0;
  }
  if (top < 0) {
    v -= top * v_step;
    top = 0;
  }
  right = std::min(right, width - 1);
  bottom = std::min(bottom, height - 1);
  // A shade outside 0..8191 (-1 from some callers) still picks a row of the table.
  const int row_index = std::clamp(shade >> 8, 0, kDepthCueRows - 1);
  const uint8_t* shade_row = DepthCueTable[row_index];
  const bool as_stored = row_index == 16;
  const int32_t offset = tex.y * 256 + tex.x;
  for (int y = top; y < bottom; ++y, v += v_step) {
    uint8_t* dst = RowAt(y);
    int32_t u = u_start;
    for (int x = left; x < right; ++x, u += u_step) {
      const uint8_t texel = page[(offset + (v >> 16) * 256 + (u >> 16)) & 0xFFFF];
      if (texel == 0) continue;
      dst[x] = as_stored ? texel : shade_row[texel];
    }
  }
}
