// Keyframe pairs, bounds and interpolation, and animated items drawn into the sort list.
#include "render/item_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/lighting.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "tests/render/raster_fixture.h"
#include "world/level_data.h"
#include "world/player/player.h"

using testsupport::KeyFrame;
using testsupport::SkeletonObject;

namespace {

// Keyframes every 4 frames over frames 0..10: the last segment (8..10) is 2 frames long.
// Keyframe k has bounds growing with k and root offset x = 100 k.
SkeletonObject Walker(int16_t colour0 = 5, int16_t colour1 = 9) {
  SkeletonObject o;
  o.meshes = {testsupport::TriangleMesh(colour0, 32), testsupport::TriangleMesh(colour1, 32)};
  o.bones = {{0, 0, -200, 0}};
  for (int16_t k = 0; k < 4; ++k) {
    const int16_t b = static_cast<int16_t>(-10 + 11 * k);
    o.keyframes.push_back(KeyFrame{{b, static_cast<int16_t>(b + 100), static_cast<int16_t>(b - 300),
                                    b, b, static_cast<int16_t>(b + 50)},
                                   {static_cast<int16_t>(100 * k), 0, 0},
                                   {}});
  }
  o.interval = 4;
  o.first_frame = 0;
  o.last_frame = 10;
  return o;
}

Item WalkerAt(int16_t frame) {
  Item item{};
  item.object_number = 1;
  item.anim_number = 0;
  item.frame_number = frame;
  item.mesh_bits = 0xFFFFFFFF;
  item.shade = 4096;
  item.pos.z = 2048;
  return item;
}

TEST(KeyFrames, PairsAndIntervals) {
  testsupport::InstallSkeletons({{1, Walker()}});
  const int words = FrameWords(2);
  struct Case {
    int16_t frame;
    int32_t fraction, key, interval;
  };
  const Case cases[] = {
      {0, 0, 0, 4}, {3, 3, 0, 4}, {4, 0, 1, 4}, {6, 2, 1, 4}, {9, 1, 2, 2}, {8, 0, 2, 2},
  };
  for (const Case& c : cases) {
    const Item item = WalkerAt(c.frame);
    const int16_t *frame1, *frame2;
    int32_t interval;
    EXPECT_EQ(GetFramePair(&item, &frame1, &frame2, &interval), c.fraction) << c.frame;
    EXPECT_EQ(frame1, Frames + c.key * words) << c.frame;
    EXPECT_EQ(frame2, Frames + (c.key + 1) * words) << c.frame;
    EXPECT_EQ(interval, c.interval) << c.frame;
  }
}

TEST(KeyFrames, BoundsBetweenKeyframesTruncate) {
  testsupport::InstallSkeletons({{1, Walker()}});
  struct Case {
    int16_t frame;
    int16_t x_min, y_min;
  };
  // Bounds of keyframe k: x min = -10 + 11 k, y min = x min - 300.
  const Case cases[] = {
      {0, -10, -310},
      {1, -8, -308},  // -10 + 11 / 4
      {3, -2, -302},  // -10 + 33 / 4
      {9, 17, -283},  // halfway between keyframes 2 and 3
  };
  for (const Case& c : cases) {
    const Item item = WalkerAt(c.frame);
    const int16_t* bounds = GetFrameBounds(&item);
    EXPECT_EQ(bounds[0], c.x_min) << c.frame;
    EXPECT_EQ(bounds[2], c.y_min) << c.frame;
  }
}

TEST(KeyFrames, NearestFrameTakesTheNextPastHalfway) {
  testsupport::InstallSkeletons({{1, Walker()}});
  const int words = FrameWords(2);
  const struct {
    int16_t frame;
    int key;
  } cases[] = {{1, 0}, {2, 0}, {3, 1}, {9, 2}, {10, 3}};
  for (const auto& c : cases) {
    const Item item = WalkerAt(c.frame);
    EXPECT_EQ(GetNearestFrame(&item), Frames + c.key * words) << c.frame;
  }
}

TEST(KeyFrames, AnAnimationPastTheFramesHoldsAZeroPose) {
  testsupport::InstallSkeletons({{1, Walker()}});
  Item item = WalkerAt(40);  // keyframe 10 of 4
  item.anim_number = 0;
  const int16_t *frame1, *frame2;
  int32_t interval;
  GetFramePair(&item, &frame1, &frame2, &interval);
  for (int i = 0; i < FrameWords(2); ++i) EXPECT_EQ(frame1[i], 0);
  item.anim_number = 7;  // no such animation
  EXPECT_EQ(GetFramePair(&item, &frame1, &frame2, &interval), 0);
  EXPECT_EQ(frame1[0], 0);
}

TEST(Interpolation, MatrixBlendOnATableOfFractions) {
  struct Case {
    int32_t fraction, interval, m, n, expected;
  };
  const Case cases[] = {
      {1, 4, 100, 300, 150}, {3, 4, 100, 300, 250}, {1, 2, -7, 0, -3},
      {1, 3, 0, 10, 3},      {2, 3, 10, 0, 4},      {5, 8, -800, 800, 200},
  };
  for (const Case& c : cases) {
    InterpolationFraction = c.fraction;
    InterpolationInterval = c.interval;
    InterpolationCurrent = 3;
    MatrixCurrent = 2;
    Matrix m, n;
    int32_t* mv[] = {&m.m00, &m.m01, &m.m02, &m.tx,  &m.m10, &m.m11,
                     &m.m12, &m.ty,  &m.m20, &m.m21, &m.m22, &m.tz};
    int32_t* nv[] = {&n.m00, &n.m01, &n.m02, &n.tx,  &n.m10, &n.m11,
                     &n.m12, &n.ty,  &n.m20, &n.m21, &n.m22, &n.tz};
    for (int i = 0; i < 12; ++i) {
      *mv[i] = c.m;
      *nv[i] = c.n;
    }
    MatrixStack[2] = m;
    InterpolationStack[3] = n;
    InterpolateMatrix();
    const Matrix& r = MatrixStack[2];
    const int32_t* rv[] = {&r.m00, &r.m01, &r.m02, &r.tx,  &r.m10, &r.m11,
                           &r.m12, &r.ty,  &r.m20, &r.m21, &r.m22, &r.tz};
    for (int i = 0; i < 12; ++i) {
      EXPECT_EQ(*rv[i], c.expected) << c.fraction << "/" << c.interval << " value " << i;
    }
  }
  MatrixCurrent = 0;
}

TEST(Interpolation, ArmOriginKeepsTheItemsOrientation) {
  InterpolationFraction = 1;
  InterpolationInterval = 4;
  InterpolationCurrent = 1;
  MatrixCurrent = 3;
  MatrixStack[1] = Matrix{1, 2, 3, 999, 4, 5, 6, 999, 7, 8, 9, 999};
  MatrixStack[3] = Matrix{50, 50, 50, 100, 50, 50, 50, 200, 50, 50, 50, 300};
  InterpolationStack[1] = Matrix{0, 0, 0, 500, 0, 0, 0, 600, 0, 0, 0, 700};
  InterpolateArmOrigin();
  const Matrix& r = MatrixStack[3];
  EXPECT_EQ(r.m00, 1);
  EXPECT_EQ(r.m12, 6);
  EXPECT_EQ(r.m22, 9);
  EXPECT_EQ(r.tx, 200);
  EXPECT_EQ(r.ty, 300);
  EXPECT_EQ(r.tz, 400);
  MatrixCurrent = 0;
}

// Screen x of the first corner of each coloured triangle in the sort list, by colour.
struct Drawn {
  int colour;
  int x, y;
};
std::vector<Drawn> DrawnTriangles() {
  std::vector<Drawn> out;
  for (int i = 0; i < SortListCount; ++i) {
    const int16_t* p = PrimitiveBuffer + SortList[i].offset;
    if (p[0] == kPrimGouraud) out.push_back({p[1], p[3], p[4]});
  }
  return out;
}

class ItemDraw : public ::testing::Test {
 protected:
  void SetUp() override { SetViewFromCamera(Position3D{}); }
  std::vector<Drawn> Draw(Item item) {
    ResetSortList();
    DrawAnimatedItem(&item);
    EXPECT_EQ(MatrixCurrent, 0);
    return DrawnTriangles();
  }
  rendertest::Target target_{320, 200};
};

TEST_F(ItemDraw, BetweenKeyframesTheMeshesLieBetweenTheirPoses) {
  testsupport::InstallSkeletons({{1, Walker()}});
  // Keyframes 2 and 3 put the root at x 200 and 300; frame 9 is halfway between them.
  const auto at2 = Draw(WalkerAt(8));
  const auto at3 = Draw(WalkerAt(12));
  const auto mid = Draw(WalkerAt(9));
  ASSERT_EQ(at2.size(), 2u);
  ASSERT_EQ(mid.size(), 2u);
  ASSERT_EQ(at3.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_LT(at2[i].x, mid[i].x);
    EXPECT_LT(mid[i].x, at3[i].x);
    EXPECT_NEAR(mid[i].x, (at2[i].x + at3[i].x) / 2, 1);
    EXPECT_EQ(mid[i].y, at2[i].y);
  }
}

TEST_F(ItemDraw, MeshBitsHideMeshes) {
  testsupport::InstallSkeletons({{1, Walker(5, 9)}});
  struct Case {
    uint32_t bits;
    std::vector<int> colours;
  };
  const Case cases[] = {{0xFFFFFFFF, {5, 9}}, {1, {5}}, {2, {9}}, {0, {}}};
  for (const Case& c : cases) {
    Item item = WalkerAt(0);
    item.mesh_bits = c.bits;
    std::vector<int> colours;
    for (const Drawn& d : Draw(item)) colours.push_back(d.colour);
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, c.colours) << c.bits;
  }
}

