// Collision with room geometry over small levels from our writer: walls on every side and at
// corners, steps, low ceilings, static meshes, portals, slopes and the probe flags.
#include "world/collision.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform/game_system.h"
#include "tests/world/room_levels.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/player/player.h"

namespace {

using tools::FloorList;
using tools::LevelDescription;

// Many positions below are chosen around this radius. A body at z 6084, for example, puts its
// front probe at 6184, 40 units past the square edge at 6144.
constexpr int32_t kRadius = 100;
// Ceilings in a record are measured from the top of the body, so this height appears in the
// expected values: standing at y 0 under the ceiling at -2048 gives -2048 + 762 = -1286.
constexpr int32_t kHeight = 762;
constexpr int16_t kStaticBox = 0;
constexpr int16_t kStaticLoose = 1;  // no collision

// Room 0: 7 x 7 squares from the origin, floor 0, ceiling -2048, open squares 1..5 in both
// directions. Its east wall column 6 is a portal into room 1 on rows 2..4. Room 1 starts at
// x 5120 (its column 1 lies over room 0's wall column), 4 x 7 squares with floor -256;
// its column 0 leads back into room 0.
LevelDescription CollisionLevel() {
  LevelDescription level = testsupport::LevelOfRooms(
      {testsupport::WalledRoom(0, 0, 7, 7, 0, -8), testsupport::WalledRoom(5120, 0, 4, 7, -1, -8)});
  // The way through needs an entry on both sides. Column 6 of room 0 and column 1 of room 1 both
  // cover x 6144..7167, while room 1's column 0 covers x 5120..6143, which is room 0's column 5.
  // Rows 1 and 5 stay solid, so tests that need a wall to the east use z 1536 (row 1).
  for (int zi = 2; zi <= 4; ++zi) {
    testsupport::AddPortal(level, 0, 6, zi, 1);
    testsupport::AddPortal(level, 1, 0, zi, 0);
  }
  // Static 0: a box x -200..100, y -500..0, z -50..300; static 1 the same without collision.
  const BoundingBox box{-200, 100, -500, 0, -50, 300};
  level.statics = {StaticRecord{kStaticBox, 0, box, box, 0},
                   StaticRecord{kStaticLoose, 0, box, box, kStaticNoCollision}};
  return level;
}

// Loads the two-room level afresh for a test or a single case, then runs the collision code on a
// hand-made record. Heights grow downward: a negative y or floor is higher up.
class Collision : public testing::Test {
 protected:
  // The change runs on the description before it is loaded, so a case can alter squares, statics
  // or rooms without affecting the next one, which starts again from CollisionLevel().
  void Load(const std::function<void(LevelDescription&)>& change = {}) {
    LevelDescription level = CollisionLevel();
    if (change) change(level);
    ASSERT_EQ(fixture_.Load(level), 1) << MessageBuffer;
    // Set again after each load because the items belong to the level just loaded. The height is
    // fixed too, since the probe reads the floor slope at the player's height and not at the
    // height it is given.
    PlayerItem = &Items[0];
    PlayerItem->pos.y = 0;
  }

  // A record for a move of the body that ended at `to`, having come from `to - step`.
  static CollisionRecord Move(uint16_t facing, int32_t step_x = 0, int32_t step_z = 0) {
    // Value initialisation leaves the results, the flags and the shifts at zero, so a test sets
    // just the inputs it cares about.
    CollisionRecord coll{};
    coll.radius = kRadius;
    // By default the body may step down or up by 384, that is one 256 step but not two. Up is
    // negative, which is why the upper limit has a minus sign.
    coll.step_down_limit = 384;
    coll.step_up_limit = -384;
    coll.ceiling_limit = 0;
    coll.facing = facing;
    coll.old_x = -step_x;  // made absolute by Probe
    coll.old_z = -step_z;
    return coll;
  }

  static void Probe(CollisionRecord& coll, int32_t x, int32_t y, int32_t z, int16_t room = 0,
                    int32_t height = kHeight) {
    // Turns the negated step into the old position: a step of 20 ending at z 6084 gives old_z
    // 6064. Undoing the move is then a shift of old minus new, here -20. The addition changes the
    // record in place, so a record whose shifts matter goes through here once.
    coll.old_x += x;
    coll.old_y += y;
    coll.old_z += z;
    ProbeCollision(&coll, x, y, z, room, height);
  }

