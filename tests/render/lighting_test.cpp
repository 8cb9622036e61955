// Lighting, the bounds test, texture animation and the water switches.
#include "render/lighting.h"

#include <gtest/gtest.h>

#include <functional>

#include "render/fixed_math.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "tests/render/raster_fixture.h"
#include "world/level_data.h"

using namespace rendertest;

namespace {

// One in the matrices' fixed point, which has 14 fraction bits: a translation of 2000 units is
// written 2000 << 14.
constexpr int32_t kOne = 1 << 14;

// The camera at the origin looking along +z.
void LookAlongZ() {
  SetViewFromCamera(Position3D{});
}

TEST(BoundsTest, VisibilityOfBoxes) {
  Target t(160, 120);
  const int32_t far = ViewportFarZ;
  struct Case {
    const char* name;
    std::function<void(Matrix&)> place;
    BoundingBox box;
    int32_t expected;
  };
  const auto at = [](int32_t x, int32_t y, int32_t z) {
    return [=](Matrix& m) {
      m = Matrix{kOne, 0, 0, x << 14, 0, kOne, 0, y << 14, 0, 0, kOne, z << 14};
    };
  };
  // View z = x + y + z + tz: only the first corner (0, 0, 0) lies short of the far distance.
  const auto slanted = [far](int32_t x) {
    // The third row adds x, y and z, so the corner (0, 0, 0) lies 50 units short of the far
    // distance, while a corner with just one coordinate at 100 already lies 50 beyond it. The
    // seven other corners therefore drop out.
    return [=](Matrix& m) {
      m = Matrix{kOne, 0, 0, x << 14, 0, kOne, 0, 0, kOne, kOne, kOne, far - 50 * kOne};
    };
  };
  // Expected is 1 for a box to draw that meets no depth limit, -1 for one in view with corners
  // past the far distance, and 0 for one not to be drawn.
  const Case cases[] = {
      {"wholly in view", at(0, 0, 2000), {-100, 100, -100, 100, -100, 100}, 1},
      {"one side beyond the far distance",
       at(0, 0, 2000),
       {-100, 100, -100, 100, -100, kFarDepth},
       -1},
      {"behind the camera", at(0, 0, -2000), {-100, 100, -100, 100, -100, 100}, 0},
      {"in front of the camera but nearer than the near distance",
       at(0, 0, 5),
       {-1, 1, -1, 1, -2, 2},
       0},
      {"right of the clip rectangle", at(5000, 0, 2000), {-100, 100, -100, 100, -100, 100}, 0},
      {"origin beyond the far distance",
       at(0, 0, kFarDepth),
       {-100, 100, -100, 100, -30000, 100},
       0},
      {"only the first corner counts, inside", slanted(0), {0, 100, 0, 100, 0, 100}, -1},
      {"only the first corner counts, outside", slanted(20000), {0, 100, 0, 100, 0, 100}, 0},
  };
  for (const Case& c : cases) {
    // The test takes the box through the current matrix, so each case overwrites that matrix
    // before the call.
    c.place(CurrentMatrix());
    const BoundingBox& b = c.box;
    const int16_t box[6] = {b.x_min, b.x_max, b.y_min, b.y_max, b.z_min, b.z_max};
    EXPECT_EQ(TestBoundsVisible(box), c.expected) << c.name;
  }
}

TEST(BoundsTest, TheRoomRectangleLimitsWhatCounts) {
  Target t(160, 120);
  CurrentMatrix() = Matrix{kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 2000 << 14};
  const int16_t box[6] = {-100, 100, -100, 100, -100, 100};
  Viewport.clip_left = 0;
  Viewport.clip_right = 40;  // the box is around the centre, x 80
  EXPECT_EQ(TestBoundsVisible(box), 0);
  // The box straddles x 80, so a part of it still shows left of 79. Overlap is enough for 1:
  // reaching past the rectangle's right edge does not turn the answer into -1, as passing the far
  // distance does.
  Viewport.clip_right = 79;
  EXPECT_EQ(TestBoundsVisible(box), 1);
}

// Makes its own room the whole rooms table. Rooms and room.light point into the object itself, so
// it must stay alive and must not be copied or moved while light is calculated. It holds two
// lights at most.
struct LitRoom {
  RoomLight lights[2];
  Room room{};
  LitRoom(int16_t ambient, std::initializer_list<RoomLight> list) {
    room.ambient = ambient;
    int n = 0;
    for (const RoomLight& l : list) lights[n++] = l;
    room.light = n ? lights : nullptr;
    room.light_count = static_cast<int16_t>(n);
    Rooms = &room;
    RoomCount = 1;
  }
};

TEST(Light, RoomLightsGiveAmbientAndDivisor) {
  struct Case {
    const char* name;
    int16_t ambient;
    std::vector<RoomLight> lights;
    int32_t depth;  // of the current origin, world units
    int32_t expected_ambient, expected_divisor;
  };
  // Brightness is 8191 less the shade. The ambient is the shade midway between the unlit base and
  // the best light, and the divisor is 67108864 over half their difference. For the light 2048
  // away, a fifth of 5000 is 1000: best is 5191, the middle 4691, the ambient 8191 - 4691 = 3500
  // and the half difference 500. Depth beyond 12288 adds to the shade unit for unit, so 12388
  // turns 1234 into 1334, while 8000 + 1712 is held at kMaxShade.
  const Case cases[] = {
      // base 4191, best 6191, mid 5191.
      {"a light at the point", 4000, {{0, 0, 0, 2000, 1024}}, 0, 3000, 67108864 / 1000},
      // f = 256, distance term 1024: a fifth of the intensity.
      {"a light 2048 away", 4000, {{0, 0, 2048, 5000, 1024}}, 0, 3500, 67108864 / 500},
      {"the brighter of two",
       4000,
       {{0, 0, 2048, 5000, 1024}, {0, 0, 0, 2000, 1024}},
       0,
       3000,
       67108864 / 1000},
      {"no lights", 1234, {}, 0, 1234, 0},
      {"no lights, far away", 1234, {}, 12388, 1334, 0},
      {"darkened past the cue start, at most the darkest", 8000, {}, 14000, kMaxShade, 0},
  };
  for (const Case& c : cases) {
    Target t(160, 120);
    LookAlongZ();
    // A vector cannot be passed as an initializer list, so the room starts without lights and its
    // array, pointer and count are filled in by hand below.
    LitRoom r(c.ambient, {});
    for (size_t i = 0; i < c.lights.size(); ++i) r.lights[i] = c.lights[i];
    r.room.light = c.lights.empty() ? nullptr : r.lights;
    r.room.light_count = static_cast<int16_t>(c.lights.size());
    // The depth that darkens is the current matrix's z translation, so it can change while the lit
    // point stays at the room's origin and the distances to the lights stay the same.
    CurrentMatrix().tz = c.depth << 14;
    CalculateLight(0, 0, 0, 0);
    EXPECT_EQ(LightAmbient, c.expected_ambient) << c.name;
    EXPECT_EQ(LightDivisor, c.expected_divisor) << c.name;
  }
}

// A light at z 2048 and a point at the origin differ by (0, 0, -2048), which scales to -16384.
// World y grows downwards, so the light below has a positive y and gives a negative direction.
TEST(Light, DirectionPointsFromTheLightInViewSpace) {
  // The direction is the point minus the light, 16384 long.
  const struct {
    const char* name;
    int32_t light_x, light_y, light_z;
    int32_t x, y, z;
  } cases[] = {
      {"light ahead", 0, 0, 2048, 0, 0, -16384},
      {"light to the left", -2048, 0, 0, 16384, 0, 0},
      {"light below", 0, 2048, 0, 0, -16384, 0},
  };
  for (const auto& c : cases) {
    Target t(160, 120);
    LookAlongZ();
    LitRoom r(4000, {{c.light_x, c.light_y, c.light_z, 5000, 1024}});
    CalculateLight(0, 0, 0, 0);
    EXPECT_EQ(LightDirection[0], c.x) << c.name;
    EXPECT_EQ(LightDirection[1], c.y) << c.name;
    EXPECT_EQ(LightDirection[2], c.z) << c.name;
  }
}

// Both lights are 2048 away with equal intensity and fall-off, so they tie. A later light has to
// be strictly brighter to replace the best so far; if a tie were enough, the second would win and
// z would be +16384.
TEST(Light, OfTwoEquallyBrightLightsTheFirstGivesTheDirection) {
  Target t(160, 120);
  LookAlongZ();
  LitRoom r(4000, {{0, 0, 2048, 5000, 1024}, {0, 0, -2048, 5000, 1024}});
  CalculateLight(0, 0, 0, 0);
  EXPECT_EQ(LightDirection[2], -16384);
}

// 4096 is the neutral shade: 5000 gives 904 and 0 gives -4096, with no clamp at zero here. Depth
// 12288 adds nothing yet, while 12300 adds 12 and gives 916.
TEST(Light, StaticShadeIsRelativeToTheStoredColour) {
  const struct {
    int16_t shade;
    int32_t depth;
    int32_t expected;
  } cases[] = {{4096, 0, 0}, {5000, 12288, 904}, {5000, 12300, 916}, {0, 0, -4096}};
  for (const auto& c : cases) {
    CurrentMatrix().tz = c.depth << 14;
    CalculateStaticLight(c.shade);
    EXPECT_EQ(LightAmbient, c.expected) << c.shade << " at " << c.depth;
  }
}

// The list's first word chooses its form: a negative count is followed by that many stored shades,
// a positive one by that many normals of three words. Clamping comes after the ambient is added,
// so 100 - 150 becomes 0 and 8000 + 500 becomes kMaxShade. With a divisor of 0 the normals are
// ignored and the vertices take the ambient, here -20 raised to 0.
TEST(Light, MeshVerticesTakeClampedShades) {
  struct Case {
    const char* name;
    int32_t ambient, divisor;
    std::vector<int16_t> list;
    std::vector<int16_t> shades;
  };
  const Case cases[] = {
      {"stored shades", 100, 0, {-3, 200, -150, 50}, {300, 0, 150}},
      {"stored shades past the darkest", 8000, 0, {-1, 500}, {kMaxShade}},
      {"normals without a light", -20, 0, {2, 0, 0, 1, 0, 1, 0}, {0, 0}},
      // The light lies toward +z (l.z = -16384 x 16384 / 65536 = -4096): a unit normal facing
      // away darkens by 1024, one facing it brightens as much (and stops at the brightest).
      {"normals away from and toward the light",
       1000,
       65536,
       {2, 0, 0, -16384, 0, 0, 16384},
       {2024, 0}},
  };
  for (const Case& c : cases) {
    // With no rotation the mesh's frame is the view's, so the normals in the list can be compared
    // with the light direction as they stand.
    CurrentMatrix() = Matrix{kOne, 0, 0, 0, 0, kOne, 0, 0, 0, 0, kOne, 0};
    LightAmbient = c.ambient;
    LightDivisor = c.divisor;
    LightDirection[0] = LightDirection[1] = 0;
    LightDirection[2] = -16384;
    const int16_t* end = LightMeshVertices(c.list.data());
    // The returned pointer must stand just past the list, after the count word and one word for
    // each shade or three for each normal.
    EXPECT_EQ(end, c.list.data() + c.list.size()) << c.name;
    for (size_t i = 0; i < c.shades.size(); ++i) {
      EXPECT_EQ(ScreenVertexBuffer[i].shade, c.shades[i]) << c.name << " vertex " << i;
    }
  }
}

// The view-space light is turned into the mesh's own frame: with the mesh turned a quarter
// (its x toward the view's -z, its z toward the view's x), a light shining along -z in view
// lights the mesh's +x face, not its +z face.
// With the camera turned a quarter to look along +x, a light further along +x lies ahead in
// view, and one at +z lies to the left.
TEST(Light, DirectionIsTurnedIntoTheView) {
  const struct {
    const char* name;
    int32_t light_x, light_z;
    int32_t x, z;
  } cases[] = {{"ahead", 2048, 0, 0, -16384}, {"to the left", 0, 2048, 16384, 0}};
  for (const auto& c : cases) {
    Target t(160, 120);
    // 0x4000 is a quarter of the 16-bit circle. View z is then world x and view x is minus world
    // z, so a light at world z 2048 gives a difference of -2048 there, which becomes +16384 in
    // view x.
    SetViewFromCamera(Position3D{0, 0, 0, 0, 0x4000, 0});
    LitRoom r(4000, {{c.light_x, 0, c.light_z, 5000, 1024}});
    CalculateLight(0, 0, 0, 0);
    EXPECT_EQ(LightDirection[0], c.x) << c.name;
    EXPECT_EQ(LightDirection[1], 0) << c.name;
    EXPECT_EQ(LightDirection[2], c.z) << c.name;
  }
}

// The light is taken through the transposed rotation: its view z of -16384 meets the row (-1, 0,
// 0) and becomes a positive mesh x of 4096. The +x normal thus gets 1000 + 1024 = 2024, which is
// darker, and the +z normal, at right angles to the light, keeps the ambient 1000.
TEST(Light, NormalsMeetTheLightInTheMeshsOwnFrame) {
  CurrentMatrix() = Matrix{0, 0, kOne, 0, 0, kOne, 0, 0, -kOne, 0, 0, 0};
  LightAmbient = 1000;
  LightDivisor = 65536;
  LightDirection[0] = LightDirection[1] = 0;
  LightDirection[2] = -16384;
  const int16_t list[] = {2, 16384, 0, 0, 0, 0, 16384};
  LightMeshVertices(list);
  EXPECT_EQ(ScreenVertexBuffer[0].shade, 2024);
  EXPECT_EQ(ScreenVertexBuffer[1].shade, 1000);
}

TEST(TextureAnimation, RangesTurnEveryTenTicksKeepingTheRest) {
  TextureTickAccumulator = 0;
  // One range follows; its own count is one less than its length, so 2 stands for the three
  // textures 5, 6 and 7.
  uint16_t ranges[] = {1, 2, 5, 6, 7};
  AnimTextureRanges = ranges;
  AnimTextureRangeWords = 5;
  // Each texture is marked with its own index as its page, so the checks below can tell which
  // entry has moved where.
  for (uint16_t i = 5; i <= 7; ++i) ObjectTextureTable[i].texture_page = i;
  AnimateTextures(7);
  EXPECT_EQ(ObjectTextureTable[5].texture_page, 5);
  // 7 + 9 = 16 passes ten, so the range turns once and 6 ticks remain; the next 9 make 15, which
  // turns it again and leaves 5. In a turn each entry takes its successor's texture and the last
  // takes the first's.
  AnimateTextures(9);
  EXPECT_EQ(ObjectTextureTable[5].texture_page, 6);
  EXPECT_EQ(ObjectTextureTable[6].texture_page, 7);
  EXPECT_EQ(ObjectTextureTable[7].texture_page, 5);
  AnimateTextures(9);
  EXPECT_EQ(ObjectTextureTable[5].texture_page, 7);
  EXPECT_EQ(ObjectTextureTable[6].texture_page, 5);
  EXPECT_EQ(ObjectTextureTable[7].texture_page, 6);
  EXPECT_EQ(TextureTickAccumulator, 5);
  // The ranges live on this test's stack: later tests must not animate through them.
  AnimTextureRanges = nullptr;
  AnimTextureRangeWords = 0;
}

TEST(TextureAnimation, TenTicksExactlyDoNotTurn) {
  TextureTickAccumulator = 0;
  uint16_t ranges[] = {1, 1, 3, 4};
  AnimTextureRanges = ranges;
  AnimTextureRangeWords = 4;
  ObjectTextureTable[3].texture_page = 3;
  ObjectTextureTable[4].texture_page = 4;
  // The accumulator has to exceed ten, so ten ticks are kept without a turn. The 7 passed on by
  // AdvanceWaveAndTextures below make 17 and bring it.
  AnimateTextures(10);
  EXPECT_EQ(ObjectTextureTable[3].texture_page, 3);
  WavePhase = 30;
  AdvanceWaveAndTextures(7);
  // The wave phase wraps round: advanced from 30, it comes out as 1.
  EXPECT_EQ(WavePhase, 1);
  EXPECT_EQ(ObjectTextureTable[3].texture_page, 4);
  AnimTextureRanges = nullptr;
  AnimTextureRangeWords = 0;
}

TEST(WaterSwitches, FollowTheRoomAndTheCamera) {
  struct Case {
    bool water_room;
    int32_t camera_in_water;
    int32_t wobble, shimmer, tint;
  };
  // Wobble is on when the room and the camera are on different sides of the surface, shimmer when
  // the room is under water, and tint when either is.
  const Case cases[] = {
      {false, 0, 0, 0, 0},
      {false, 1, 1, 0, 1},
      {true, 0, 1, 1, 1},
      {true, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    // -1 is neither on nor off, so a switch that the call fails to write shows up even where 0 is
    // expected.
    WobbleOn = ShimmerOn = WaterTint = -1;
    if (c.water_room) {
      SetUnderwater(c.camera_in_water);
      EXPECT_EQ(CameraUnderwater, c.camera_in_water);
    } else {
      SetAboveWater(c.camera_in_water);
    }
    EXPECT_EQ(WobbleOn, c.wobble) << c.water_room << c.camera_in_water;
    EXPECT_EQ(ShimmerOn, c.shimmer) << c.water_room << c.camera_in_water;
    EXPECT_EQ(WaterTint, c.tint) << c.water_room << c.camera_in_water;
  }
}

TEST(Shadow, AnOctagonOnTheFloorUnderTheItem) {
  Target t(160, 120);
  LookAlongZ();
  Item item{};
  // The item is 500 above its floor, since y grows downwards. The shadow has to take its height
  // from floor, 200, and not from the item's own y of -300.
  item.pos = Position3D{0, -300, 2000, 0, 0, 0};
  item.floor = 200;
  // Centre (0, 0), half sizes 100 and 50 at size 512 of 1024.
  const int16_t box[6] = {-100, 100, -700, 0, -50, 50};
  ResetSortList();
  DrawItemShadow(512, box, &item);
  // With half sizes 100 and 50, the corners pair one half size in one axis with twice the half
  // size in the other: (100, 2 x 50) and (2 x 100, 50), mirrored about the centre. The item has no
  // heading and the camera is at the origin, so view coordinates are these offsets plus the item's
  // z of 2000.
  const int32_t expected[8][2] = {{-100, 100}, {100, 100},   {200, 50},   {200, -50},
                                  {100, -100}, {-100, -100}, {-200, -50}, {-200, 50}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(ScreenVertexBuffer[i].view_x, expected[i][0] << 14) << i;
    EXPECT_EQ(ScreenVertexBuffer[i].view_y, 200 << 14) << i;
    EXPECT_EQ(ScreenVertexBuffer[i].view_z, (2000 + expected[i][1]) << 14) << i;
  }
  // The list was reset just before the call, so the single entry is the shadow, one polygon for
  // the whole octagon.
  ASSERT_EQ(SortListCount, 1);
  const int16_t* p = PrimitiveBuffer + SortList[0].offset;
  EXPECT_EQ(p[0], kPrimDarken);
  EXPECT_EQ(p[1], 24);
  // Whatever the shadow pushes on the matrix stack it must pop again, or later drawing would start
  // from the wrong matrix.
  EXPECT_EQ(MatrixCurrent, 0);
}

}  // namespace
