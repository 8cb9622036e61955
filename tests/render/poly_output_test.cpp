/*
 * Checks that faces, sprites, shadows and lines become the right entries in the sort list, or go
 * to the board layer's functions when BoardActive is set. The fixture gives each test a fresh
 * window, an identity view and an empty list. Face, shadow and room sprite tests first call
 * Project, which fills ScreenVertexBuffer, and then pass vertex indices or the buffer itself to
 * the routine under test. The result is read back from SortListCount, the SortList keys and the
 * words in PrimitiveBuffer. These are globals, so the loops over cases call ResetSortList before
 * each case.
 */
#include "render/poly_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/display_layer.h"
#include "render/fixed_math.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "tests/render/raster_fixture.h"
#include "world/level_data.h"

using namespace rendertest;

namespace {

// A point in world units, which under the identity view is also its place relative to the eye.
// Positive y is down the screen, so a corner with y -5 lies above the centre.
struct P3 {
  int16_t x, y, z;
};

// A 64 x 48 window with the identity view and camera at the origin, an empty sort list
// and two object textures over the coded page (0 opaque, 1 transparent).
class PolyOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUnitMatrix();
    CurrentMatrix().tx = CurrentMatrix().ty = CurrentMatrix().tz = 0;
    ViewMatrixCopy = CurrentMatrix();
    ResetSortList();
    // Texture coordinates are in 8.8, so 16 << 8 (4096) is 16 texels and both textures cover a 16
    // x 16 patch.
    for (int i = 0; i < 2; ++i) {
      ObjectTextureTable[i] = ObjectTexture{
          static_cast<uint16_t>(i), 0, {{0, 0}, {16 << 8, 0}, {16 << 8, 16 << 8}, {0, 16 << 8}}};
    }
    // With two textures loaded, index 2 is the first out of range, which the "texture not loaded"
    // case relies on.
    ObjectTextureCount = 2;
    // Depths carry 14 fraction bits. The limit is exclusive: a room face at depth 6143 is drawn
    // with perspective and one at 6144 is affine.
    PerspectiveDistance = 6144 << 14;
    BoardActive = 0;
    SetFloatClipToWindow();
  }

  // BoardActive is a global that outlives the fixture. Left at 1, it would send the output of
  // later tests to the board functions instead of the sort list.
  void TearDown() override { BoardActive = 0; }

  // The clip limits are the last pixel inside the window, not its size: 63 and 47 here. Viewport
  // must already be set up, which the construction of target_ does before SetUp runs.
  static void SetFloatClipToWindow() {
    Viewport.fclip_left = Viewport.fclip_top = 0;
    Viewport.fclip_right = static_cast<float>(Viewport.width - 1);
    Viewport.fclip_bottom = static_cast<float>(Viewport.height - 1);
  }

  // Projects the points as a mesh; each row's shade is 1000 + its index.
  static void Project(const std::vector<P3>& points) {
    // The mesh list is a zero word, the point count and then three words a point.
    std::vector<int16_t> list{0, static_cast<int16_t>(points.size())};
    for (const auto& p : points) list.insert(list.end(), {p.x, p.y, p.z});
    TransformMeshVertices(list.data());
    // A face naming an index at or beyond this count is dropped, as the "vertex not transformed"
    // case shows with index 4 of 4 points.
    ScreenVertexCount = static_cast<int>(points.size());
    // Written after the transform, so that nothing it stores there replaces them. The distinct
    // values tell which corner a shade word came from.
    for (size_t i = 0; i < points.size(); ++i) {
      ScreenVertexBuffer[i].shade = static_cast<int16_t>(1000 + i);
    }
  }

  // The offset counts 16-bit words. In a polygon, word 0 is the kind, word 1 the page, colour or
  // darkening value, word 2 the corner count, and the corners start at word 3.
  static const int16_t* Primitive(int i) { return PrimitiveBuffer + SortList[i].offset; }

  Target target_{64, 48};
};

// A square 10 units across, facing the camera at depth z (clockwise on the screen).
std::vector<P3> Square(int16_t z) {
  return {{-5, -5, z}, {5, -5, z}, {5, 5, z}, {-5, 5, z}};
}

using FaceRoutine = const int16_t* (*)(const int16_t*, int);