  testsupport::LevelFixture fixture_;
};

// The shift carries the first coordinate just into the square of the second. Going up it lands one
// unit past the edge: 2148 + 925 = 3073, with the edge at 3072. Going down it lands on the last
// unit of the lower square: 2148 - 101 = 2047. Two coordinates in the same square give 0, and
// squares are counted correctly below zero as well.
TEST(SectorEdge, ShiftTakesACoordinateIntoTheOtherSquare) {
  struct Case {
    int32_t a, b, shift;
  };
  const Case cases[] = {
      {2148, 3500, 925}, {2148, 1500, -101}, {2148, 2500, 0}, {1024, 0, -1},
      {1023, 1024, 2},   {-10, 10, 11},      {10, -10, -11},  {6184, 6084, -41},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SectorEdgeShift(c.a, c.b), c.shift) << c.a << " " << c.b;
  }
}

TEST_F(Collision, QuadrantFollowsTheFacing) {
  Load();
  struct Case {
    uint16_t facing;
    int16_t quadrant;
  };
  // Quadrants are a quarter turn wide and centred on the axes, so the changes fall at 0x2000,
  // 0x6000, 0xA000 and 0xE000. Quadrant 0 covers both ends of the 16-bit range, because 0xE000 +
  // 0x2000 wraps to 0.
  const Case cases[] = {{0, 0},      {0x1FFF, 0}, {0x2000, 1}, {0x5FFF, 1}, {0x6000, 2},
                        {0x9FFF, 2}, {0xA000, 3}, {0xDFFF, 3}, {0xE000, 0}, {0xFFFF, 0}};
  for (const Case& c : cases) {
    CollisionRecord coll = Move(c.facing);
    Probe(coll, 3584, 0, 3584);
    EXPECT_EQ(coll.quadrant, c.quadrant) << std::hex << c.facing;
    EXPECT_EQ(coll.coll_type, 0);
  }
}

TEST_F(Collision, OpenFloorMeasuresAroundTheBody) {
  Load();
  CollisionRecord coll = Move(0);
  Probe(coll, 3584, 0, 3584);
  EXPECT_EQ(coll.coll_type, 0);
  EXPECT_EQ(coll.mid_floor, 0);
  EXPECT_EQ(coll.mid_ceiling, -2048 + kHeight);
  EXPECT_EQ(coll.front_floor, 0);
  EXPECT_EQ(coll.left_ceiling, -2048 + kHeight);
  EXPECT_EQ(coll.shift_x, 0);
  EXPECT_EQ(coll.shift_y, 0);
  EXPECT_EQ(coll.shift_z, 0);
  EXPECT_EQ(coll.trigger, nullptr);
  EXPECT_EQ(coll.hit_static, 0);
}

