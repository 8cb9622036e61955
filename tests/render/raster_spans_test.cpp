// The wide textured-row loops against the plain ones: the same polygons drawn both ways
// must give the same picture, byte for byte.
#include "render/raster_spans.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <vector>

#include "render/rasteriser.h"
#include "render/sort_list.h"
#include "tests/render/raster_fixture.h"
#include "tests/support/seeded_draws.h"
#include "world/level_data.h"

using namespace rendertest;

namespace {

struct PlainLoopsAfterwards {
  ~PlainLoopsAfterwards() { SetSpanLoops(SpanLoops::kFastest); }
};

// Pseudo-random polygons over a window with a margin: texture scales from a few pixels a
// texel to many texels a pixel, both ways along u and v (so the texel footprints of the
// 16-pixel runs take every shape and reach every edge of the page), shades from one row to all 32,
// spans from one pixel to wider than the window, hanging over every edge.
std::vector<uint8_t> DrawScene(int kind, SpanLoops loops, uint32_t seed) {
  SetSpanLoops(loops);
  static uint8_t mixed_page[kTexturePageSize];
  for (uint32_t i = 0; i < kTexturePageSize; ++i) {
    const uint32_t h = (i * 2654435761u) >> 24;
    mixed_page[i] = static_cast<uint8_t>(h % 5 == 0 ? 0 : h);
  }
  Target t(420, 300, 10, 6, 400, 280);
  TexturePageTable[1] = mixed_page;
  TexturePageCount = 2;
  testsupport::SeededDraws draws{seed};
  for (int poly = 0; poly < 150; ++poly) {
    const int size = poly < 20 ? 100 + draws.Next(500) : 2 + draws.Next(120);
    const int x0 = draws.Next(460) - 60, y0 = draws.Next(340) - 60;
    const int x1 = x0 + size, y1 = y0 + 1 + draws.Next(size);
    const int j = size / 5 + 1;
    std::vector<Point> corners = {{x0 + draws.Next(j), y0 + draws.Next(j)},
                                  {x1 - draws.Next(j), y0 + draws.Next(j)},
                                  {x1 - draws.Next(j), y1 - draws.Next(j)}};
    if (poly % 3 != 0) corners.push_back({x0 + draws.Next(j), y1 - draws.Next(j)});
    // Texel spans from 1/256 texel to 128 texels across the polygon: from magnified to
    // much reduced, and around the page's wrap.
    const int span = 1 << draws.Next(16);
    const int u0 = draws.Next(65536), v0 = draws.Next(65536);
    const int shade_span = poly % 4 == 0 ? 0 : 1 << draws.Next(14);
    const int shade0 = draws.Next(8192);
    // A third have u along x and v down y, as on walls and floors seen square on: the
    // texels of a row then spread along one or two page rows.
    const bool square_on = poly % 3 == 1;
    const int across = 1 << draws.Next(17), down = 1 << draws.Next(12);
    std::vector<TexVertex> vertices;
    for (const auto& p : corners) {
      const int u = square_on ? u0 + (p.x - x0) * across / size : u0 + draws.Next(span);
      const int v = square_on ? v0 + (p.y - y0) * down / size : v0 + draws.Next(span);
      const int shade = std::min(8191, shade0 + draws.Next(shade_span + 1));
      vertices.push_back(
          {p.x, p.y, shade, u & 0xFFFF, v & 0xFFFF, 200 + draws.Next(poly % 2 == 0 ? 100 : 6000)});
    }
    Draw(kind,
         kind <= kPrimAffineTransparent ? AffineWords(1, vertices) : PerspectiveWords(1, vertices));
  }
  // Strips whose texels run over the page's right and bottom edges, at the scales each way
  // of reading a small patch of the page covers.
  for (int k = 0; k < 48; ++k) {
    const float across = k % 3 == 0 ? 0.9f : k % 3 == 1 ? 1.9f : 3.9f;
    const float down = k % 2 == 0 ? 0.0f : 0.3f / static_cast<float>(k % 3 + 1);
    const float u0 = static_cast<float>(236 + k % 24), v0 = k % 4 < 2 ? 250.0f : 10.0f;
    const int x = 2 + (k % 6) * 66, y = 2 + (k / 6) * 34;
    std::vector<TexVertex> strip;
    for (const Point p : {Point{0, 0}, Point{48, 0}, Point{48, 6}, Point{0, 6}}) {
      const float u = u0 + across * static_cast<float>(p.x);
      const float v = v0 + down * static_cast<float>(p.x) + 0.5f * static_cast<float>(p.y);
      strip.push_back({x + p.x, y + p.y, 4096, static_cast<int>(u * 256.0f) & 0xFFFF,
                       static_cast<int>(v * 256.0f) & 0xFFFF, 1000});
    }
    Draw(kind, kind <= kPrimAffineTransparent ? AffineWords(1, strip) : PerspectiveWords(1, strip));
  }
  // Strips whose last texels come to the page's right or bottom edge: a texel short of it,
  // on it, and past it (wrapping to the first columns or rows).
  for (int k = 0; k < 48; ++k) {
    const float across = k % 3 == 0 ? 0.9f : k % 3 == 1 ? 1.9f : 3.9f;
    const float end = 256.0f - 1.0f / 256.0f + static_cast<float>(k % 4 - 1);
    const bool to_bottom = k % 8 >= 4;
    const int x = 2 + (k % 6) * 66, y = 150 + (k / 6) * 16;
    std::vector<TexVertex> strip;
    for (const Point p : {Point{0, 0}, Point{48, 0}, Point{48, 10}, Point{0, 10}}) {
      const float left = static_cast<float>(48 - p.x), up = static_cast<float>(10 - p.y);
      const float u = to_bottom ? 7.0f + across * static_cast<float>(p.x) : end - across * left;
      const float v = to_bottom ? end - 0.1f * left - 0.25f * up : 100.0f + 0.3f * up;
      strip.push_back({x + p.x, y + p.y, 4096, static_cast<int>(u * 256.0f) & 0xFFFF,
                       static_cast<int>(v * 256.0f) & 0xFFFF, 1000});
    }
    Draw(kind, kind <= kPrimAffineTransparent ? AffineWords(1, strip) : PerspectiveWords(1, strip));
  }
  // Strips too spread for one patch of the page a run (about two texels a pixel across and
  // half a texel down) but not for one a half run, whose last pixels' texels come to the
  // page's right or bottom edge (its last texel or one of the two before it), or, where the
  // corner's 16-bit position wraps, start from its first columns or rows.
  for (int k = 0; k < 48; ++k) {
    const float across = 2.1f + 0.05f * static_cast<float>(k % 3);
    const float down = k % 2 == 0 ? 0.45f : 0.3f;
    // The last pixel's texel (the strip's right and bottom ends are not drawn).
    const float last = 255.0f - 1.0f / 256.0f + static_cast<float>(k % 4 - 1);
    const bool to_bottom = k % 8 >= 4;
    const float end = last + (to_bottom ? down + 0.25f : across);
    const int x = 2 + (k % 6) * 66, y = 14 + (k / 6) * 34;
    std::vector<TexVertex> strip;
    for (const Point p : {Point{0, 0}, Point{48, 0}, Point{48, 10}, Point{0, 10}}) {
      const float left = static_cast<float>(48 - p.x), up = static_cast<float>(10 - p.y);
      const float u = to_bottom ? 3.0f + across * static_cast<float>(p.x) : end - across * left;
      const float v = to_bottom ? end - down * left - 0.25f * up
                                : 60.0f + down * static_cast<float>(p.x) + 0.3f * up;
      strip.push_back({x + p.x, y + p.y, 4096, static_cast<int>(u * 256.0f) & 0xFFFF,
                       static_cast<int>(v * 256.0f) & 0xFFFF, 1000});
    }
    Draw(kind, kind <= kPrimAffineTransparent ? AffineWords(1, strip) : PerspectiveWords(1, strip));
  }
  EXPECT_TRUE(t.OutsideUntouched());
  int drawn = 0;
  for (int y = 0; y < t.height; ++y) {
    for (int x = 0; x < t.width; ++x) drawn += t.At(x, y) != kBackground;
  }
  EXPECT_GT(drawn, t.width * t.height / 2) << "the polygons should cover most of the window";
  return t.pixels;
}

TEST(RasteriserSpans, WideLoopsDrawWhatThePlainLoopsDraw) {
  if (!RasteriserWideSpansSupported()) GTEST_SKIP() << "this processor has no wide loops";
  PlainLoopsAfterwards restore;
  for (const int kind :
       {kPrimAffine, kPrimAffineTransparent, kPrimPerspective, kPrimPerspectiveTransparent}) {
    for (const uint32_t seed : {1u, 77u, 4242u}) {
      const auto plain = DrawScene(kind, SpanLoops::kPlain, seed);
      const auto wide = DrawScene(kind, SpanLoops::kFastest, seed);
      ASSERT_EQ(plain.size(), wide.size());
      size_t differ = 0, first = plain.size();
      for (size_t i = 0; i < plain.size(); ++i) {
        if (plain[i] != wide[i]) {
          ++differ;
          first = std::min(first, i);
        }
      }
      EXPECT_EQ(differ, 0u) << "kind " << kind << " seed " << seed << ": first at " << first;
    }
  }
}

// Rows thousands of pixels long, so that the run ends of a batch fill the room for them
// after a few rows, and rows of every length from there down to a few pixels.
TEST(RasteriserSpans, WideLoopsDrawLongRowsAsThePlainLoops) {
  if (!RasteriserWideSpansSupported()) GTEST_SKIP() << "this processor has no wide loops";
  PlainLoopsAfterwards restore;
  struct Band {
    int x0, x1, y0, y1;
  };
  // Around the lengths at which sixteen or thirty-two rows' run ends fill 2560 places.
  const Band bands[] = {{-300, 3100, 0, 20},  {5, 2540, 20, 40},   {0, 2545, 40, 58},
                        {40, 1290, 58, 100},  {40, 1297, 100, 140}, {-9, 1240, 140, 180},
                        {1000, 1010, 180, 190}};
  for (const int kind : {kPrimPerspective, kPrimPerspectiveTransparent}) {
    std::vector<uint8_t> pictures[2];
    for (const SpanLoops loops : {SpanLoops::kPlain, SpanLoops::kFastest}) {
      SetSpanLoops(loops);
      Target t(3000, 200, 10, 5, 2900, 190);
      testsupport::SeededDraws draws{5};
      for (const Band& b : bands) {
        std::vector<TexVertex> quad;
        for (const Point p :
             {Point{b.x0, b.y0}, Point{b.x1, b.y0 + draws.Next(3)},
              Point{b.x1 - draws.Next(9), b.y1}, Point{b.x0 + draws.Next(9), b.y1}}) {
          quad.push_back({p.x, p.y, 2000 + draws.Next(3000), draws.Next(65536), draws.Next(65536),
                          300 + draws.Next(3000)});
        }
        Draw(kind, PerspectiveWords(0, quad));
      }
      EXPECT_TRUE(t.OutsideUntouched());
      pictures[loops == SpanLoops::kPlain ? 0 : 1] = t.pixels;
    }
    EXPECT_TRUE(pictures[0] == pictures[1]) << "kind " << kind;
    EXPECT_NE(std::count(pictures[0].begin(), pictures[0].end(), kBackground),
              static_cast<std::ptrdiff_t>(pictures[0].size()))
        << "the bands should be drawn";
  }
}

// The wide planning's steps are integer division's quotients for any rise and width, its
// rows are clipped to the window and packed, and it stops when the batch is full.
TEST(RasteriserSpans, WidePlanningDividesAndClipsAsIntegersDo) {
  if (!RasteriserWideSpansSupported()) GTEST_SKIP() << "this processor has no wide loops";
  constexpr int kWindow = 320, kRows = 60;
  const int32_t rises[] = {INT32_MAX, INT32_MIN, INT32_MIN + 1, -1, 1, 0, 65535 * 3, -65535 * 3,
                           65534, 2147483646, -2147483647, 1 << 24, -(1 << 24) + 5};
  struct Span {
    int xl, xr;
  };
  const Span spans[] = {{0, 1},      {-5, 3},       {10, 10},  {319, 320}, {-32768, 32767},
                        {300, 9000}, {-40, -2},     {320, 400}, {7, 4},     {1, 65},
                        {-1, 0},     {100, 103},    {-32768, -32767}, {0, 65535 - 32768}};
  static EdgeRow table[kRows];
  uint32_t seed = 99;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  struct Expected {
    int row, xl, count;
    int32_t s, ds, u, du, v, dv;
  };
  std::vector<Expected> expected;
  for (int row = 0; row < kRows; ++row) {
    const Span sp = spans[row % std::size(spans)];
    int32_t left[3], rise[3], step[3], first[3];
    for (int k = 0; k < 3; ++k) {
      left[k] = static_cast<int32_t>(next());
      rise[k] = rises[(row * 3 + k) % std::size(rises)];
    }
    const auto wrap = [](int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); };
    table[row].left = EdgeEnd{sp.xl * 65536 + 0x1234, left[0], left[1], left[2], 0, 0, 0};
    table[row].right = EdgeEnd{sp.xr * 65536 + 0xFFFF, wrap(int64_t{left[0]} + rise[0]),
                               wrap(int64_t{left[1]} + rise[1]), wrap(int64_t{left[2]} + rise[2]),
                               0, 0, 0};
    if (sp.xr <= sp.xl || sp.xr <= 0 || sp.xl >= kWindow) continue;
    const int skipped = std::max(0, -sp.xl);
    for (int k = 0; k < 3; ++k) {
      step[k] = rise[k] / (sp.xr - sp.xl);
      first[k] = wrap(int64_t{left[k]} + int64_t{skipped} * step[k]);
    }
    expected.push_back(Expected{row, sp.xl + skipped, std::min(sp.xr, kWindow) - sp.xl - skipped,
                                first[0], step[0], first[1], step[1], first[2], step[2]});
  }
  ASSERT_GT(expected.size(), static_cast<size_t>(kPlannedRows)) << "the batch should fill";
  static AffineEdges edges;
  for (int row = 0; row < kRows; ++row) PutAffineRow(&edges, row, table[row]);
  static AffineBatch batch;
  int planned = 0;
  const int after = PlanAffineRowsWide(edges, 0, kRows, kWindow, &batch, &planned);
  ASSERT_EQ(planned, kPlannedRows);
  EXPECT_EQ(after, expected[kPlannedRows - 1].row + 1);
  for (int i = 0; i < planned; ++i) {
    const Expected& e = expected[static_cast<size_t>(i)];
    SCOPED_TRACE(testing::Message() << "row " << e.row);
    EXPECT_EQ(batch.row[i], e.row);
    EXPECT_EQ(batch.xl[i], e.xl);
    EXPECT_EQ(batch.count[i], e.count);
    EXPECT_EQ(batch.ds[i], e.ds);
    EXPECT_EQ(batch.du[i], e.du);
    EXPECT_EQ(batch.dv[i], e.dv);
    EXPECT_EQ(batch.s[i], e.s);
    EXPECT_EQ(batch.u[i], e.u);
    EXPECT_EQ(batch.v[i], e.v);
  }
  // The rest of the rows in a second batch.
  const int last = PlanAffineRowsWide(edges, after, kRows, kWindow, &batch, &planned);
  EXPECT_EQ(last, kRows);
  ASSERT_EQ(static_cast<size_t>(planned), expected.size() - kPlannedRows);
  for (int i = 0; i < planned; ++i) {
    EXPECT_EQ(batch.row[i], expected[static_cast<size_t>(kPlannedRows + i)].row);
  }
}