TEST_F(PolyOutput, TexturedFaceRoutinesCullClipAndChooseTheirKind) {
  struct Case {
    const char* name;
    FaceRoutine routine;
    std::vector<P3> points;
    std::vector<int16_t> face;  // corner indices and texture
    int kind;                   // -1: nothing written
  };
  // The first corner is at depth 3, nearer than the near distance of 10 that the window is set up
  // with. Room and clipped mesh routines cut such a face at the near plane; the plain mesh routine
  // drops it whole.
  const std::vector<P3> one_behind = {{-5, -5, 3}, {5, -5, 20}, {5, 5, 20}, {-5, 5, 20}};
  // At depth 20 an x of 1000 projects far beyond column 63, so all four corners lie past the same
  // edge and nothing of the face is left to draw.
  const std::vector<P3> right = {{1000, -5, 20}, {1010, -5, 20}, {1010, 5, 20}, {1000, 5, 20}};
  // The kind depends on both routine and texture: room and clipped routines use perspective at
  // depth 100, while the plain mesh ones are affine at the same depth. Listing the corners as 3,
  // 2, 1, 0 reverses the winding and makes the square a back face.
  const std::vector<Case> cases = {
      {"room quad", DrawRoomTexturedQuads, Square(100), {0, 1, 2, 3, 0}, kPrimPerspective},
      {"room quad, transparent",
       DrawRoomTexturedQuads,
       Square(100),
       {0, 1, 2, 3, 1},
       kPrimPerspectiveTransparent},
      {"clipped mesh quad",
       DrawClippedTexturedQuads,
       Square(100),
       {0, 1, 2, 3, 0},
       kPrimPerspective},
      {"plain mesh quad", DrawTexturedQuads, Square(100), {0, 1, 2, 3, 1}, kPrimAffineTransparent},
      {"back face", DrawRoomTexturedQuads, Square(100), {3, 2, 1, 0, 0}, -1},
      {"all right of the window", DrawRoomTexturedQuads, right, {0, 1, 2, 3, 0}, -1},
      {"behind the near plane, room",
       DrawRoomTexturedQuads,
       one_behind,
       {0, 1, 2, 3, 0},
       kPrimPerspective},
      {"behind the near plane, clipped mesh",
       DrawClippedTexturedQuads,
       one_behind,
       {0, 1, 2, 3, 0},
       kPrimPerspective},
      {"behind the near plane, plain mesh", DrawTexturedQuads, one_behind, {0, 1, 2, 3, 0}, -1},
      {"room triangle", DrawRoomTexturedTriangles, Square(100), {0, 1, 2, 0}, kPrimPerspective},
      {"plain triangle", DrawTexturedTriangles, Square(100), {0, 1, 2, 0}, kPrimAffine},
      {"clipped triangle",
       DrawClippedTexturedTriangles,
       Square(100),
       {0, 2, 3, 0},
       kPrimPerspective},
      {"room depth 6143", DrawRoomTexturedQuads, Square(6143), {0, 1, 2, 3, 0}, kPrimPerspective},
      {"room depth 6144", DrawRoomTexturedQuads, Square(6144), {0, 1, 2, 3, 0}, kPrimAffine},
      {"vertex not transformed", DrawRoomTexturedQuads, Square(100), {0, 1, 2, 4, 0}, -1},
      {"negative vertex", DrawRoomTexturedQuads, Square(100), {0, -1, 2, 3, 0}, -1},
      {"texture not loaded", DrawRoomTexturedQuads, Square(100), {0, 1, 2, 3, 2}, -1},
  };
  for (const auto& c : cases) {
    ResetSortList();
    Project(c.points);
    const int16_t* end = c.routine(c.face.data(), 1);
    // The returned address must lie past the face even when nothing was drawn, because a caller
    // finds the next block of the list from it.
    EXPECT_EQ(end, c.face.data() + c.face.size()) << c.name;
    if (c.kind < 0) {
      EXPECT_EQ(SortListCount, 0) << c.name;
      continue;
    }
    ASSERT_EQ(SortListCount, 1) << c.name;
    EXPECT_EQ(Primitive(0)[0], c.kind) << c.name;
    // Clipping can change the number of corners, so only the minimum for a polygon is checked.
    EXPECT_GE(Primitive(0)[2], 3) << c.name;
  }
}