// A block ahead moves the body along the axis of its quadrant by the square edge shift and takes
// back the step on the other axis. For North the probe at 6184 needs -41 to reach 6143, and the
// sideways step of 7 becomes -7.
TEST_F(Collision, WallAheadPushesBackOnEachSideAndAtCorners) {
  Load();
  // Each move ends at (x, z) after a step of (7 sideways, 20 ahead) or the like.
  struct Case {
    const char* name;
    uint16_t facing;
    int32_t x, z, step_x, step_z;
    int32_t shift_x, shift_z;
  };
  // In CornerQuarterRight the facing 0x2000 belongs to quadrant 1, so x decides. The probe's x
  // 1184 and the body's x 1084 share square 1, which gives no x shift, and the z step of 14 is
  // undone.
  const Case cases[] = {
      {"North", 0, 3584, 6084, 7, 20, -7, -41},
      {"South", 0x8000, 3584, 1084, 7, -20, -7, 41},
      {"East", 0x4000, 6084, 1536, 20, 7, -41, -7},
      {"West", 0xC000, 1084, 3584, -20, 7, 41, -7},
      {"CornerFacingNorth", 0, 1084, 6084, -5, 20, 5, -41},
      {"CornerFacingWest", 0xC000, 1084, 6084, -20, 5, 41, -5},
      // Front probe at (1184, 6154): the wall is ahead along z, the x edge is not crossed.
      {"CornerQuarterRight", 0x2000, 1084, 6084, 14, 14, 0, -14},
      // Front probe at (1013, 6184): in quadrant 0 the z edge decides.
      {"CornerQuarterLeft", 0xE000, 1084, 6084, -14, 14, 14, -41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollisionRecord coll = Move(c.facing, c.step_x, c.step_z);
    Probe(coll, c.x, 0, c.z);
    EXPECT_EQ(coll.coll_type, kCollideFront);
    EXPECT_EQ(coll.front_floor, kNoHeight);
    EXPECT_EQ(coll.shift_x, c.shift_x);
    EXPECT_EQ(coll.shift_y, 0);
    EXPECT_EQ(coll.shift_z, c.shift_z);
  }
}

// A wall at the side pushes along the sideways axis alone and keeps the step along the facing, so
// the body can slide on: the step of 3 and 3 leaves no trace in the other shift. For NorthWallLeft
// the left probe at x 984 is moved by 41 to 1025.
TEST_F(Collision, WallBesidePushesSideways) {
  Load();
  struct Case {
    const char* name;
    uint16_t facing;
    int32_t x, z;
    int16_t type;
    int32_t shift_x, shift_z;
  };
  const Case cases[] = {
      {"NorthWallLeft", 0, 1084, 3584, kCollideLeft, 41, 0},
      {"NorthWallRight", 0, 6084, 1536, kCollideRight, -41, 0},
      {"EastWallLeft", 0x4000, 3584, 6084, kCollideLeft, 0, -41},
      {"EastWallRight", 0x4000, 3584, 1084, kCollideRight, 0, 41},
      {"SouthWallRight", 0x8000, 1084, 3584, kCollideRight, 41, 0},
      {"SouthWallLeft", 0x8000, 6084, 1536, kCollideLeft, -41, 0},
      {"WestWallLeft", 0xC000, 3584, 1084, kCollideLeft, 0, 41},
      {"WestWallRight", 0xC000, 3584, 6084, kCollideRight, 0, -41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CollisionRecord coll = Move(c.facing, 3, 3);
    Probe(coll, c.x, 0, c.z);
    EXPECT_EQ(coll.coll_type, c.type);
    EXPECT_EQ(coll.shift_x, c.shift_x);
    EXPECT_EQ(coll.shift_z, c.shift_z);
  }
}

TEST_F(Collision, StepsUpAndDownWithinTheLimits) {
  struct Case {
    int8_t front_floor;  // in 256 steps, of the square ahead
    int32_t step_down, step_up;
    int16_t type;
  };
  // The limits themselves are allowed: a drop of 256 passes with a limit of 256 and blocks with
  // 255, and a rise of 256 passes with -256 and blocks with -255.
  const Case cases[] = {
      {-1, 384, -384, 0}, {-2, 384, -384, kCollideFront},
      {1, 384, -384, 0},  {2, 384, -384, kCollideFront},
      {1, 256, -384, 0},  {1, 255, -384, kCollideFront},
      {-1, 384, -256, 0}, {-1, 384, -255, kCollideFront},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << int{c.front_floor} << " " << c.step_down << " " << c.step_up);
    Load([&](LevelDescription& level) { level.rooms[0].At(3, 4).floor = c.front_floor; });
    CollisionRecord coll = Move(0, 0, 20);
    coll.step_down_limit = c.step_down;
    coll.step_up_limit = c.step_up;
    // The front probe is at z 4136, in square (3, 4), which starts at 4096. A block therefore
    // shifts the body by -41, bringing the probe to 4095.
    Probe(coll, 3584, 0, 4036);
    EXPECT_EQ(coll.front_floor, c.front_floor * 256);
    EXPECT_EQ(coll.coll_type, c.type);
    EXPECT_EQ(coll.shift_z, c.type ? -41 : 0);
  }
}

TEST_F(Collision, LowCeilings) {
  struct Case {
    const char* name;
    int8_t mid_ceiling, front_ceiling;  // in 256 steps: squares (3, 3) and (3, 4)
    int32_t y, height, ceiling_limit;
    int16_t type;
    int32_t shift_y, shift_z;
  };
  // Ceilings count from the head. In TopOnly the head is at -200 - 668 = -868 and the ceiling at
  // -768, so the body goes down by 100. In the Front...TheLimit cases the ceiling ahead is at -768
  // + 668 = -100: above the limit it is a wall, equal to it the step is undone, and below it the
  // way is free. In NoRoomToStand the height of 768 leaves no gap between floor and ceiling, so
  // the step is undone, while 767 leaves one unit.
  const Case cases[] = {
      // Rising 200 above the floor with the centre's ceiling 100 too low: pushed down,
      // unless a ceiling ahead blocks.
      {"TopOnly", -3, -8, -200, 668, 0, kCollideTop, 100, 0},
      {"TopJustTouching", -3, -8, -100, 668, 0, kCollideTop, 0, 0},
      {"TopThenFront", -3, -3, -200, 668, 0, kCollideFront, 100, -41},
      {"FrontAtTheLimit", -8, -3, 0, 668, -100, kCollideTopFront, -6, -20},
      {"FrontBelowTheLimit", -8, -3, 0, 668, -101, kCollideFront, 0, -41},
      {"FrontAboveTheLimit", -8, -3, 0, 668, -99, 0, 0, 0},
      {"NoRoomToStand", -3, -8, 0, 768, 0, kCollideClamp, -6, -20},
      {"JustRoomToStand", -3, -8, 0, 767, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load([&](LevelDescription& level) {
      level.rooms[0].At(3, 3).ceiling = c.mid_ceiling;
      level.rooms[0].At(3, 4).ceiling = c.front_ceiling;
    });
    CollisionRecord coll = Move(0, 0, 20);
    // Still relative here, as Probe adds y. An undone step therefore shows as -6 in shift_y and
    // -20 in shift_z, which sets it apart from the edge shift of -41.
    coll.old_y = -6;
    coll.ceiling_limit = c.ceiling_limit;
    Probe(coll, 3584, c.y, 4036, 0, c.height);
    EXPECT_EQ(coll.coll_type, c.type);
    EXPECT_EQ(coll.shift_y, c.shift_y);
    EXPECT_EQ(coll.shift_z, c.shift_z);
  }
}

// The centre's ceiling is measured where the body stands: under a ceiling that slopes along
// x, a point and its mirror across the square's diagonal find different heights.
TEST_F(Collision, CentreCeilingIsMeasuredAtTheBody) {
  // The slope of 2 along x raises the ceiling by a quarter of 2 per unit: 100 * 2 / 4 = 50 and 900
  // * 2 / 4 = 450. Reading the ceiling with x and z exchanged would swap the two expected values.
  Load([](LevelDescription& level) {
    level.rooms[0].At(3, 3).floor_data_index =
        FloorList().CeilingSlope(0, 2).Append(level.floor_data);
  });
  struct Case {
    int32_t x, z;
    int32_t mid_ceiling;
  } cases[] = {
      {3072 + 100, 3072 + 900, -2048 - 50 + kHeight},
      {3072 + 900, 3072 + 100, -2048 - 450 + kHeight},
  };
  for (const Case& c : cases) {
    CollisionRecord coll = Move(0);
    Probe(coll, c.x, 0, c.z);
    EXPECT_EQ(coll.mid_ceiling, c.mid_ceiling) << c.x << " " << c.z;
  }
}

// The centre at x 1000 is inside the wall column 0. With no floor to measure from, the body
// returns to its old position on all three axes, including y, and no edge shift is worked out.
TEST_F(Collision, NoFloorAtTheCentreGoesBack) {
  Load();
  CollisionRecord coll = Move(0xC000, -30, 4);
  coll.old_y = 9;
  Probe(coll, 1000, 0, 3584);
  EXPECT_EQ(coll.mid_floor, kNoHeight);
  EXPECT_EQ(coll.coll_type, kCollideFront);
  EXPECT_EQ(coll.shift_x, 30);
  EXPECT_EQ(coll.shift_y, 9);
  EXPECT_EQ(coll.shift_z, -4);
}

TEST_F(Collision, StaticBoxIsPlacedByTheMeshHeading) {
  // The body stands on the mesh's origin. A push larger than the radius is a block ahead:
  // facing +z the push along z shows, facing +x the push along x.
  struct Case {
    uint16_t heading;
    int32_t sx, sz;
  };
  // The smaller way out on an axis is taken. At heading 0 the body spans -100..100 and the box x
  // -200..100, so the x choices are -300 and 200, and the z choices -150 and 400. A quarter turn
  // takes the box's z range to x and its negated x range to z, giving x -50..300 and z -100..200.
  const Case cases[] = {
      {0, 200, -150}, {0x4000, -150, -200}, {0x8000, -200, 150}, {0xC000, 150, 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heading);
    Load([&](LevelDescription& level) {
      level.rooms[0].statics = {RoomStaticMesh{3584, 0, 3584, c.heading, 4096, kStaticBox}};
    });
    CollisionRecord coll = Move(0);
    // CollideStaticMeshes takes the quadrant from the record. ProbeCollision works it out from the
    // facing, so a direct call has to set it by hand.
    coll.quadrant = 0;
    EXPECT_EQ(CollideStaticMeshes(&coll, 3584, 0, 3584, 0, kHeight), 1);
    EXPECT_EQ(coll.hit_static, 1);
    EXPECT_EQ(coll.coll_type, kCollideFront);
    EXPECT_EQ(coll.shift_z, c.sz);
    coll = Move(0x4000);
    coll.quadrant = 1;
    EXPECT_EQ(CollideStaticMeshes(&coll, 3584, 0, 3584, 0, kHeight), 1);
    EXPECT_EQ(coll.coll_type, kCollideFront);
    EXPECT_EQ(coll.shift_x, c.sx);
  }
}

TEST_F(Collision, StaticBoxPushesBySideAndQuadrant) {
  Load([](LevelDescription& level) {
    level.rooms[0].statics = {RoomStaticMesh{3584, 0, 3584, 0, 4096, kStaticBox}};
  });
  // Box x 3384..3684, z 3534..3884. At (3300, 3700) the push is (-16, -266); at (3500, 3450)
  // it is (-216, -16); at (3730, 3700) (54, -266).
  struct Case {
    int32_t x, z;
    int16_t quadrant;
    int16_t type;
    int32_t shift_x, shift_z;
  };
  // The sideways push is looked at first. If it is within the radius of 100 the body is moved
  // sideways only: facing +z at (3300, 3700), the x push of -16 makes a hit on the right. Facing
  // +x there, the sideways push is -266, too large, so it is a block ahead: x moves by -16 and the
  // z step of 5 is undone.
  const Case cases[] = {
      {3300, 3700, 0, kCollideRight, -16, 0},
      {3300, 3700, 2, kCollideLeft, -16, 0},
      {3300, 3700, 1, kCollideFront, -16, -5},
      {3300, 3700, 3, kCollideFront, -16, -5},
      {3500, 3450, 1, kCollideLeft, 0, -16},
      {3500, 3450, 3, kCollideRight, 0, -16},
      {3500, 3450, 0, kCollideFront, -5, -16},
      {3500, 3450, 2, kCollideFront, -5, -16},
      {3730, 3700, 0, kCollideLeft, 54, 0},
      {3730, 3700, 2, kCollideRight, 54, 0},
      // Centred on the box both ways: a tie pushes toward +x and +z.
      {3534, 3709, 0, kCollideFront, -5, 275},
      {3534, 3709, 1, kCollideFront, 250, -5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.z << " quadrant " << c.quadrant);
    CollisionRecord coll = Move(0, 5, 5);
    coll.old_x += c.x;
    coll.old_z += c.z;
    coll.quadrant = c.quadrant;
    EXPECT_EQ(CollideStaticMeshes(&coll, c.x, 0, c.z, 0, kHeight), 1);
    EXPECT_EQ(coll.coll_type, c.type);
    EXPECT_EQ(coll.shift_x, c.shift_x);
    EXPECT_EQ(coll.shift_z, c.shift_z);
  }
}

TEST_F(Collision, StaticMeshesThatDoNotCollide) {
  struct Case {
    const char* name;
    RoomStaticMesh mesh;
    int32_t y;
  };
  // Touching is not overlapping. In BoxBelowTheFeet the box spans y 0..500 and its top just meets
  // the feet at 0; in BoxTouchingOnly its left side is at 3884 - 200 = 3684, exactly the body's
  // right edge.
  const Case cases[] = {
      {"NoCollisionFlag", {3584, 0, 3584, 0, 4096, kStaticLoose}, 0},
      {"BoxBelowTheFeet", {3584, 500, 3584, 0, 4096, kStaticBox}, 0},
      {"BoxTouchingOnly", {3584 + 300, 0, 3584, 0, 4096, kStaticBox}, 0},  // x min = x + r
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load([&](LevelDescription& level) { level.rooms[0].statics = {c.mesh}; });
    CollisionRecord coll = Move(0);
    // A stale value shows that the call clears the field even when nothing is hit.
    coll.hit_static = 7;
    EXPECT_EQ(CollideStaticMeshes(&coll, 3584, c.y, 3584, 0, kHeight), 0);
    EXPECT_EQ(coll.hit_static, 0);
    EXPECT_EQ(coll.coll_type, 0);
  }
}

TEST_F(Collision, FirstOverlappingStaticDecides) {
  // The same box twice in one place, turned opposite ways: the first in the list pushes by 150 in
  // z and the second would push by -150, so the sign tells which one was used.
  Load([](LevelDescription& level) {
    level.rooms[0].statics = {RoomStaticMesh{3584, 0, 3584, 0x8000, 4096, kStaticBox},
                              RoomStaticMesh{3584, 0, 3584, 0, 4096, kStaticBox}};
  });
  CollisionRecord coll = Move(0);
  coll.quadrant = 0;
  ASSERT_EQ(CollideStaticMeshes(&coll, 3584, 0, 3584, 0, kHeight), 1);
  EXPECT_EQ(coll.shift_z, 150);  // the 0x8000 box, listed first
}

TEST_F(Collision, ProbeKeepsTheStaticPushUnlessAWallReplacesIt) {
  for (const bool wall_ahead : {false, true}) {
    SCOPED_TRACE(wall_ahead);
    Load([&](LevelDescription& level) {
      level.rooms[0].statics = {RoomStaticMesh{3584, 0, 5500, 0, 4096, kStaticBox}};
      // The floor at -1024 is a rise far beyond the step limit of -384, so the square counts as a
      // wall ahead.
      if (wall_ahead) level.rooms[0].At(3, 5).floor = -4;
    });
    // At (3730, 5500) facing +z the box (x 3384..3684) pushes +54 from the left; the front
    // probe at z 5600 is in square (3, 5).
    CollisionRecord coll = Move(0, 0, 10);
    Probe(coll, 3730, 0, 5500);
    EXPECT_EQ(coll.hit_static, 1);
    if (wall_ahead) {
      EXPECT_EQ(coll.coll_type, kCollideFront);
      EXPECT_EQ(coll.shift_x, 0);
      // Both coordinates lie in square 5, so this is 0. The x shift is 0 because the move had no
      // sideways step. The static's 54 is thus fully replaced, though hit_static still records the
      // contact.
      EXPECT_EQ(coll.shift_z, SectorEdgeShift(5600, 5500));
    } else {
      EXPECT_EQ(coll.coll_type, kCollideLeft);
      EXPECT_EQ(coll.shift_x, 54);
      EXPECT_EQ(coll.shift_z, 0);
    }
  }
}

TEST_F(Collision, ProbesReachAcrossPortals) {
  Load();
  // Facing east from room 0, the front probe at x 6184 lies in room 1, one step up.
  CollisionRecord coll = Move(0x4000, 20, 0);
  Probe(coll, 6084, 0, 3584);
  EXPECT_EQ(coll.front_floor, -256);
  EXPECT_EQ(coll.coll_type, 0);
  ASSERT_GE(NearbyRoomCount, 2);
  // The list starts from the room the side probes ended in.
  EXPECT_EQ(NearbyRooms[0], 1);
  EXPECT_EQ(NearbyRooms[1], 0);

  coll = Move(0x4000, 20, 0);
  // The rise of 256 into room 1 now exceeds the limit, so the edge shift moves the probe from 6184
  // back to 6143, on room 0's side of the portal.
  coll.step_up_limit = -200;
  Probe(coll, 6084, 0, 3584);
  EXPECT_EQ(coll.coll_type, kCollideFront);
  EXPECT_EQ(coll.shift_x, -41);
  EXPECT_EQ(coll.shift_z, 0);
}

TEST_F(Collision, NearbyRoomsListEachRoomOnce) {
  Load();
  struct Case {
    int32_t x, z, radius;
    std::vector<int16_t> rooms;
  };
  // The portal's edge is at x 6144. From 6000 the body reaches 6150 and touches room 1; from 6300
  // it reaches back just to 6150 and no longer touches room 0. At (6000, 2100) one corner, (6150,
  // 2250), is in the portal's rows, which start at z 2048. At z 1850 the farthest corner is at
  // 2000, still in the solid row 1.
  const Case cases[] = {
      {3584, 3584, 150, {0}},
      {6000, 3584, 150, {0, 1}},
      {6200, 3584, 150, {1, 0}},
      {6300, 3584, 150, {1}},
      // Beside a corner of the portal each corner of the body alone reaches the other room.
      {6000, 2100, 150, {0, 1}},
      {6000, 5050, 150, {0, 1}},
      {6250, 2100, 150, {1, 0}},
      {6250, 5050, 150, {1, 0}},
      {6000, 1850, 150, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    int16_t room = 0;
    // FindSector changes the room it is given to the one holding the point. The search starts
    // there, which is why room 1 comes first for x 6200.
    FindSector(c.x, -100, c.z, &room);
    GatherNearbyRooms(c.x, -100, c.z, c.radius, 800, room);
    EXPECT_EQ(std::vector<int16_t>(NearbyRooms, NearbyRooms + NearbyRoomCount), c.rooms);
  }
}

// The corners are taken at the feet and at the head: a room above is near a tall body.
TEST_F(Collision, NearbyRoomsReachUpToTheHead) {
  Load([](LevelDescription& level) {
    // Room 2 lies on top of room 0, with its floor at -2048, and is joined to it through square
    // (3, 3). From y -100 a height of 800 reaches -900, still in room 0, while 3000 reaches -3100,
    // inside room 2.
    level.rooms.push_back(testsupport::WalledRoom(0, 0, 7, 7, -8, -16));
    testsupport::Stack(level, 2, 0, 3, 3);
  });
  const struct {
    int32_t height;
    std::vector<int16_t> rooms;
  } cases[] = {{800, {0}}, {3000, {0, 2}}};
  for (const auto& c : cases) {
    GatherNearbyRooms(3584, -100, 3584, 150, c.height, 0);
    EXPECT_EQ(std::vector<int16_t>(NearbyRooms, NearbyRooms + NearbyRoomCount), c.rooms)
        << c.height;
  }
}

TEST_F(Collision, StaticInTheNextRoomIsHitAcrossThePortal) {
  Load([](LevelDescription& level) {
    level.statics[0].collision_box = BoundingBox{-100, 100, -200, 0, -100, 100};
    // The box spans x 6050..6250 and the body's right edge is at 6100, hence the push of -50. That
    // edge stops short of the portal at 6144, so the mesh is found only if the search for rooms
    // reaches farther than the radius.
    level.rooms[1].statics = {RoomStaticMesh{6150, -256, 3584, 0, 4096, kStaticBox}};
  });
  CollisionRecord coll = Move(0x4000, 10, 0);
  coll.old_x += 6000;
  coll.old_z += 3584;
  coll.quadrant = 1;
  ASSERT_EQ(CollideStaticMeshes(&coll, 6000, 0, 3584, 0, kHeight), 1);
  EXPECT_EQ(coll.coll_type, kCollideFront);
  EXPECT_EQ(coll.shift_x, -50);
  EXPECT_EQ(coll.shift_z, 0);
}

TEST_F(Collision, PlayerChangesRoomWhereItsPointLies) {
  Load();
  struct Case {
    int32_t x, offset;
    int16_t room;
    int32_t floor;
  };
  // The cases build on each other because the level is loaded once: the last one starts in room 1
  // and has to find the way back to room 0.
  const Case cases[] = {
      {3584, 0, 0, 0}, {6300, 0, 1, -256}, {6300, -300, 1, -256}, {5000, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    Item& player = Items[0];
    player.pos.x = c.x;
    player.pos.z = 3584;
    UpdatePlayerRoom(&player, c.offset);
    EXPECT_EQ(player.room_number, c.room);
    EXPECT_EQ(player.floor, c.floor);
    bool listed = false;
    // Being in a room also means being linked into its item list, so the list is walked from the
    // room's first item to find item 0, the player.
    for (int16_t i = Rooms[c.room].item_number; i != kNoItem; i = Items[i].next_item) {
      listed = listed || i == 0;
    }
    EXPECT_TRUE(listed);
  }
}

TEST_F(Collision, ShiftIsAppliedOnceAndCleared) {
  Load();
  Item item{};
  item.pos = {100, 200, 300, 0, 0, 0};
  CollisionRecord coll{};
  coll.shift_x = -41;
  coll.shift_y = 7;
  coll.shift_z = 925;
  ApplyCollisionShift(&item, &coll);
  // The second call must change nothing, since the first one clears the shifts: z is 300 + 925 =
  // 1225, and not 2150.
  ApplyCollisionShift(&item, &coll);
  EXPECT_EQ(item.pos, (Position3D{59, 207, 1225, 0, 0, 0}));
}

TEST_F(Collision, FloorSlopeWordUnderAPoint) {
  Load([](LevelDescription& level) {
    auto& data = level.floor_data;
    level.rooms[0].At(2, 2).floor_data_index = FloorList().FloorSlope(1, -2).Append(data);
    level.rooms[0].At(2, 3).floor_data_index = FloorList().Deadly().Append(data);
    // Square (4, 4) opens down into room 2, whose floor there slopes.
    level.rooms.push_back(testsupport::WalledRoom(0, 0, 7, 7, 8, 0));
    testsupport::Stack(level, 0, 2, 4, 4);
    level.rooms[2].At(4, 4).floor_data_index = FloorList().FloorSlope(-1, 1).Append(data);
  });
  struct Case {
    int xi, zi;
    int32_t y;
    uint16_t word;
  };
  // The slope counts up to 512 above the floor, that value included: over the floor at 0, -512
  // finds it and -513 does not. For the square that opens into room 2 the distance is taken from
  // the lower floor, 2048 - 512 = 1536. A square whose floor data holds no slope entry gives 0.
  const Case cases[] = {
      {2, 2, -500, SlopeWord(1, -2)},
      {2, 2, -512, SlopeWord(1, -2)},
      {2, 2, -513, 0},
      {2, 2, -600, 0},
      {2, 3, 0, 0},
      {3, 3, 0, 0},
      {4, 4, 1536, SlopeWord(-1, 1)},  // room 2's floor at 2048
      {4, 4, 1535, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xi << "," << c.zi << " y " << c.y);
    const Sector& sector = RoomSector(Rooms[0], c.xi, c.zi);
    EXPECT_EQ(GetFloorSlopeWord(&sector, c.xi * 1024 + 512, c.y, c.zi * 1024 + 512), c.word);
  }
  // The probe reads it under the centre at the player's height.
  CollisionRecord coll = Move(0);
  // The probe gets y 0 both times, so just the player's own height changes the result: -500 is
  // within 512 of the floor and -600 is not.
  PlayerItem->pos.y = -500;
  Probe(coll, 2560, 0, 2560);
  EXPECT_EQ(coll.slope_x, -2);
  EXPECT_EQ(coll.slope_z, 1);
  PlayerItem->pos.y = -600;
  Probe(coll, 2560, 0, 2560);
  EXPECT_EQ(coll.slope_x, 0);
  EXPECT_EQ(coll.slope_z, 0);
}

TEST_F(Collision, FlagsTurnSteepSlopesAndDeadlyFloorsIntoWallsOrDrops) {
  // The square ahead, (3, 4); the front probe is at z 4136 (z fraction 40).
  struct Case {
    const char* name;
    int8_t floor;
    int z_slope;  // 0: no slope
    bool deadly;
    uint16_t flags;
    int32_t front_floor;
    int16_t type;
  };
  // At z fraction 40 a slope of -3 lowers the floor by 40 * 3 / 4 = 30, giving -226 or 286, and a
  // slope of -2 by 20, giving -236. A wall needs a steep slope on a floor above the feet; a pit
  // needs a steep slope or a deadly floor below them. The replaced heights lie beyond the step
  // limits, so they block as a front hit.
  const Case cases[] = {
      {"SteepRiseAsIs", -1, -3, false, 0, -226, 0},
      {"SteepRiseAsWall", -1, -3, false, kSlopesAreWalls, kSlopeWallFloor, kCollideFront},
      {"SteepRiseNotAPit", -1, -3, false, kSlopesArePits, -226, 0},
      {"GentleRiseNotAWall", -1, -2, false, kSlopesAreWalls, -236, 0},
      {"SteepDropAsIs", 1, -3, false, 0, 286, 0},
      {"SteepDropAsPit", 1, -3, false, kSlopesArePits, kPitFloor, kCollideFront},
      {"SteepDropNotAWall", 1, -3, false, kSlopesAreWalls, 286, 0},
      {"DeadlyAsIs", 1, 0, true, 0, 256, 0},
      {"DeadlyAsPit", 1, 0, true, kLavaIsPit, kPitFloor, kCollideFront},
      {"DeadlyAboveNotAPit", -1, 0, true, kLavaIsPit, -256, 0},
      {"SafeNotAPit", 1, 0, false, kLavaIsPit, 256, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load([&](LevelDescription& level) {
      level.rooms[0].At(3, 4).floor = c.floor;
      FloorList list;
      if (c.z_slope) list.FloorSlope(c.z_slope, 0);
      if (c.deadly) list.Deadly();
      if (c.z_slope || c.deadly) {
        level.rooms[0].At(3, 4).floor_data_index = list.Append(level.floor_data);
      }
    });
    CollisionRecord coll = Move(0, 0, 20);
    coll.flags = c.flags;
    Probe(coll, 3584, 0, 4036);
    EXPECT_EQ(coll.front_floor, c.front_floor);
    // Type 2 marks a slope steeper than 2, type 1 a gentler one and 0 a flat floor. It is reported
    // whether or not a flag has replaced the floor height.
    EXPECT_EQ(coll.front_type, c.z_slope ? (std::abs(c.z_slope) > 2 ? 2 : 1) : 0);
    EXPECT_EQ(coll.coll_type, c.type);
  }
}

TEST_F(Collision, CentreTriggerEntryIsReported) {
  uint16_t index = 0;
  Load([&](LevelDescription& level) {
    // The index is known once the entry has been appended, during Load, so it is captured by
    // reference and used afterwards to find the same entry in the loaded FloorData.
    index = FloorList().Deadly().Append(level.floor_data);
    level.rooms[0].At(3, 3).floor_data_index = index;
  });
  CollisionRecord coll = Move(0);
  Probe(coll, 3584, 0, 3584);
  EXPECT_EQ(coll.trigger, FloorData + index);
}

}  // namespace