// The wide perspective planning against the plain planning's arithmetic written out row by
// row: the same rows, clipped alike, with the same shade steps and, bit for bit, the same
// u x q, v x q and q at every run end, and every run's steps, patches and patch corners as
// the run-by-run planning finds them from the divided ends; batch after batch until every
// row is planned.
TEST(RasteriserSpans, WidePerspectivePlanningMatchesRowByRowPlanning) {
  if (!RasteriserWideSpansSupported()) GTEST_SKIP() << "this processor has no wide loops";
  constexpr int kRows = 200;
  struct Span {
    int xl, xr;
  };
  // Empty, one pixel, cut at either side or both, wholly outside, exactly 16 and 17 pixels,
  // and the longest a row can be.
  const Span spans[] = {{0, 1},       {-5, 3},     {10, 10},    {319, 320},   {-32768, 32767},
                        {300, 9000},  {-40, -2},   {320, 400},  {7, 4},       {1, 17},
                        {1, 18},      {-16, 16},   {0, 320},    {100, 103},   {-32768, -32767},
                        {5, 261},     {33, 34},    {-1, 0},     {0, 32767},   {2, 40}};
  static PerspectiveEdges edges;
  uint32_t seed = 7;
  const auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  // Floats of every size, signs and a few that are not numbers or infinite.
  const auto any_float = [&](int kind) {
    const uint32_t r = next();
    if (kind % 29 == 5) return std::numeric_limits<float>::infinity();
    if (kind % 31 == 7) return std::nanf("");
    const float mantissa = static_cast<float>(r >> 8) / 16777216.0f + 0.5f;
    return std::ldexp((r & 1) ? -mantissa : mantissa, static_cast<int>(next() % 60) - 20);
  };
  for (int row = 0; row < kRows; ++row) {
    const Span sp = spans[(row * 7 + row / 20) % std::size(spans)];
    EdgeEnd l{sp.xl * 65536 + 0x1234, static_cast<int32_t>(next()), 0, 0, 0, 0, 0};
    EdgeEnd r{sp.xr * 65536 + 0xFFFF, static_cast<int32_t>(next()), 0, 0, 0, 0, 0};
    l.uq = any_float(row * 6);
    r.uq = any_float(row * 6 + 1);
    l.vq = any_float(row * 6 + 2);
    r.vq = any_float(row * 6 + 3);
    l.q = any_float(row * 6 + 4);
    r.q = any_float(row * 6 + 5);
    PutPerspectiveRow(&edges, row, false, l);
    PutPerspectiveRow(&edges, row, true, r);
  }
  const auto same = [](float a, float b) {
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
  };
  static float uq[kWideEndsRoom], vq[kWideEndsRoom], q[kWideEndsRoom];
  static RunEnd ends[kWideEndsRoom];
  static RunPlans plans, plain_plans;
  static uint8_t screen[1];
  constexpr ptrdiff_t kPitch = 1 << 20;
  // Then rows at one depth aimed at each patch, for whole runs and for halves: texel steps
  // on, one before and one past its limits, texels reaching on and beside the columns and
  // rows where it would wrap round the page.
  const auto put_limit_rows = [&] {
    const int patch_width[] = {64, 32, 64, 16, 32, 16}, patch_height[] = {2, 4, 4, 8, 8, 16};
    const int widths[] = {16, 17, 24, 32, 40, 8, 9, 3, 1, 31};
    for (int row = 0; row < kRows; ++row) {
      const int patch = static_cast<int>(next() % 6);
      const int pixels = next() % 2 == 0 ? 16 : 8;
      const auto step = [&](int extent) {
        const int32_t limit = ((extent - 1) * 65536 - 1) / (pixels - 1);
        const int32_t choices[] = {limit, limit + 1, limit - 1,
                                   static_cast<int32_t>(next() % static_cast<uint32_t>(limit)), 0};
        const int32_t d = choices[next() % std::size(choices)];
        return next() % 2 == 0 ? d : -d;
      };
      const auto place = [&](int extent) {
        return static_cast<int32_t>(next() % 4 == 0 ? next() % 256 : 255 - extent + next() % 3);
      };
      const int32_t du = step(patch_width[patch]), dv = step(patch_height[patch]);
      const int width = widths[next() % std::size(widths)];
      // The lowest texel of a run or half (its first pixel stepping up, its last stepping
      // down) at the chosen place.
      const auto lowest_pixel = [&](int32_t d) {
        const int ups[] = {0, 8, 16}, downs[] = {7, 15, width - 1};
        return std::min(d >= 0 ? ups[next() % 3] : downs[next() % 3], width - 1);
      };
      const int32_t u = (place(patch_width[patch]) << 16 | static_cast<int32_t>(next() % 65536)) -
                        du * lowest_pixel(du);
      const int32_t v = (place(patch_height[patch]) << 16 | static_cast<int32_t>(next() % 65536)) -
                        dv * lowest_pixel(dv);
      EdgeEnd l{0x1234, static_cast<int32_t>(next() % (8192 << 8)), 0, 0, 0, 0, 1.0f};
      EdgeEnd r{width * 65536 + 0xFFFF, l.shade, 0, 0, 0, 0, 1.0f};
      l.uq = static_cast<float>(u);
      l.vq = static_cast<float>(v);
      r.uq = static_cast<float>(u + du * width);
      r.vq = static_cast<float>(v + dv * width);
      PutPerspectiveRow(&edges, row, false, l);
      PutPerspectiveRow(&edges, row, true, r);
    }
  };
  for (int pass = 0; pass < 10; ++pass) {
    const int window = pass == 1 ? 32767 : 320;
    if (pass >= 2) put_limit_rows();
    SCOPED_TRACE(testing::Message() << "window " << window << (pass >= 2 ? ", rows at limits" : ""));
    int row = 0, batches = 0, checked = 0;
    while (row < kRows) {
      PlannedRow rows[kPlannedRows];
      int planned = 0, used = 0;
      const int after = PlanPerspectiveRowsWide(edges, row, kRows, window, screen, kPitch, uq, vq,
                                                q, rows, &planned, &used, &plans);
      ASSERT_GT(after, row) << "a batch should plan at least one group of rows";
      ASSERT_LE(used, kWideEndsRoom);
      ++batches;
      int k = 0;
      for (; row < after; ++row) {
        const EdgeRow r = PerspectiveRowAt(edges, row);
        const int32_t width = (r.right.x >> 16) - (r.left.x >> 16);
        int xl = r.left.x >> 16, xr = r.right.x >> 16;
        if (xr <= xl || xr <= 0 || xl >= window) continue;
        const int skipped = xl < 0 ? -xl : 0;
        xl += skipped;
        xr = std::min(xr, window);
        ASSERT_LT(k, planned) << "row " << row << " should be planned";
        const PlannedRow& p = rows[k++];
        SCOPED_TRACE(testing::Message() << "row " << row);
        EXPECT_EQ(p.dst - screen, row * kPitch + xl);
        EXPECT_EQ(p.count, xr - xl);
        const int32_t ds = (r.right.shade - r.left.shade) / width;
        EXPECT_EQ(p.ds, ds);
        EXPECT_EQ(p.s, r.left.shade + skipped * ds);
        const float fw = static_cast<float>(width), skip = static_cast<float>(skipped);
        const float duq = (r.right.uq - r.left.uq) / fw, dvq = (r.right.vq - r.left.vq) / fw;
        const float dq = (r.right.q - r.left.q) / fw;
        float at[3] = {r.left.uq + duq * skip, r.left.vq + dvq * skip, r.left.q + dq * skip};
        const auto expect_end = [&](int index, const float (&want)[3], int end) {
          ASSERT_GE(index, 0);
          ASSERT_LT(index, used);
          EXPECT_TRUE(same(uq[index], want[0]) && same(vq[index], want[1]) &&
                      same(q[index], want[2]))
              << "end " << end << ": " << uq[index] << " " << vq[index] << " " << q[index]
              << " against " << want[0] << " " << want[1] << " " << want[2];
        };
        int end = 0, x = xl;
        expect_end(p.first_end, at, end++);
        for (; x + 16 < xr; x += 16) {
          at[0] += duq * 16;
          at[1] += dvq * 16;
          at[2] += dq * 16;
          expect_end(p.first_end + end * p.end_step, at, end);
          ++end;
        }
        const float left = static_cast<float>(xr - x);
        const float last[3] = {
            xr != (r.right.x >> 16) ? at[0] + duq * left : r.right.uq,
            xr != (r.right.x >> 16) ? at[1] + dvq * left : r.right.vq,
            xr != (r.right.x >> 16) ? at[2] + dq * left : r.right.q};
        expect_end(p.last_end, last, end);
        ++checked;
      }
      EXPECT_EQ(k, planned) << "no rows past the batch's last";
      // Every run planned as the run-by-run planning plans it from the divided ends.
      for (int e = 0; e < used; ++e) {
        ends[e] = RunEnd{TruncateFloat(uq[e] / q[e]), TruncateFloat(vq[e] / q[e])};
      }
      PlanRuns(rows, planned, ends, &plain_plans);
      for (int i = 0; i < planned; ++i) {
        const PlannedRow& p = rows[i];
        int n = p.count, e = p.first_end;
        for (;; n -= 16, e += p.end_step) {
          const int at = n > 16 ? e : p.last_end;
          SCOPED_TRACE(testing::Message() << "planned row " << i << ", run at " << at);
          EXPECT_EQ(plans.kind[at], plain_plans.kind[at]);
          EXPECT_EQ(plans.at[at], plain_plans.at[at]);
          EXPECT_EQ(plans.second_at[at], plain_plans.second_at[at]);
          EXPECT_EQ(plans.u[at], plain_plans.u[at]);
          EXPECT_EQ(plans.v[at], plain_plans.v[at]);
          EXPECT_EQ(plans.du[at], plain_plans.du[at]);
          EXPECT_EQ(plans.dv[at], plain_plans.dv[at]);
          if (n <= 16) break;
        }
      }
    }
    EXPECT_GT(batches, 2) << "the rows should take several batches";
    EXPECT_GT(checked, kRows / 2);
  }
}