TEST_F(PolyOutput, DetailLevelZeroDrawsEverythingAffine) {
  // Depth 20 would otherwise be well within perspective range; with a limit of 0 no depth is below
  // it. Transparency must survive the change of kind.
  PerspectiveDistance = 0;
  Project(Square(20));
  const std::vector<int16_t> face = {0, 1, 2, 3, 1};
  DrawRoomTexturedQuads(face.data(), 1);
  ASSERT_EQ(SortListCount, 1);
  EXPECT_EQ(Primitive(0)[0], kPrimAffineTransparent);
}

TEST_F(PolyOutput, DepthKeysAreTheFarthestOrTheAverageCorner) {
  struct Case {
    FaceRoutine routine;
    std::vector<int16_t> face;
    int32_t key;
  };
  // The corner depths are 100, 100, 201 and 200, so farthest and average differ. A room quad gets
  // 201 << 14, and a plain quad gets (601 << 14) / 4 = 2461696, which is depth 150.25: shifting
  // before dividing keeps the fraction.
  const std::vector<P3> slope = {{-5, -5, 100}, {5, -5, 100}, {5, 5, 201}, {-5, 5, 200}};
  const std::vector<Case> cases = {
      {DrawRoomTexturedQuads, {0, 1, 2, 3, 0}, 201 << 14},
      {DrawRoomTexturedTriangles, {0, 1, 3, 0}, 200 << 14},
      {DrawTexturedQuads, {0, 1, 2, 3, 0}, ((100 + 100 + 201 + 200) << 14) / 4},
      {DrawClippedTexturedTriangles, {0, 1, 2, 0}, ((100 + 100 + 201) << 14) / 3},
      {DrawColouredQuads, {0, 1, 2, 3, 7}, ((100 + 100 + 201 + 200) << 14) / 4},
      {DrawColouredTriangles, {0, 1, 2, 7}, ((100 + 100 + 201) << 14) / 3},
  };
  for (const auto& c : cases) {
    ResetSortList();
    Project(slope);
    c.routine(c.face.data(), 1);
    ASSERT_EQ(SortListCount, 1);
    EXPECT_EQ(SortList[0].key, c.key);
  }
}

TEST_F(PolyOutput, AffinePrimitivesCarryTheCornersAsProjected) {
  // At depth 1024 q is a power of two, so u and v come back from u x q exactly.
  Project(Square(1024));
  const std::vector<int16_t> face = {0, 1, 2, 3, 0};
  DrawTexturedQuads(face.data(), 1);
  ASSERT_EQ(SortListCount, 1);
  const int16_t* p = Primitive(0);
  EXPECT_EQ(p[0], kPrimAffine);
  EXPECT_EQ(p[1], 0);  // page
  ASSERT_EQ(p[2], 4);
  for (int k = 0; k < 4; ++k) {
    const int16_t* w = p + 3 + kAffineVertexWords * k;
    EXPECT_EQ(w[0], ScreenVertexBuffer[k].screen_x) << k;
    EXPECT_EQ(w[1], ScreenVertexBuffer[k].screen_y) << k;
    EXPECT_EQ(w[2], 1000 + k) << k;
    // The words are signed, so the cast reads the 8.8 coordinate back as the unsigned value it was
    // stored from.
    EXPECT_EQ(static_cast<uint16_t>(w[3]), ObjectTextureTable[0].corner[k].u) << k;
    EXPECT_EQ(static_cast<uint16_t>(w[4]), ObjectTextureTable[0].corner[k].v) << k;
  }
}

TEST_F(PolyOutput, FacesAcrossTheWindowEdgeAreClippedIntoIt) {
  // Far to the left and below: the face reaches past two edges.
  const std::vector<P3> points = {{-30, 0, 40}, {5, 0, 40}, {5, 30, 40}, {-30, 30, 40}};
  // The last word of the face is texture 0 for the textured routines and colour 0 for the coloured
  // one, so one list serves all three.
  for (const FaceRoutine routine : {DrawRoomTexturedQuads, DrawTexturedQuads, DrawColouredQuads}) {
    ResetSortList();
    Project(points);
    const std::vector<int16_t> face = {0, 1, 2, 3, 0};
    routine(face.data(), 1);
    ASSERT_EQ(SortListCount, 1);
    const int16_t* p = Primitive(0);
    // Corners differ in size by kind: a Gouraud corner is x, y and shade, and the textured kinds
    // add their texture words. A wrong stride would read shades or texture words as positions.
    const int words = p[0] == kPrimGouraud       ? 3
                      : p[0] >= kPrimPerspective ? kPerspectiveVertexWords
                                                 : kAffineVertexWords;
    for (int k = 0; k < p[2]; ++k) {
      const int16_t* w = p + 3 + words * k;
      EXPECT_GE(w[0], 0);
      EXPECT_LE(w[0], 63);
      EXPECT_GE(w[1], 0);
      EXPECT_LE(w[1], 47);
    }
  }
}

