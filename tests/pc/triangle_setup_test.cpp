// The boards' shared triangle set-up: the rows it hands out are exactly the pixels the
// top-left rule gives a triangle, neighbours sharing an edge split its pixels between
// them, planes run through the corners in either winding, and the four-pixel steps cover
// a span once.
#include "pc/triangle_setup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kW = 40;
constexpr int kH = 30;

struct Corners {
  float x[3], y[3];
};

// Every pixel of the page, tested on its own: inside when on the inner side of every
// edge, or on an edge that is the triangle's top or left one.
std::vector<int> PlainCoverage(const Corners& t) {
  std::vector<int> covered(kW * kH, 0);
  const double ax = t.x[0], ay = t.y[0], bx = t.x[1], by = t.y[1], cx = t.x[2], cy = t.y[2];
  const double area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
  if (area == 0) return covered;
  const double sign = area > 0 ? 1 : -1;
  const double px[3] = {ax, bx, cx}, py[3] = {ay, by, cy};
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      bool in = true;
      for (int i = 0; i < 3 && in; ++i) {
        // Edge i -> i+1 walked so that the inside is on its positive side.
        const int from = sign > 0 ? i : (i + 1) % 3, to = sign > 0 ? (i + 1) % 3 : i;
        const double dx = px[to] - px[from], dy = py[to] - py[from];
        const double e = dx * (y - py[from]) - dy * (x - px[from]);
        const bool topOrLeft = dy < 0 || (dy == 0 && dx > 0);
        in = e > 0 || (e == 0 && topOrLeft);
      }
      covered[y * kW + x] = in;
    }
  }
  return covered;
}

std::vector<int> SetupCoverage(const Corners& t) {
  std::vector<int> covered(kW * kH, 0);
  const pc::TriangleSetup setup(t.x, t.y, kW, kH);
  if (setup.Empty()) return covered;
  int lastRow = -1;
  setup.ForEachSpan([&](int y, int x0, int x1) {
    EXPECT_GT(y, lastRow);
    lastRow = y;
    EXPECT_LE(x0, x1);
    for (int x = x0; x <= x1; ++x) ++covered[y * kW + x];
  });
  return covered;
}

