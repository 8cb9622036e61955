/*
 * Tests how mesh and room vertices become screen positions, clip flags and shades, and how the
 * window and field of view set the projection. Most tests set an identity view, build a vertex
 * list by hand, pass it to TransformMeshVertices or TransformRoomVertices and read the rows left
 * in ScreenVertexBuffer. Viewport, matrix and the water switches are globals, so the view has to
 * be set before a transform, and the water tests switch their effect off at the end.
 */
#include "render/view.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"

namespace {

// A 640 x 480 window with the identity view at the origin: view = 16384 x point.
// A dry view: no wobble or shimmer from an earlier test's water.
void SetupIdentityView(int width = 640, int height = 480) {
  WobbleOn = ShimmerOn = 0;
  WavePhase = 0;
  SetupViewport(0, 0, width, height, 10, kFarDepth, 80, width, nullptr);
  SetUnitMatrix();
  CurrentMatrix().tx = CurrentMatrix().ty = CurrentMatrix().tz = 0;
}

// A mesh list is one leading word, the count, then three words a point. Its end is where
// TransformMeshVertices must stop reading.
std::vector<int16_t> MeshList(const std::vector<std::vector<int16_t>>& points) {
  std::vector<int16_t> list{0, static_cast<int16_t>(points.size())};
  for (const auto& p : points) list.insert(list.end(), p.begin(), p.end());
  return list;
}

// A room list has no leading word, and its points carry a fourth word, the stored shade.
std::vector<int16_t> RoomList(const std::vector<std::vector<int16_t>>& points) {
  std::vector<int16_t> list{static_cast<int16_t>(points.size())};
  for (const auto& p : points) list.insert(list.end(), p.begin(), p.end());
  return list;
}

// The focal length is half the width over the tangent of half the angle, cut to a whole number:
// 320 / tan 40 = 381. It is zeroed in between so that the second check can't pass on the first
// result.
TEST(View, FocalLengthFollowsTheWindowAndTheFieldOfView) {
  struct Case {
    int width, degrees, focal;
  };
  for (const Case c : {Case{640, 80, 381}, Case{320, 80, 190}}) {
    SetupViewport(0, 0, c.width, 200, 10, kFarDepth, c.degrees, c.width, nullptr);
    EXPECT_EQ(Viewport.focal, c.focal) << c.width;
    Viewport.focal = 0;
    SetFieldOfView(14560);  // the same 80 degrees as a full 16-bit angle
    EXPECT_EQ(Viewport.focal, c.focal) << c.width;
  }
}

// Half angles of 0, 90 or 135 degrees give no positive, finite focal length, so SetFieldOfView
// keeps the 381 it had. SetupViewport must still end with at least 1.
TEST(View, AFieldOfViewWithoutAFocalLengthKeepsTheProjectionUsable) {
  SetupIdentityView();
  for (const int32_t angle : {0, 1, 0x8000, 0xC000}) {
    SetFieldOfView(angle);
    EXPECT_EQ(Viewport.focal, 381) << angle;
  }
  for (const int degrees : {0, 200, 360}) {
    SetupViewport(0, 0, 640, 480, 10, kFarDepth, degrees, 640, nullptr);
    EXPECT_GE(Viewport.focal, 1) << degrees;
  }
  // A very narrow view: the focal length outgrows the near distance and the divisor
  // would be 0 without its floor.
  SetupIdentityView();
  // About 0.18 degrees gives a focal length of roughly 208,600, more than the view depth 10 x
  // 16384 = 163,840, so the whole-number divisor comes out as 0.
  SetFieldOfView(32);
  const auto list = MeshList({{0, 0, 10}, {3, 2, 10}});
  ASSERT_NE(TransformMeshVertices(list.data()), nullptr);
  EXPECT_EQ(ScreenVertexBuffer[1].screen_x, kScreenLimit);
}

// Division cuts toward zero, so the edges are not symmetrical in world units: 840 gives 320.04,
// cut to 320, which is column 640 and outside, while -841 gives -320.4, cut to -320, which is
// column 0 and still inside.
TEST(View, ProjectionAndClipFlagsOnATableOfPoints) {
  struct Case {
    int16_t x, y, z;
    int16_t clip;
    int32_t sx, sy;
  };
  // At z = 1000 the divisor is 16384000 / 381 = 43002; at z = 10 it is 430.
  const std::vector<Case> cases = {
      {0, 0, 10, 0, 320, 240},      // exactly at the near distance
      {0, 0, 9, kClipNear, 0, 0},   // one unit nearer
      {838, 0, 1000, 0, 639, 240},  // on the right edge
      {840, 0, 1000, kClipRight, 640, 240},
      {-841, 0, 1000, 0, 0, 240},  // on the left edge
      {-845, 0, 1000, kClipLeft, -1, 240},
      {0, 628, 1000, 0, 320, 479},
      {0, 631, 1000, kClipBottom, 320, 480},
      {0, -635, 1000, kClipTop, 320, -1},
      {845, -635, 1000, kClipRight | kClipTop, 641, -1},
      {30000, 0, 10, kClipRight, kScreenLimit, 240},
      {-30000, -30000, 10, kClipLeft | kClipTop, -kScreenLimit, -kScreenLimit},
  };
  SetupIdentityView();
  for (const auto& c : cases) {
    const auto list = MeshList({{c.x, c.y, c.z}});
    TransformMeshVertices(list.data());
    const ScreenVertex& v = ScreenVertexBuffer[0];
    EXPECT_EQ(v.clip, c.clip) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(v.view_z, c.z * 16384);
    // Positions are not compared for vertices nearer than the near distance; the zeros in that row
    // only fill the columns.
    if (c.clip == kClipNear) continue;
    EXPECT_EQ(v.screen_x, c.sx) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(v.screen_y, c.sy) << c.x << "," << c.y << "," << c.z;
  }
}

// The expected values are worked out in 64 bits from a copy of the matrix, with focal length 190
// and centre (160, 100). This reference has no near test, so points added here must stay beyond
// the near distance.
TEST(View, RotatedViewMatchesAReferenceProjection) {
  SetupIdentityView(320, 200);
  MatRotY(0x1234);
  MatRotX(-0x0800);
  CurrentMatrix().tx = 200 << 14;
  CurrentMatrix().ty = -50 << 14;
  CurrentMatrix().tz = 3000 << 14;
  const Matrix m = CurrentMatrix();
  const std::vector<std::vector<int16_t>> points = {
      {0, 0, 0}, {1000, -200, 500}, {-3000, 400, -2500}, {120, 900, 4000}, {-800, -800, 1200}};
  for (const auto& p : points) {
    const auto mesh = MeshList({p});
    TransformMeshVertices(mesh.data());
    const ScreenVertex& v = ScreenVertexBuffer[0];
    const int64_t vx = int64_t{m.m00} * p[0] + int64_t{m.m01} * p[1] + int64_t{m.m02} * p[2] + m.tx;
    const int64_t vy = int64_t{m.m10} * p[0] + int64_t{m.m11} * p[1] + int64_t{m.m12} * p[2] + m.ty;
    const int64_t vz = int64_t{m.m20} * p[0] + int64_t{m.m21} * p[1] + int64_t{m.m22} * p[2] + m.tz;
    ASSERT_EQ(v.view_x, vx);
    ASSERT_EQ(v.view_y, vy);
    ASSERT_EQ(v.view_z, vz);
    const int64_t d = vz / 190;
    const int64_t sx = 160 + vx / d;
    const int64_t sy = 100 + vy / d;
    const int16_t clip = static_cast<int16_t>((sx < 0     ? kClipLeft
                                               : sx > 319 ? kClipRight
                                                          : 0) |
                                              (sy < 0     ? kClipTop
                                               : sy > 199 ? kClipBottom
                                                          : 0));
    EXPECT_EQ(v.screen_x, sx);
    EXPECT_EQ(v.screen_y, sy);
    EXPECT_EQ(v.clip, clip);
  }
}

// A mesh is dropped only if all its vertices share a clip flag. Left and right, or near and right,
// have none in common, as the mesh may still cross the view. An empty mesh is dropped too.
TEST(View, MeshesOutsideOneEdgeAreRejected) {
  struct Case {
    const char* name;
    std::vector<std::vector<int16_t>> points;
    bool drawn;
  };
  const std::vector<Case> cases = {
      {"all right", {{2000, 0, 1000}, {3000, 10, 1000}, {2500, -10, 900}}, false},
      {"all near", {{0, 0, 5}, {10, 0, 9}, {0, 10, 1}}, false},
      {"all above", {{0, -2000, 1000}, {100, -3000, 1000}}, false},
      {"one inside", {{2000, 0, 1000}, {0, 0, 1000}, {2500, 0, 1000}}, true},
      {"left and right", {{-2000, 0, 1000}, {2000, 0, 1000}}, true},
      {"near and right", {{0, 0, 5}, {2000, 0, 1000}}, true},
      {"none", {}, false},
  };
  SetupIdentityView();
  for (const auto& c : cases) {
    const auto list = MeshList(c.points);
    const int16_t* end = TransformMeshVertices(list.data());
    if (c.drawn) {
      EXPECT_EQ(end, list.data() + list.size()) << c.name;
    } else {
      EXPECT_EQ(end, nullptr) << c.name;
    }
  }
}

// Both transforms leave the count at 0 when there is one vertex too many, but the mesh returns
// null while the room still returns the end of its vertices. Taking one point away then fills the
// buffer exactly.
TEST(View, MoreVerticesThanTheBufferDrawNothing) {
  SetupIdentityView();
  std::vector<std::vector<int16_t>> points(kScreenVertexRows + 1, {0, 0, 1000});
  const auto mesh = MeshList(points);
  EXPECT_EQ(TransformMeshVertices(mesh.data()), nullptr);
  EXPECT_EQ(ScreenVertexCount, 0);
  for (auto& p : points) p.push_back(4096);
  const auto room = RoomList(points);
  EXPECT_EQ(TransformRoomVertices(room.data()), room.data() + room.size());
  EXPECT_EQ(ScreenVertexCount, 0);
  points.pop_back();
  const auto full = RoomList(points);
  EXPECT_EQ(TransformRoomVertices(full.data()), full.data() + full.size());
  EXPECT_EQ(ScreenVertexCount, kScreenVertexRows);
}

// Beyond z = 12288 each unit of depth adds 1 to the stored shade, capped at 8191. Past 20480 the
// far flag is set and the shade is 8191 whatever was stored: -4000 + 8193 would otherwise give
// 4193. Nearer than the near distance the stored shade stays.
TEST(View, RoomVerticesAreShadedWithDistance) {
  struct Case {
    int16_t depth_step;  // the vertex lies at z = 12288 + this
    int16_t stored;
    int16_t shade;
    int16_t clip;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, 0},
      {1, 0, 1, 0},
      {1, 300, 301, 0},
      {20480 - 12288, 0, 8191, 0},
      {20480 - 12288 + 1, 0, 8191, kClipFar},
      {20480 - 12288 + 1, -4000, 8191, kClipFar},
      {4000, 5000, 8191, 0},
      {static_cast<int16_t>(5 - 12288), 777, 777, kClipNear},
  };
  SetupIdentityView();
  for (const auto& c : cases) {
    const auto room = RoomList({{0, 0, static_cast<int16_t>(12288 + c.depth_step), c.stored}});
    TransformRoomVertices(room.data());
    EXPECT_EQ(ScreenVertexBuffer[0].shade, c.shade) << c.depth_step << " " << c.stored;
    EXPECT_EQ(ScreenVertexBuffer[0].clip, c.clip) << c.depth_step << " " << c.stored;
  }
}