TEST_F(PolyOutput, ColouredFacesAreGouraudAndDroppedAtTheNearPlane) {
  Project({{-5, -5, 100}, {5, -5, 100}, {5, 5, 100}, {-5, 5, 3}});
  // A triangle in colour 0x123 followed by a quad in colour 9. Only the quad uses corner 3, at
  // depth 3, so it is dropped while the triangle is kept; both calls still step past their own
  // words.
  const std::vector<int16_t> faces = {0, 1, 2, 0x123, 0, 1, 2, 3, 9};
  EXPECT_EQ(DrawColouredTriangles(faces.data(), 1), faces.data() + 4);
  EXPECT_EQ(DrawColouredQuads(faces.data() + 4, 1), faces.data() + faces.size());
  ASSERT_EQ(SortListCount, 1);
  const int16_t* p = Primitive(0);
  EXPECT_EQ(p[0], kPrimGouraud);
  EXPECT_EQ(p[1], 0x123);
  ASSERT_EQ(p[2], 3);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(p[3 + 3 * k], ScreenVertexBuffer[k].screen_x);
    EXPECT_EQ(p[4 + 3 * k], ScreenVertexBuffer[k].screen_y);
    EXPECT_EQ(p[5 + 3 * k], 1000 + k);
  }
}

TEST_F(PolyOutput, WorldSpritesAreShadedWithDistanceAndCutAtTheFarDistance) {
  struct Case {
    int32_t x, z, shade;
    int drawn_shade;  // -1: not drawn
  };
  // Beyond 12288 each unit of depth adds one to the shade: 12289 turns 300 into 301, and 20479
  // turns 0 into 8191, the last one drawn. The sideways case at depth 20000 would have shade 7712,
  // so it is its x that rejects it.
  const std::vector<Case> cases = {
      {0, 20480, 0, -1},                            // 8192 is past the last shade
      {0, 20479, 0, 8191},   {0, 12288, 300, 300},  // distance shading starts beyond 12288
      {0, 12289, 300, 301},  {0, 20481, 0, -1},     // beyond the far distance
      {20481, 20000, 0, -1},                        // too far to the side for the first test
      {0, 9, 4096, -1},                             // nearer than the near plane
  };
  for (const auto& c : cases) {
    ResetSortList();
    DrawWorldSprite(c.x, 0, c.z, 0, c.shade);
    if (c.drawn_shade < 0) {
      EXPECT_EQ(SortListCount, 0) << c.x << "," << c.z;
      continue;
    }
    ASSERT_EQ(SortListCount, 1) << c.z;
    EXPECT_EQ(Primitive(0)[0], kPrimSprite);
    EXPECT_EQ(Primitive(0)[6], c.drawn_shade) << c.z;
    EXPECT_EQ(SortList[0].key, c.z << 14);
  }
}

TEST_F(PolyOutput, SpriteRectanglesFollowTheirExtents) {
  // Sprite 0 reaches 8 units either side of its centre.
  const int32_t p = (1000 << 14) / Viewport.focal;
  // The 14-bit shifts cancel, leaving about 8 x focal / 1000 pixels. The expected value repeats
  // the integer divisions in the same order so that it truncates alike.
  const int16_t half = static_cast<int16_t>((8 << 14) / p);
  DrawWorldSprite(0, 0, 1000, 0, 4096);
  // With the identity matrix and no translation this must give the same rectangle as the world
  // sprite.
  DrawMatrixSprite(0, 0, 1000, 0, 4096);
  // The scale is 16.16, so 0x10000 is full size: extents of -8 and 8 about (10, 20) give 2, 12,
  // 18, 28.
  DrawScreenSpriteAt(10, 20, 0x10000, 0, 4096);
  DrawScreenSpriteAt(10, 20, 0x8000, 1, 4096);  // 8 x 4 texels at half scale
  ASSERT_EQ(SortListCount, 4);
  const std::vector<std::vector<int16_t>> rects = {
      {static_cast<int16_t>(32 - half), static_cast<int16_t>(24 - half),
       static_cast<int16_t>(32 + half), static_cast<int16_t>(24 + half)},
      {static_cast<int16_t>(32 - half), static_cast<int16_t>(24 - half),
       static_cast<int16_t>(32 + half), static_cast<int16_t>(24 + half)},
      {2, 12, 18, 28},
      {8, 19, 12, 21},
  };
  for (int i = 0; i < 4; ++i) {
    const int16_t* w = Primitive(i);
    EXPECT_EQ(std::vector<int16_t>(w + 1, w + 5), rects[i]) << i;
  }
  EXPECT_EQ(SortList[2].key, 0);
}

