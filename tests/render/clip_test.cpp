/*
 * Checks the polygon clippers and the front-face test on shapes whose results can be worked out by
 * hand. The screen clippers take their rectangle from the shared Viewport, which has to be set
 * before each call, and they rewrite the caller's vertex array in place and return the new corner
 * count. The near-plane clipper instead reads view-space corners and writes projected vertices to
 * a separate array. Vertex attributes are simple functions of position, so a wrongly interpolated
 * cut shows up at once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/poly_output.h"
#include "render/view.h"

namespace {

constexpr float kTol = 1e-3f;

void SetClip(float left, float top, float right, float bottom) {
  Viewport.fclip_left = left;
  Viewport.fclip_top = top;
  Viewport.fclip_right = right;
  Viewport.fclip_bottom = bottom;
}

struct XY {
  float x, y;
};

std::vector<FloatVertex> Polygon(const std::vector<XY>& points) {
  // Sized for the clippers' limit and not for the input, because cutting can add corners and the
  // result goes back into the same array. The entries past the input start out zeroed.
  std::vector<FloatVertex> v(kClipWorkVertices);
  for (size_t i = 0; i < points.size(); ++i) {
    v[i].x = points[i].x;
    v[i].y = points[i].y;
    // Shade is ten times x and uq twice y, so both can be recomputed at any cut: an edge cut at x
    // = 99 must have shade 990.
    v[i].shade = 10 * points[i].x;  // attributes that show where a vertex was cut
    v[i].q = 2;
    v[i].uq = 2 * points[i].y;
    v[i].vq = 1;
  }
  return v;
}

TEST(Clip, ScreenClipperCutsEachEdge) {
  struct Case {
    const char* name;
    std::vector<XY> in;
    std::vector<XY> out;
  };
  // Results are compared in order, so each list also fixes the corner the output starts with. In
  // "corner", the edge from (-20, 40) to (40, -20) follows x + y = 20 and is cut at (0, 20) and
  // (20, 0), while the closing edge is cut at (0, 40): three corners become five. Points exactly
  // on the rectangle count as inside.
  const std::vector<Case> cases = {
      {"inside", {{10, 10}, {30, 10}, {20, 30}}, {{10, 10}, {30, 10}, {20, 30}}},
      {"left", {{-10, 10}, {20, 10}, {20, 30}, {-10, 30}}, {{0, 10}, {20, 10}, {20, 30}, {0, 30}}},
      {"right",
       {{90, 10}, {120, 10}, {120, 30}, {90, 30}},
       {{90, 10}, {99, 10}, {99, 30}, {90, 30}}},
      {"top", {{10, -10}, {30, -10}, {30, 20}, {10, 20}}, {{10, 0}, {30, 0}, {30, 20}, {10, 20}}},
      {"bottom",
       {{10, 70}, {30, 70}, {30, 90}, {10, 90}},
       {{10, 79}, {10, 70}, {30, 70}, {30, 79}}},
      {"left and right",
       {{-10, 10}, {120, 10}, {120, 20}, {-10, 20}},
       {{0, 10}, {99, 10}, {99, 20}, {0, 20}}},
      {"on the edges", {{0, 0}, {99, 0}, {99, 79}, {0, 79}}, {{0, 0}, {99, 0}, {99, 79}, {0, 79}}},
      {"corner", {{-20, 40}, {40, -20}, {40, 40}}, {{0, 40}, {0, 20}, {20, 0}, {40, 0}, {40, 40}}},
      {"all left", {{-30, 10}, {-5, 10}, {-5, 30}}, {}},
      {"all below", {{10, 80}, {30, 80}, {30, 95}}, {}},
  };
  SetClip(0, 0, 99, 79);
  for (const auto& c : cases) {
    auto v = Polygon(c.in);
    const int n = ClipPolygonScreen(static_cast<int>(c.in.size()), v.data());
    // Stops the test on a wrong count, since the loop below indexes the expected list with n.
    ASSERT_EQ(n, static_cast<int>(c.out.size())) << c.name;
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(v[i].x, c.out[i].x, kTol) << c.name << " vertex " << i;
      EXPECT_NEAR(v[i].y, c.out[i].y, kTol) << c.name << " vertex " << i;
      // Shade and the texel coordinates are carried linearly along the cut edges.
      EXPECT_NEAR(v[i].shade, 10 * c.out[i].x, 10 * kTol) << c.name << " vertex " << i;
      EXPECT_NEAR(v[i].uq, 2 * c.out[i].y, 2 * kTol) << c.name << " vertex " << i;
    }
  }
}

TEST(Clip, ShadeAndPositionClippersCarryOnlyTheirFields) {
  SetClip(0, 0, 99, 79);
  auto v2d = Polygon({{-10, 10}, {20, 10}, {20, 30}});
  ASSERT_EQ(ClipPolygon2D(3, v2d.data()), 4);
  EXPECT_NEAR(v2d[0].shade, 0, kTol);  // the cut at x = 0
  // Carried along, uq would be twice the y of the cut, 20 or about 33.3 for the two cuts at x = 0,
  // so a zero shows that this clipper leaves it out.
  EXPECT_EQ(v2d[0].uq, 0);
  auto vxy = Polygon({{-10, 10}, {20, 10}, {20, 30}});
  ASSERT_EQ(ClipPolygonXY(3, vxy.data()), 4);
  EXPECT_EQ(vxy[0].x, 0);
  EXPECT_EQ(vxy[0].shade, 0);
}

TEST(Clip, ManyCorneredPolygonsStayInsideTheWorkArrays) {
  // A twenty-point star around the window: every spike crosses an edge, which would
  // more than double the corners. What comes out fits and lies in the rectangle.
  SetClip(0, 0, 99, 79);
  std::vector<XY> star;
  for (int i = 0; i < kClipWorkVertices; ++i) {
    const double a = i * 2 * M_PI / kClipWorkVertices;
    // Odd points lie 200 from the centre (50, 40), far outside the window, and even points 45 from
    // it.
    const double r = i % 2 ? 200 : 45;
    star.push_back(
        {static_cast<float>(50 + r * std::cos(a)), static_cast<float>(40 + r * std::sin(a))});
  }
  auto v = Polygon(star);
  const int n = ClipPolygonXY(kClipWorkVertices, v.data());
  ASSERT_LE(n, kClipWorkVertices);
  for (int i = 0; i < n; ++i) {
    // Compared without a tolerance: a cut corner may not land outside the rectangle even by a
    // rounding error.
    EXPECT_GE(v[i].x, 0);
    EXPECT_LE(v[i].x, 99);
    EXPECT_GE(v[i].y, 0);
    EXPECT_LE(v[i].y, 79);
  }
  auto big = Polygon(star);
  // One corner more than the work arrays hold is refused with 0, the same result as for a polygon
  // entirely outside.
  EXPECT_EQ(ClipPolygonScreen(kClipWorkVertices + 1, big.data()), 0);
}

// A square in view space 10 units either side, its near edge behind the near plane
// (10 units) and its far edge 20 units away. Focal 381, centre (320, 240).
NearVertex Corner(float x, float z, float u, float v) {
  // View coordinates are scaled by 16384, and screen_x is the perspective projection: x = -10 at z
  // = 5 gives 320 - 762 = -442. z must not be zero. Shade grows linearly with depth, so a cut at z
  // = 10 must give 1000.
  NearVertex n;
  n.view_x = x * 16384;
  n.view_y = 0;
  n.view_z = z * 16384;
  n.screen_x = 320 + 381 * x / z;
  n.screen_y = 240;
  n.u = u;
  n.v = v;
  n.shade = z * 100;
  return n;
}

TEST(Clip, NearPlaneClipperMovesCornersOntoThePlane) {
  SetupViewport(0, 0, 640, 480, 10, kFarDepth, 80, 640, nullptr);
  const NearVertex square[] = {Corner(-10, 5, 0, 0), Corner(10, 5, 2560, 0),
                               Corner(10, 20, 2560, 3840), Corner(-10, 20, 0, 3840)};
  FloatVertex out[kClipWorkVertices];
  ASSERT_EQ(ClipNearPlane(4, square, out), 4);
  // q is inversely proportional to depth: 52428.8 at 10 units, and half that, 26214.4, at 20.
  const float q_near = 8589934592.0f / (10 * 16384);
  const float q_far = 8589934592.0f / (20 * 16384);
  struct Want {
    float x, q, u, v, shade;
  };
  // The exit from the near edge (first corner toward the last), the entry into the far
  // corner, then the two far corners as they were.
  const Want want[] = {{320 - 381, q_near, 0, 1280, 1000},
                       {320 + 381, q_near, 2560, 1280, 1000},
                       {320 + 381 * 10 / 20.0f, q_far, 2560, 3840, 2000},
                       {320 - 381 * 10 / 20.0f, q_far, 0, 3840, 2000}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(out[i].x, want[i].x, 1e-2) << i;
    EXPECT_NEAR(out[i].y, 240, 1e-2) << i;
    EXPECT_NEAR(out[i].q, want[i].q, want[i].q * 1e-5) << i;
    // uq and vq hold the texel coordinates multiplied by q, so dividing by q gives them back.
    EXPECT_NEAR(out[i].uq / out[i].q, want[i].u, 1e-2) << i;
    EXPECT_NEAR(out[i].vq / out[i].q, want[i].v, 1e-2) << i;
    EXPECT_NEAR(out[i].shade, want[i].shade, 1e-2) << i;
  }

  const NearVertex behind[] = {Corner(-10, 5, 0, 0), Corner(10, 5, 0, 0), Corner(0, 9, 0, 0)};
  EXPECT_EQ(ClipNearPlane(3, behind, out), 0);
  // Two corners stay, and each of the two edges to the hidden corner adds a cut, which makes four.
  const NearVertex one_behind[] = {Corner(-10, 20, 0, 0), Corner(10, 20, 0, 0), Corner(0, 5, 0, 0)};
  EXPECT_EQ(ClipNearPlane(3, one_behind, out), 4);
  const NearVertex in_front[] = {Corner(-10, 20, 0, 0), Corner(10, 20, 0, 0), Corner(0, 10, 0, 0)};
  EXPECT_EQ(ClipNearPlane(3, in_front, out), 3);  // a corner on the plane is not behind it
}

TEST(Clip, FrontFacesRunClockwiseOnTheScreen) {
  const auto at = [](int x, int y, int z) {
    ScreenVertex v;
    v.view_x = x << 14;
    v.view_y = y << 14;
    v.view_z = z << 14;
    return v;
  };
  // With y growing downward these are upper left, upper right and bottom, which is clockwise.
  // Starting from another corner keeps the direction, swapping two corners reverses it, and a
  // triangle without area is not a front face.
  const ScreenVertex a = at(-1, -1, 10), b = at(1, -1, 10), c = at(0, 1, 10);
  EXPECT_EQ(IsFrontFace3D(a, b, c), 1);
  EXPECT_EQ(IsFrontFace3D(b, c, a), 1);
  EXPECT_EQ(IsFrontFace3D(a, c, b), 0);
  EXPECT_EQ(IsFrontFace3D(a, a, a), 0);
}

}  // namespace
