// Item spheres and joint positions, against positions worked out by hand: quarter turns
// keep the sums exact.
#include "world/spheres.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

#include "render/fixed_math.h"
#include "tests/fixtures/skeleton_fixture.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"

using testsupport::KeyFrame;
using testsupport::PackRotation;
using testsupport::SkeletonObject;

namespace {

// Angles are 16-bit with 0x10000 as the full circle, so 0x4000 is 90 degrees.
constexpr int32_t kQuarter = 0x4000;

tools::ObjectMesh SphereMesh(ShortVector centre, int16_t radius) {
  tools::ObjectMesh mesh = testsupport::TriangleMesh(1);
  mesh.centre = centre;
  mesh.radius = radius;
  return mesh;
}

// Root offset (5, 6, 7) turned a quarter about y: local x goes to world -z, local z to x.
SkeletonObject TwoMeshes(int32_t bone_flags) {
  SkeletonObject o;
  // Mesh 0's centre lies along x and mesh 1's along z, so the two spheres show the turn on
  // different axes. The bone sets mesh 1 at y -100 from mesh 0, which a turn about y leaves alone.
  o.meshes = {SphereMesh({10, 0, 0}, 50), SphereMesh({0, 0, 20}, 30)};
  o.bones = {{bone_flags, 0, -100, 0}};
  o.keyframes = {KeyFrame{{}, {5, 6, 7}, {PackRotation(kQuarter, 0, 0), 0}}};
  return o;
}

Item ItemAt(int16_t object, int32_t x, int32_t y, int32_t z) {
  // Fields not set here stay zero, so the item has no rotation, a null data pointer and touch_bits
  // of 0.
  Item item{};
  item.object_number = object;
  item.pos.x = x;
  item.pos.y = y;
  item.pos.z = z;
  return item;
}

// Each expected centre is the item position plus the root offset plus the turned mesh centre. For
// sphere 0, (10, 0, 0) turns to (0, 0, -10), so z is 3007 - 10 = 2997. For sphere 1, the bone
// takes y to 2006 - 100 = 1906 and (0, 0, 20) turns to (20, 0, 0), so x is 1025.
TEST(Spheres, WorldSpheresFollowTheSkeleton) {
  testsupport::InstallSkeletons({{1, TwoMeshes(0)}});
  const Item item = ItemAt(1, 1000, 2000, 3000);
  Sphere spheres[kMaxItemSpheres];
  ASSERT_EQ(GetItemSpheres(&item, spheres, 1), 2);
  EXPECT_EQ(spheres[0].x, 1005);
  EXPECT_EQ(spheres[0].y, 2006);
  EXPECT_EQ(spheres[0].z, 2997);
  EXPECT_EQ(spheres[0].radius, 50);
  EXPECT_EQ(spheres[1].x, 1025);
  EXPECT_EQ(spheres[1].y, 1906);
  EXPECT_EQ(spheres[1].z, 3007);
  EXPECT_EQ(spheres[1].radius, 30);
  // The matrix stack must be back at its base after the call, or later transforms would start from
  // a leftover matrix.
  EXPECT_EQ(MatrixCurrent, 0);
  EXPECT_EQ(GetItemSpheres(nullptr, spheres, 1), 0);
}

// A mesh past the end of the level's pointer table: a point at the item's base, radius 0.
TEST(Spheres, AMeshTheTableDoesNotHoldIsAPointAtTheBase) {
  testsupport::InstallSkeletons({{1, TwoMeshes(0)}});
  // The count now ends just after mesh 0, which puts mesh 1's pointer outside the table. Sphere 1
  // must still be written, hence the -1 prefill below, and it takes the item position without the
  // root offset: x is 1000, not 1005.
  MeshPointerCount = ObjectTypeTable[1].first_mesh + 1;
  const Item item = ItemAt(1, 1000, 2000, 3000);
  Sphere spheres[kMaxItemSpheres];
  std::fill(std::begin(spheres), std::end(spheres), Sphere{-1, -1, -1, -1});
  ASSERT_EQ(GetItemSpheres(&item, spheres, 1), 2);
  EXPECT_EQ(spheres[0].radius, 50);
  EXPECT_EQ(spheres[1].x, 1000);
  EXPECT_EQ(spheres[1].y, 2000);
  EXPECT_EQ(spheres[1].z, 3000);
  EXPECT_EQ(spheres[1].radius, 0);
  EXPECT_EQ(MatrixCurrent, 0);
}

TEST(Spheres, CameraSpheresAreSeenThroughTheView) {
  testsupport::InstallSkeletons({{1, TwoMeshes(0)}});
  // The eye at (1000, 2000, 2000) looking along +z: view = world - eye.
  SetViewFromCamera(Position3D{1000, 2000, 2000, 0, 0, 0});
  const Item item = ItemAt(1, 1000, 2000, 3000);
  Sphere spheres[kMaxItemSpheres];
  // The last argument 0 asks for view space, where 1 gives world space. Sphere 0's world centre
  // (1005, 2006, 2997) less the eye gives (5, 6, 997).
  ASSERT_EQ(GetItemSpheres(&item, spheres, 0), 2);
  EXPECT_EQ(spheres[0].x, 5);
  EXPECT_EQ(spheres[0].y, 6);
  EXPECT_EQ(spheres[0].z, 997);
}

TEST(Spheres, ABufferNeverTakesMoreSpheresThanItHolds) {
  SkeletonObject o;
  o.meshes.assign(40, SphereMesh({0, 0, 0}, 10));
  o.bones.assign(39, {0, 0, 0, 0});
  o.keyframes = {KeyFrame{}};
  testsupport::InstallSkeletons({{1, o}});
  const Item item = ItemAt(1, 0, 0, 0);
  std::array<Sphere, kMaxItemSpheres + 1> spheres{};
  // The extra element past the limit is a guard: writing a sphere for each of the 40 meshes would
  // overwrite its -1 radius.
  spheres.back() = Sphere{-1, -1, -1, -1};
  EXPECT_EQ(GetItemSpheres(&item, spheres.data(), 1), kMaxItemSpheres);
  EXPECT_EQ(spheres.back().radius, -1);
}

TEST(Spheres, JointZeroIsTheRootTurnedAndMoved) {
  testsupport::InstallSkeletons({{1, TwoMeshes(0)}});
  const Item item = ItemAt(1, 1000, 2000, 3000);
  // The point goes in as an offset local to the joint and comes back as a world position. The
  // quarter turn takes (0, 0, 100) to (100, 0, 0), so x is 1005 + 100.
  JointPoint p{0, 0, 100};
  GetJointPosition(&item, &p, 0);
  EXPECT_EQ(p.x, 1105);
  EXPECT_EQ(p.y, 2006);
  EXPECT_EQ(p.z, 3007);
  EXPECT_EQ(MatrixCurrent, 0);
}

TEST(Spheres, ItemRotationTurnsTheWholeSkeleton) {
  testsupport::InstallSkeletons({{1, TwoMeshes(0)}});
  Item item = ItemAt(1, 0, 0, 0);
  item.pos.y_rot = static_cast<uint16_t>(-kQuarter);  // undoes the root's quarter turn
  JointPoint p{0, 0, 100};
  GetJointPosition(&item, &p, 0);
  // Offset (5, 6, 7) turned back a quarter: x goes to +z, z to -x.
  EXPECT_EQ(p.x, -7);
  EXPECT_EQ(p.y, 6);
  // The two turns cancel for the point itself, so its 100 stays on z: 5 + 100 = 105.
  EXPECT_EQ(p.z, 105);
}

TEST(Spheres, PopReturnsToTheSavedMatrixOrTheRoot) {
  // Mesh 1 is turned a quarter about x, so a mesh chained to it moves along -y.
  struct Case {
    const char* name;
    int32_t flags0, flags1;
    JointPoint expected;
  };
  // The point is the joint's own origin, so the result is where mesh 2 sits. Chained, y goes 6 -
  // 100 - 50 = -144. With a pop, the root's matrix is back before the (0, 0, 50) offset is
  // applied, so only the root's turn acts on it and x is 5 + 50 = 55. A pop without a push must
  // give that same result.
  const Case cases[] = {
      {"chained", 0, 0, {5, -144, 7}},
      {"push then pop", kBonePush, kBonePop, {55, 6, 7}},
      {"pop with nothing saved", 0, kBonePop, {55, 6, 7}},
  };
  for (const Case& c : cases) {
    SkeletonObject o;
    o.meshes.assign(3, SphereMesh({0, 0, 0}, 10));
    o.bones = {{c.flags0, 0, -100, 0}, {c.flags1, 0, 0, 50}};
    o.keyframes = {
        KeyFrame{{}, {5, 6, 7}, {PackRotation(kQuarter, 0, 0), PackRotation(0, kQuarter, 0), 0}}};
    testsupport::InstallSkeletons({{1, o}});
    const Item item = ItemAt(1, 0, 0, 0);
    JointPoint p{0, 0, 0};
    GetJointPosition(&item, &p, 2);
    EXPECT_EQ(p.x, c.expected.x) << c.name;
    EXPECT_EQ(p.y, c.expected.y) << c.name;
    EXPECT_EQ(p.z, c.expected.z) << c.name;
    EXPECT_EQ(MatrixCurrent, 0) << c.name;
  }
}

TEST(Spheres, ExtraJointRotationsComeFromTheItemData) {
  testsupport::InstallSkeletons({{1, TwoMeshes(kBoneRotateY)}});
  int16_t data[] = {static_cast<int16_t>(kQuarter)};
  struct Case {
    void* data;
    JointPoint expected;
  };
  // A half turn with the extra quarter, the root's quarter alone without data.
  const Case cases[] = {{data, {5, -94, -3}}, {nullptr, {15, -94, 7}}};
  for (const Case& c : cases) {
    Item item = ItemAt(1, 0, 0, 0);
    item.data = c.data;
    JointPoint p{0, 0, 10};
    GetJointPosition(&item, &p, 1);
    EXPECT_EQ(p.x, c.expected.x);
    EXPECT_EQ(p.y, c.expected.y);
    EXPECT_EQ(p.z, c.expected.z);
  }
}

TEST(Spheres, TouchNeedsOverlapAndARadius) {
  struct Case {
    const char* name;
    int16_t item_radius;
    int32_t player_x;
    uint32_t bits;
  };
  // The other radius is 30, so the limit in the first two rows is 50 + 30 = 80, and the distance
  // must be strictly below it. Bit 0 stands for the item's mesh 0. In the last row the centres are
  // 10 apart, well inside 30, yet the zero radius rules out a touch.
  const Case cases[] = {
      {"exactly the radius sum apart", 50, 80, 0},
      {"one unit closer", 50, 79, 1},
      {"radius 0 never touches", 0, 10, 0},
  };
  for (const Case& c : cases) {
    SkeletonObject mine, theirs;
    mine.meshes = {SphereMesh({0, 0, 0}, c.item_radius)};
    mine.keyframes = {KeyFrame{}};
    theirs.meshes = {SphereMesh({0, 0, 0}, 30)};
    theirs.keyframes = {KeyFrame{}};
    testsupport::InstallSkeletons({{0, theirs}, {1, mine}});
    Item item = ItemAt(1, 0, 0, 0);
    Item player = ItemAt(0, c.player_x, 0, 0);
    // The result is both returned and stored in the first item's touch_bits.
    EXPECT_EQ(TestItemSpheres(&item, &player), c.bits) << c.name;
    EXPECT_EQ(item.touch_bits, c.bits) << c.name;
  }
}

TEST(Spheres, BloodSpawnsAtTheJointWithTheItemsMotion) {
  testsupport::InstallSkeletons({{1, TwoMeshes(0)}});
  Effect pool[kNumberEffects];
  Effects = pool;
  ResetEffectPool();
  Room room{};
  // An empty effect list, so that the index found here after the call can only be the new
  // effect's.
  room.fx_number = kNoItem;
  Rooms = &room;
  RoomCount = 1;
  Item item = ItemAt(1, 1000, 2000, 3000);
  item.speed = 40;
  item.room_number = 0;
  item.pos.y_rot = 0;
  // Joint 0 with the same point as in the joint zero test, so the blood must appear at the same
  // place, (1105, 2006, 3007).
  const JointOffset offset{0, 0, 100, 0};
  SpawnBloodAtJoint(&item, &offset);
  ASSERT_NE(room.fx_number, kNoItem);
  const Effect& fx = pool[room.fx_number];
  EXPECT_EQ(fx.object_number, kBloodObject);
  EXPECT_EQ(fx.pos.x, 1105);
  EXPECT_EQ(fx.pos.y, 2006);
  EXPECT_EQ(fx.pos.z, 3007);
  EXPECT_EQ(fx.speed, 40);
  EXPECT_EQ(fx.frame_number, 0);
}

}  // namespace