// A world sprite is placed by where it lies from the camera, on every axis: the same offset
// from any camera position gives the same rectangle.
TEST_F(PolyOutput, WorldSpritesArePlacedFromTheCamera) {
  // 40 right of the eye, 30 above it and 100 ahead; sprite 0 reaches 8 units each way.
  const int32_t p = (100 << 14) / Viewport.focal;
  // Turns an offset from the eye plus a sprite extent into a pixel. The two are added before the
  // division, since dividing them apart could truncate differently.
  const auto at = [p](int32_t centre, int32_t offset, int32_t extent) {
    return static_cast<int16_t>(centre + ((offset + extent) << 14) / p);
  };
  const std::vector<int16_t> rect = {at(32, 40, -8), at(24, -30, -8), at(32, 40, 8),
                                     at(24, -30, 8)};
  // Confirms that the whole rectangle is right of and above the window's centre, so a wrong sign
  // on either axis cannot give the same result.
  ASSERT_GT(rect[0], 32);
  ASSERT_LT(rect[3], 24);
  const struct {
    int32_t x, y, z;
  } cameras[] = {{0, 0, 0}, {500, -300, 700}, {-2000, 1200, -50}, {0, 15000, 0}};
  for (const auto& c : cameras) {
    ViewMatrixCopy.tx = c.x;
    ViewMatrixCopy.ty = c.y;
    ViewMatrixCopy.tz = c.z;
    ResetSortList();
    // Only the offset (40, -30, 100) may matter. An absolute coordinate used by mistake on one
    // axis would pass with the camera at the origin and fail at (500, -300, 700).
    DrawWorldSprite(c.x + 40, c.y - 30, c.z + 100, 0, 4096);
    ASSERT_EQ(SortListCount, 1) << c.x << "," << c.y << "," << c.z;
    const int16_t* w = Primitive(0);
    EXPECT_EQ(std::vector<int16_t>(w + 1, w + 5), rect) << c.x << "," << c.y << "," << c.z;
    EXPECT_EQ(SortList[0].key, 100 << 14);
  }
}

TEST_F(PolyOutput, RoomSpritesSitOnTheirVerticesInsideTheRoomRectangle) {
  Project({{0, 0, 1000}, {0, 0, 5}, {2000, 0, 100}});
  ScreenVertexBuffer[0].shade = 2222;
  // Pairs of vertex and sprite. Vertex 1 is at depth 5, too near, and vertex 2 is far to the
  // right, so only the first pair is drawn, with the shade of its vertex.
  const std::vector<int16_t> list = {0, 0, 1, 0, 2, 0, 0, 9};  // the last names no sprite
  EXPECT_EQ(DrawRoomSprites(list.data(), 4), list.data() + list.size());
  ASSERT_EQ(SortListCount, 1);
  EXPECT_EQ(Primitive(0)[6], 2222);
  EXPECT_EQ(SortList[0].key, 1000 << 14);
}

// An octagon lying flat, 15 units below the eye and `z` units ahead.
std::vector<P3> Octagon(int16_t x, int16_t z) {
  return {{static_cast<int16_t>(x - 10), 15, static_cast<int16_t>(z + 20)},
          {static_cast<int16_t>(x + 10), 15, static_cast<int16_t>(z + 20)},
          {static_cast<int16_t>(x + 20), 15, static_cast<int16_t>(z + 10)},
          {static_cast<int16_t>(x + 20), 15, static_cast<int16_t>(z - 10)},
          {static_cast<int16_t>(x + 10), 15, static_cast<int16_t>(z - 20)},
          {static_cast<int16_t>(x - 10), 15, static_cast<int16_t>(z - 20)},
          {static_cast<int16_t>(x - 20), 15, static_cast<int16_t>(z - 10)},
          {static_cast<int16_t>(x - 20), 15, static_cast<int16_t>(z + 10)}};
}