TEST(View, WaterWobbleMovesRoomVerticesBeforeTheClipTest) {
  BuildWobbleTables();
  SetupIdentityView();
  WobbleOn = 1;
  for (int phase = 0; phase < 32; phase += 5) {
    WavePhase = phase;
    // On the right edge without the wobble.
    const auto room = RoomList({{838, 0, 1000, 4096}});
    TransformRoomVertices(room.data());
    // The order matters: x moves first, by the entry for the unmoved y, and y then moves by the
    // entry for the new x. The clip flag follows the moved position.
    const int32_t sx = 639 + WobbleTable[(240 + phase) & 31];
    const int32_t sy = 240 + WobbleTable[(sx + phase) & 31];
    EXPECT_EQ(ScreenVertexBuffer[0].screen_x, sx) << phase;
    EXPECT_EQ(ScreenVertexBuffer[0].screen_y, sy) << phase;
    EXPECT_EQ(ScreenVertexBuffer[0].clip, sx > 639 ? kClipRight : 0) << phase;
  }
  WobbleOn = 0;
  WavePhase = 0;
}

// The offset plus the phase, modulo 32, picks the shimmer entry: 21 + 3 = 24, and 37 + 3 = 40
// wraps to 8. Capping the first vertex before the shimmer would give 8191 - 768 = 7423 instead of
// 7944.
TEST(View, ShimmerCountsTheVerticesDownAndClampsOnce) {
  BuildWobbleTables();
  SetupIdentityView();
  ShimmerOn = 1;
  WavePhase = 3;
  // Table entry 24 is -768 and entry 8 is +768; vertex i of 3 reads offset entry 3 - i.
  ShimmerOffsetTable[3] = 24 - 3;
  ShimmerOffsetTable[2] = 8 - 3 + 32;  // only the low 5 bits matter
  ShimmerOffsetTable[1] = 24 - 3;
  ASSERT_EQ(ShimmerTable[24], -768);
  ASSERT_EQ(ShimmerTable[8], 768);
  const auto room = RoomList({
      {0, 0, 20000, 1000},  // 1000 + 7712 is not capped before the shimmer: 7944
      {0, 0, 1000, 8000},   // 8768 clamps to 8191
      {0, 0, 5, 100},       // nearer than the near plane, shimmered all the same: 0
  });
  TransformRoomVertices(room.data());
  EXPECT_EQ(ScreenVertexBuffer[0].shade, 7944);
  EXPECT_EQ(ScreenVertexBuffer[1].shade, 8191);
  EXPECT_EQ(ScreenVertexBuffer[2].shade, 0);
  ShimmerOn = 0;
  WavePhase = 0;
}