TEST(TriangleSetup, RowsHoldExactlyThePixelsTheTopLeftRuleGives) {
  std::vector<Corners> cases = {
      {{2, 30, 10}, {1, 4, 25}},            // plain, clockwise on screen
      {{2, 10, 30}, {1, 25, 4}},            // the same, the other winding
      {{5, 25, 5}, {5, 5, 20}},             // flat top and an upright left edge on pixels
      {{5, 25, 25}, {20, 20, 5}},           // flat bottom, upright right edge on pixels
      {{-50, 90, 10}, {-40, 12, 70}},       // larger than the page on every side
      {{3.5f, 3.5f, 3.5f}, {2, 9, 15}},     // no area
      {{10.2f, 10.8f, 10.4f}, {10.1f, 10.3f, 10.9f}},  // between pixel centres
      {{0, 39, 0}, {0, 29, 29}},            // corner to corner, diagonal on pixels
      {{std::nanf(""), 5, 9}, {1, 2, 3}},   // not a number
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<float> across(-10, 50);
  std::uniform_int_distribution<int> onPixels(-5, 45);
  for (int i = 0; i < 200; ++i) {
    Corners t;
    for (int k = 0; k < 3; ++k) {
      // Half of them on whole pixels, where edges pass through pixel centres.
      t.x[k] = i % 2 ? across(random) : static_cast<float>(onPixels(random));
      t.y[k] = i % 2 ? across(random) : static_cast<float>(onPixels(random));
    }
    cases.push_back(t);
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    ASSERT_EQ(SetupCoverage(cases[i]), PlainCoverage(cases[i])) << "case " << i;
  }
}

TEST(TriangleSetup, CornersOnAGridOfWholeStepsGiveThePixelsOfThePlainTest) {
  // Corners that are whole multiples of a step take whole-number edge stepping; the rest,
  // and corners at 8192 or beyond, the general walk. Both must give what every pixel's own
  // edge test gives.
  struct Grid {
    const char* name;
    float step;   // corners are whole multiples of this
    float reach;  // largest corner size drawn
  };
  const Grid grids[] = {
      {"whole pixels", 1, 60},
      {"half pixels", 0.5f, 60},
      {"finest steps", 1.0f / 2048, 60},
      {"past the finest steps", 1.0f / 4096, 60},
      {"far off the page", 1, 8000},
      {"finest steps far off", 1.0f / 2048, 8000},
  };
  std::mt19937 random(11);
  for (const Grid& grid : grids) {
    SCOPED_TRACE(grid.name);
    const int range = static_cast<int>(grid.reach / grid.step);
    std::uniform_int_distribution<int> steps(-range, range);
    std::uniform_int_distribution<int> near(-static_cast<int>(8 / grid.step),
                                            static_cast<int>(48 / grid.step));
    for (int i = 0; i < 300; ++i) {
      Corners t;
      for (int k = 0; k < 3; ++k) {
        // One corner in three anywhere in the reach, the others near the page.
        const bool far = (i + k) % 3 == 0;
        t.x[k] = static_cast<float>(far ? steps(random) : near(random)) * grid.step;
        t.y[k] = static_cast<float>(far ? steps(random) : near(random)) * grid.step;
      }
      ASSERT_EQ(SetupCoverage(t), PlainCoverage(t)) << "case " << i;
    }
  }
  // At the grid's reach: the largest size it takes on the finest step, and one step past.
  const float largest = 8192 - 1.0f / 2048;
  for (const float edge : {largest, 8192.0f, -largest, -8192.0f}) {
    const Corners cases[] = {
        {{edge, 20.5f, 3}, {7, -edge, 29}},
        {{-3, edge, 10}, {edge, 4, -edge}},
        {{0.25f, 39.75f, edge}, {0, 29.5f, 15}},
    };
    for (const Corners& t : cases) {
      ASSERT_EQ(SetupCoverage(t), PlainCoverage(t)) << edge << " " << t.x[0] << "," << t.y[0];
    }
  }
}

TEST(TriangleSetup, TrianglesSharingEdgesCoverEachPixelOnce) {
  // A fan around an inner point on a pixel centre with spokes through pixel centres and
  // between them: every pixel of the polygon belongs to exactly one triangle.
  const float cx = 20, cy = 15;
  const float ring[][2] = {{3, 2}, {20, 1.5f}, {37, 4}, {38.5f, 15}, {36, 28},
                           {20, 28.25f}, {4, 27}, {1.5f, 15}};
  std::vector<int> total(kW * kH, 0);
  for (int i = 0; i < 8; ++i) {
    const float* a = ring[i];
    const float* b = ring[(i + 1) % 8];
    const Corners t{{cx, a[0], b[0]}, {cy, a[1], b[1]}};
    const std::vector<int> one = SetupCoverage(t);
    for (size_t p = 0; p < total.size(); ++p) total[p] += one[p];
  }
  int inside = 0;
  for (int v : total) {
    EXPECT_LE(v, 1);
    inside += v;
  }
  EXPECT_EQ(total[15 * kW + 20], 1);  // the shared corner itself
  EXPECT_GT(inside, 700);
}

TEST(TriangleSetup, PlanesRunThroughTheCornersInEitherWinding) {
  const float x[3] = {3, 35, 9}, y[3] = {2, 11, 27};
  const float xr[3] = {3, 9, 35}, yr[3] = {2, 27, 11};
  const float depth[3] = {0.25f, 0.75f, 0.5f}, depthR[3] = {0.25f, 0.5f, 0.75f};
  const pc::AttributePlane p = pc::TriangleSetup(x, y, kW, kH).Plane(depth);
  const pc::AttributePlane r = pc::TriangleSetup(xr, yr, kW, kH).Plane(depthR);
  EXPECT_EQ(p.base, r.base);
  EXPECT_EQ(p.dx, r.dx);
  EXPECT_EQ(p.dy, r.dy);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(p.Row(static_cast<int>(y[i])) + p.dx * x[i], depth[i], 1e-5) << i;
  }
  const float flat[3] = {0.5f, 0.5f, 0.5f};
  EXPECT_TRUE(pc::TriangleSetup(x, y, kW, kH).Plane(flat).Constant());
  EXPECT_FALSE(p.Constant());
}

TEST(TriangleSetup, FourPixelStepsCoverASpanOnceAndFailTheDepthTestPastIt) {
  for (const auto& [x0, x1] : {std::pair{0, 0}, {3, 6}, {5, 13}, {7, 9}}) {
    std::vector<int> seen(20, 0);
    pc::ForEachQuad(x0, x1, [&](int x, int n) {
      ASSERT_GE(n, 1);
      ASSERT_LE(n, 4);
      for (int i = 0; i < n; ++i) ++seen[x + i];
    });
    for (int x = 0; x < 20; ++x) EXPECT_EQ(seen[x], x >= x0 && x <= x1) << x0 << ".." << x1;
  }
  // Stored depths 0.5 everywhere; a plane rising by 0.25 a pixel from 0 passes from the
  // third column on, and lanes past a short run never pass.
  const float stored[4] = {0.5f, 0.5f, 0.5f, 0.5f};
  const pc::Float4 z = pc::Step4(0.0f, 0.25f, pc::Columns4(0));
  for (int n = 1; n <= 4; ++n) {
    const pc::Int4 pass = pc::DepthPasses4(z, pc::Load4(stored, n));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(pass[i] != 0, i < n && i >= 2) << n << " " << i;
  }
  float out[4] = {9, 9, 9, 9};
  pc::Store4(out, z, 3);
  EXPECT_EQ(out[2], 0.5f);
  EXPECT_EQ(out[3], 9.0f);
}

}  // namespace