TEST_F(PolyOutput, ShadowsDarkenTheirOutlineWithinTheWindow) {
  struct Case {
    const char* name;
    std::vector<P3> points;
    int result;
  };
  // Reversing the order turns the clockwise outline round, so it counts as seen from its back and
  // is rejected.
  std::vector<P3> reversed = Octagon(0, 60);
  std::reverse(reversed.begin(), reversed.end());
  std::vector<P3> behind = Octagon(0, 60);
  behind[0].z = 2;
  const std::vector<Case> cases = {
      {"inside", Octagon(0, 60), 1},       {"across the left edge", Octagon(-40, 60), 1},
      {"upside down", reversed, 0},        {"behind the near plane", behind, 0},
      {"all left", Octagon(-3000, 60), 0},
  };
  for (const auto& c : cases) {
    ResetSortList();
    Project(c.points);
    EXPECT_EQ(DrawShadowPolygon(ScreenVertexBuffer, 24), c.result) << c.name;
    if (c.result == 0) {
      EXPECT_EQ(SortListCount, 0) << c.name;
      continue;
    }
    ASSERT_EQ(SortListCount, 1) << c.name;
    const int16_t* p = Primitive(0);
    EXPECT_EQ(p[0], kPrimDarken);
    EXPECT_EQ(p[1], 24);
    int32_t key = 0;
    for (int k = 0; k < 8; ++k) key += ScreenVertexBuffer[k].view_z / 8;
    // For the octagon at 60 the depths are 80, 80, 70, 50, 40, 40, 50 and 70, so the key is their
    // average, 60 << 14.
    EXPECT_EQ(SortList[0].key, key) << c.name;
    // Corner 6 is the leftmost at x - 20: -20 for the octagon at 0 and -60 for the one at -40, so
    // only the latter counts as clipped.
    const bool clipped = c.points[6].x < -25;
    if (!clipped) {
      ASSERT_EQ(p[2], 8) << c.name;
    }
    for (int k = 0; k < p[2]; ++k) {
      EXPECT_GE(p[3 + 2 * k], 0) << c.name;
      EXPECT_LE(p[3 + 2 * k], 63) << c.name;
      // Clipping adds and removes corners, so output corner k matches input corner k only for an
      // outline that was left whole.
      if (clipped) continue;
      EXPECT_EQ(p[3 + 2 * k], ScreenVertexBuffer[k].screen_x) << c.name;
      EXPECT_EQ(p[4 + 2 * k], ScreenVertexBuffer[k].screen_y) << c.name;
    }
    // The clipped outline has a corner exactly on the left edge.
    int16_t left = 63;
    for (int k = 0; k < p[2]; ++k) left = std::min(left, p[3 + 2 * k]);
    if (clipped) {
      EXPECT_EQ(left, 0) << c.name;
    }
  }
}

TEST_F(PolyOutput, LinesGoToTheListAtTheirDepth) {
  // The key is the depth as given, without a shift, and the colour keeps only its low byte: 0x1AB
  // is stored as 0xAB.
  InsertLine(1, 2, 30, 40, 77, 0x1AB);
  ASSERT_EQ(SortListCount, 1);
  EXPECT_EQ(SortList[0].key, 77);
  const int16_t* p = Primitive(0);
  EXPECT_EQ(std::vector<int16_t>(p, p + 6), (std::vector<int16_t>{kPrimLine, 1, 2, 30, 40, 0xAB}));
}

TEST_F(PolyOutput, AFullListDropsFurtherPrimitives) {
  for (int i = 0; i < kSortListSize; ++i) ASSERT_NE(AddPrimitive(1, 0), nullptr);
  // Taken once the list is full: a dropped primitive must use no buffer space as well as add no
  // entry.
  const int cursor = PrimitiveCursor;
  Project(Octagon(0, 60));
  const int16_t faces[5] = {0, 1, 2, 3, 0};
  DrawRoomTexturedQuads(faces, 1);
  DrawTexturedTriangles(faces, 1);
  DrawColouredQuads(faces, 1);
  // The result tells that the shadow is visible, not that it was stored, so it stays 1 with a full
  // list.
  EXPECT_EQ(DrawShadowPolygon(ScreenVertexBuffer, 24), 1);
  DrawScreenSpriteAt(10, 20, 0x10000, 0, 4096);
  InsertLine(1, 2, 3, 4, 5, 6);
  EXPECT_EQ(SortListCount, kSortListSize);
  EXPECT_EQ(PrimitiveCursor, cursor);
}