// Texture positions beyond the integer range come out as the nearest end of it, and a NaN
// as the lowest, run end by run end, however many ends are divided together.
TEST(RasteriserSpans, RunEndsOutOfRangeSaturate) {
  PlainLoopsAfterwards restore;
  struct Case {
    float uq;
    int column;
  };
  for (const SpanLoops loops : {SpanLoops::kPlain, SpanLoops::kFastest}) {
    SetSpanLoops(loops);
    for (const Case c :
         {Case{3e9f, 255}, Case{-3e9f, 0}, Case{std::nanf(""), 0}, Case{5.0f * 65536.0f, 5}}) {
      Target t(120, 8);
      std::vector<int16_t> words{0, 4};
      for (const Point p : {Point{0, 0}, Point{110, 0}, Point{110, 6}, Point{0, 6}}) {
        int16_t floats[6];
        PutPrimitiveFloat(floats, 256.0f);  // q = 1
        PutPrimitiveFloat(floats + 2, c.uq);
        PutPrimitiveFloat(floats + 4, 3.0f * 65536.0f);
        words.insert(words.end(), {static_cast<int16_t>(p.x), static_cast<int16_t>(p.y), 4096});
        words.insert(words.end(), floats, floats + 6);
      }
      Draw(kPrimPerspective, words);
      for (int x = 0; x < 110; ++x) {
        ASSERT_EQ(t.At(x, 2), CodedTexel(c.column, 3)) << "u x q " << c.uq << ", pixel " << x;
      }
    }
  }
}

}  // namespace