TEST_F(ItemDraw, MeshesPastTheThirtySecondHaveNoBitToHideThem) {
  SkeletonObject o;
  for (int16_t m = 0; m < 34; ++m) o.meshes.push_back(testsupport::TriangleMesh(m, 8));
  o.bones.assign(33, {0, 0, 0, 0});
  o.keyframes = {KeyFrame{{-100, 100, -100, 100, -100, 100}, {}, {}}};
  testsupport::InstallSkeletons({{1, o}});
  Item item = WalkerAt(0);
  item.mesh_bits = 0;
  std::vector<int> colours;
  for (const Drawn& d : Draw(item)) colours.push_back(d.colour);
  std::sort(colours.begin(), colours.end());
  EXPECT_EQ(colours, (std::vector<int>{32, 33}));
}

TEST_F(ItemDraw, AnItemOutOfViewDrawsNothingAndKeepsTheStack) {
  testsupport::InstallSkeletons({{1, Walker()}});
  Item item = WalkerAt(9);
  item.pos.z = -4096;
  EXPECT_TRUE(Draw(item).empty());
}

// The room drawing narrows the clip rectangle to the portal a room is seen through, and an
// item wholly outside that rectangle is not drawn at all; drawn in the whole window it is,
// and the rectangle is the portal's again for what is drawn after it.
TEST_F(ItemDraw, InTheWholeWindowAnItemOutsideItsRoomsPortalIsDrawn) {
  testsupport::InstallSkeletons({{1, Walker(0x35, 0x93)}});
  // A portal over the window's left third; the walker stands in the middle, right of it.
  static constexpr int32_t kPortalRight = 100;
  const auto draw = [this](void (*routine)(Item*)) {
    std::fill(target_.pixels.begin(), target_.pixels.end(), rendertest::kBackground);
    Viewport.clip_left = 10;
    Viewport.clip_top = 20;
    Viewport.clip_right = kPortalRight;
    Viewport.clip_bottom = 180;
    ResetSortList();
    Item item = WalkerAt(0);
    item.pos.z = 400;
    routine(&item);
    EXPECT_EQ(MatrixCurrent, 0);
    EXPECT_EQ(Viewport.clip_left, 10);
    EXPECT_EQ(Viewport.clip_top, 20);
    EXPECT_EQ(Viewport.clip_right, kPortalRight);
    EXPECT_EQ(Viewport.clip_bottom, 180);
    SortPolyList();
    DrawPolyList();
  };
  // Painted pixels left of the portal's right edge and right of it.
  const auto painted = [this] {
    std::pair<int, int> count{0, 0};
    for (int y = 0; y < target_.height; ++y) {
      for (int x = 0; x < target_.width; ++x) {
        if (target_.At(x, y) == rendertest::kBackground) continue;
        ++(x <= kPortalRight ? count.first : count.second);
      }
    }
    return count;
  };
  draw(DrawAnimatedItem);
  EXPECT_EQ(painted(), (std::pair<int, int>{0, 0}));
  draw(DrawInWholeWindow);
  const std::pair<int, int> whole = painted();
  EXPECT_EQ(whole.first, 0);
  EXPECT_GT(whole.second, 100);
  EXPECT_TRUE(target_.Golden("item_in_whole_window", 0x2492A15C348D175Dull));
}