// What the board layer was handed.
struct BoardCall {
  std::string what;
  std::vector<int32_t> args;
};
// Global because the board functions are plain pointers, to which only lambdas without captures
// convert.
std::vector<BoardCall> board_calls;
// Its address is returned by the recorders, so a routine that returns it has passed on the board's
// result instead of its own position in the face list.
const int16_t board_end[1] = {0};

TEST_F(PolyOutput, WithTheBoardActiveEverythingGoesToTheBoard) {
  BoardActive = 1;
  BoardDrawTexturedQuads = [](const int16_t*, int count) {
    board_calls.push_back({"textured quads", {count}});
    return board_end;
  };
  BoardDrawTexturedTriangles = [](const int16_t*, int count) {
    board_calls.push_back({"textured triangles", {count}});
    return board_end;
  };
  BoardDrawColouredQuads = [](const int16_t*, int count) {
    board_calls.push_back({"coloured quads", {count}});
    return board_end;
  };
  BoardDrawColouredTriangles = [](const int16_t*, int count) {
    board_calls.push_back({"coloured triangles", {count}});
    return board_end;
  };
  BoardDrawSprite = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth,
                       int32_t sprite, int32_t shade) {
    board_calls.push_back({"sprite", {x0, y0, x1, y1, depth, sprite, shade}});
  };
  BoardDrawShadow = [](const ScreenVertex*, int32_t clipped) {
    board_calls.push_back({"shadow", {clipped}});
  };
  BoardDrawLine = [](int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth,
                     int32_t colour) {
    board_calls.push_back({"line", {x0, y0, x1, y1, depth, colour}});
  };
  // This octagon reaches past the left edge, so the shadow call is expected to carry 1 as its
  // clipped argument.
  Project(Octagon(-40, 60));
  const int16_t faces[5] = {0, 1, 2, 3, 0};
  // Each face call passes a different count, which ties a recorded call to the routine that made
  // it even where room and mesh quads share one board function.
  EXPECT_EQ(DrawRoomTexturedQuads(faces, 1), board_end);
  EXPECT_EQ(DrawClippedTexturedTriangles(faces, 2), board_end);
  EXPECT_EQ(DrawTexturedQuads(faces, 3), board_end);
  EXPECT_EQ(DrawColouredQuads(faces, 4), board_end);
  EXPECT_EQ(DrawColouredTriangles(faces, 5), board_end);
  EXPECT_EQ(DrawShadowPolygon(ScreenVertexBuffer, 24), 1);
  DrawScreenSpriteAt(10, 20, 0x10000, 0, 4096);
  DrawWorldSprite(0, 0, 1000, 0, 99);
  InsertLine(1, 2, 3, 4, 77, 5);
  EXPECT_EQ(SortListCount, 0);
  const int32_t p = (1000 << 14) / Viewport.focal;
  const int32_t half = (8 << 14) / p;
  // The calls must arrive in this order. The screen sprite and the line reach the board at depth
  // 200, although InsertLine was given 77; the world sprite keeps its own depth, 1000 << 14.
  const std::vector<std::pair<std::string, std::vector<int32_t>>> want = {
      {"textured quads", {1}},
      {"textured triangles", {2}},
      {"textured quads", {3}},
      {"coloured quads", {4}},
      {"coloured triangles", {5}},
      {"shadow", {1}},
      {"sprite", {2, 12, 18, 28, 200, 0, 4096}},
      {"sprite", {32 - half, 24 - half, 32 + half, 24 + half, 1000 << 14, 0, 99}},
      {"line", {1, 2, 3, 4, 200, 5}},
  };
  ASSERT_EQ(board_calls.size(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(board_calls[i].what, want[i].first) << i;
    EXPECT_EQ(board_calls[i].args, want[i].second) << i;
  }
}

}  // namespace