// Sizes and margins are cut to whole numbers: at 0.44 the width is 281 from 281.6 and the left
// margin (640 - 281) / 2 = 179. The pitch stays 640 at every scale, because the window's rows lie
// inside the full back buffer.
TEST(View, GameWindowIsCentredAtItsScale) {
  struct Case {
    double scale;
    int16_t x, y, w, h;
  };
  std::vector<uint8_t> back(640 * 480);
  ScreenRecord.width = 640;
  ScreenRecord.height = 480;
  ScreenRecord.back_buffer = back.data();
  for (const Case c :
       {Case{1.0, 0, 0, 640, 480}, Case{0.5, 160, 120, 320, 240}, Case{0.44, 179, 134, 281, 211}}) {
    WindowScale = c.scale;
    SetupGameWindow();
    EXPECT_EQ(ScreenRecord.window_left, c.x);
    EXPECT_EQ(ScreenRecord.window_top, c.y);
    EXPECT_EQ(ScreenRecord.window_width, c.w);
    EXPECT_EQ(ScreenRecord.window_height, c.h);
    EXPECT_EQ(Viewport.origin, back.data() + c.y * 640 + c.x);
    EXPECT_EQ(Viewport.pitch, 640);
    EXPECT_EQ(Viewport.near_z, 10 << 14);
    EXPECT_EQ(ViewportFarZ, 20480 << 14);
    EXPECT_EQ(Viewport.clip_right, c.w - 1);
    EXPECT_EQ(Viewport.clip_bottom, c.h - 1);
  }
  // The last window set was 281 x 211, so this size shows that the picture buffer covers the whole
  // screen and not the window.
  ASSERT_NE(PictureBuffer, nullptr);
  EXPECT_EQ(PictureBufferSize, 640 * 480);
}

}  // namespace