// A rider drawn with his second body: the body in the same animation counted from its own
// first and the same frame; the item keeps its own object and animation. A level without the
// body's kind, or whose body lacks the animation, shows the rider alone.
TEST_F(ItemDraw, ASecondBodyIsDrawnInTheRidersPose) {
  struct {
    const char* what;
    bool body_loaded;
    int body_anim_shift;  // moves the body's first animation
    std::vector<int> colours;
  } const cases[] = {
      {"both drawn", true, 0, {5, 9, 0x21, 0x23}},
      {"no such kind in the level", false, 0, {5, 9}},
      {"animation past the table", true, 1, {5, 9}},
      {"animation before the body's", true, -2, {5, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::InstallSkeletons({{30, Walker(5, 9)}, {kSecondBodyObject, Walker(0x21, 0x23)}});
    ObjectType& body = ObjectTypeTable[kSecondBodyObject];
    if (!c.body_loaded) body.flags &= static_cast<uint16_t>(~kObjectLoaded);
    body.anim_index = static_cast<int16_t>(body.anim_index + c.body_anim_shift);
    Item item = WalkerAt(9);
    item.object_number = 30;
    item.anim_number = ObjectTypeTable[30].anim_index;
    ResetSortList();
    DrawWithSecondBody(&item);
    EXPECT_EQ(MatrixCurrent, 0);
    EXPECT_EQ(item.object_number, 30);
    EXPECT_EQ(item.anim_number, ObjectTypeTable[30].anim_index);
    std::vector<int> colours;
    for (const Drawn& d : DrawnTriangles()) colours.push_back(d.colour);
    std::sort(colours.begin(), colours.end());
    EXPECT_EQ(colours, c.colours);
  }
  // In the same pose: each body mesh where the rider's mesh of the same place is.
  testsupport::InstallSkeletons({{30, Walker(5, 9)}, {kSecondBodyObject, Walker(0x21, 0x23)}});
  Item item = WalkerAt(9);
  item.object_number = 30;
  ResetSortList();
  DrawWithSecondBody(&item);
  const std::vector<Drawn> drawn = DrawnTriangles();
  ASSERT_EQ(drawn.size(), 4u);
  for (const Drawn& rider : drawn) {
    if (rider.colour != 5 && rider.colour != 9) continue;
    const int twin = rider.colour == 5 ? 0x21 : 0x23;
    const auto match = std::find_if(drawn.begin(), drawn.end(), [&](const Drawn& d) {
      return d.colour == twin && d.x == rider.x && d.y == rider.y;
    });
    EXPECT_NE(match, drawn.end()) << rider.colour;
  }
}

TEST(PlayerNearPoint, WithinTheRadiusAndTheCurrentBoundsHeight) {
  // Keyframe 0 of the walker spans y -310 .. -10.
  testsupport::InstallSkeletons({{1, Walker()}});
  Item player = WalkerAt(0);
  player.pos = Position3D{};
  PlayerItem = &player;
  const struct {
    int32_t x, y, z, radius;
    int32_t near;
  } cases[] = {
      {0, -200, 0, 100, 1}, {0, 90, 0, 100, 1},   {0, 91, 0, 100, 0},
      {0, -310, 0, 100, 1}, {0, -311, 0, 100, 0}, {101, 0, 0, 100, 0},
      {70, 0, 70, 100, 1},  {71, 0, 71, 100, 0},  {0, -3073, 0, 100000, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsPlayerNearPoint(c.x, c.y, c.z, c.radius), c.near)
        << c.x << "," << c.y << "," << c.z << " r " << c.radius;
  }
  PlayerItem = nullptr;
}

// A lit item takes its light at the centre of its frame's box turned by its heading; a light
// placed exactly there gives its whole intensity, and any other point gives less.
TEST(ItemLighting, LitAtTheTurnedCentreOfTheBoxOrByItsShade) {
  rendertest::Target target(160, 120);
  SetViewFromCamera(Position3D{});
  const int16_t frame[9] = {0, 200, -100, 0, 100, 300, 0, 0, 0};  // centre (100, -50, 200)
  Room room{};
  room.ambient = 4000;
  // Turned half a circle: the centre lies at (-100, -50, -200) from the item.
  RoomLight light{900, -50, 300, 2000, 1024};
  room.light = &light;
  room.light_count = 1;
  Rooms = &room;
  RoomCount = 1;
  Item item{};
  item.pos.x = 1000;
  item.pos.z = 500;
  item.pos.y_rot = static_cast<int16_t>(0x8000);
  const struct {
    const char* name;
    int16_t shade;
    int32_t ambient;
  } cases[] = {
      // base 4191, best 6191: the ambient is 8191 - (base + best) / 2.
      {"lit by the room", -1, 8191 - (4191 + 6191) / 2},
      {"a fixed shade", 5000, 5000 - 4096},
  };
  for (const auto& c : cases) {
    item.shade = c.shade;
    SetItemLighting(&item, frame);
    EXPECT_EQ(LightAmbient, c.ambient) << c.name;
    EXPECT_EQ(MatrixCurrent, 0) << c.name;
  }
  Rooms = nullptr;
  RoomCount = 0;
}

}  // namespace
