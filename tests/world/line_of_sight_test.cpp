// Lines of sight across the sector grid: clear lines, walls, floors and ceilings in the way,
// targets under the floor or over the ceiling, and lines through portals.
#include "world/line_of_sight.h"

#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/world/room_levels.h"
#include "world/level_encoding.h"

namespace {

// Casts lines through a loaded level of two overlapping rooms and checks both the result and the
// point where each line ends. The target is input and output at once: it comes back as the last
// point reached, with the number of the room that holds it. One test goes through LineOfSight, the
// other calls the walks along a single axis directly, where a result of -1 is told apart from 0.
// The fixture places the obstacles, and the expected points follow from their positions.
constexpr int8_t kWall = kNoHeight / kHeightStep;

// Room 0: 8 x 8 squares, floor 0, ceiling -2048, with wall squares at (2, 5) and (6, 3) (the
// latter just beyond a portal of room 1), a floor at
// (5, 2) that rises from 0 at its west edge to -1024 at its east edge, and a ceiling of -512
// at (4, 4). Room 1, east of it, shares two columns with it through portals.
class LineOfSightTest : public testing::Test {
 protected:
  void SetUp() override {
    // Room 1 starts at x 6144, which is 6 squares of 1024, so its columns 0 and 1 cover columns 6
    // and 7 of room 0.
    tools::LevelDescription level =
        testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 8, 8, 0, -8),
                                   testsupport::WalledRoom(6144, 0, 6, 8, 0, -8)});
    tools::LevelRoom& room = level.rooms[0];
    // Floor and ceiling both set to kWall make the square solid. Sector heights are in steps of
    // 256, so -2 below is a height of -512.
    room.At(2, 5).floor = room.At(2, 5).ceiling = kWall;
    room.At(6, 3).floor = room.At(6, 3).ceiling = kWall;
    room.At(5, 2).floor = -4;
    room.At(5, 2).floor_data_index = tools::FloorList().FloorSlope(0, 4).Append(level.floor_data);
    room.At(4, 4).ceiling = -2;
    // Rows 0 and 7 are left out, as they are the rooms' outer walls. Each room leads to the other
    // from its far column: 7 in room 0, 0 in room 1.
    for (int zi = 1; zi <= 6; ++zi) {
      testsupport::AddPortal(level, 0, 7, zi, 1);
      testsupport::AddPortal(level, 1, 0, zi, 0);
    }
    ASSERT_EQ(fixture_.Load(level), 1) << MessageBuffer;
  }

  testsupport::LevelFixture fixture_;
};

struct SightCase {
  const char* name;
  GameVector start;
  GameVector target;  // its room is an output
  int result;
  GameVector after;
};

TEST_F(LineOfSightTest, ClearAndBlockedLines) {
  // A blocked line stops on the last unit before the obstacle: row 5 begins at z 5120, so going up
  // ends at 5119, and coming down it ends at 6144. Under the floor, y goes from -500 to 300 and
  // reaches 0 after 500 of 800, so x moves 300 * 500 / 800 = 187 to 1687. Targets start with room
  // -1 to show that the room is filled in.
  const SightCase cases[] = {
      {"same square", {1500, -500, 1500, 0}, {1800, -600, 1800, -1}, 1, {1800, -600, 1800, 0}},
      {"target under the floor of its square",
       {1500, -500, 1500, 0},
       {1800, 300, 1800, -1},
       0,
       {1687, 0, 1687, 0}},
      {"target over the ceiling of its square",
       {1500, -500, 1500, 0},
       {1800, -2500, 1800, -1},
       0,
       {1732, -2048, 1732, 0}},
      {"straight along x", {1500, -500, 1500, 0}, {5500, -500, 1500, -1}, 1, {5500, -500, 1500, 0}},
      {"diagonal over open squares",
       {1500, -500, 1500, 0},
       {4500, -1000, 3500, -1},
       1,
       {4500, -1000, 3500, 0}},
      {"wall ahead along +z",
       {2500, -500, 2500, 0},
       {2500, -500, 6500, -1},
       0,
       {2500, -500, 5119, 0}},
      {"wall ahead along -z",
       {2500, -500, 6500, 0},
       {2500, -500, 1500, -1},
       0,
       {2500, -500, 6144, 0}},
      {"wall ahead along +x",
       {1500, -500, 5500, 0},
       {4500, -500, 5500, -1},
       0,
       {2047, -500, 5500, 0}},
      {"rising floor inside a square",
       {4500, -500, 2500, 0},
       {6500, -500, 2500, -1},
       0,
       {6143, -500, 2500, 0}},
      {"the shorter walk meets the rising floor, the longer one is clear",
       {6000, -1000, 2100, 0},
       {6200, -1000, 2800, -1},
       0,
       {6143, -1000, 2600, 0}},
      {"low ceiling beyond a boundary",
       {4500, -1000, 2500, 0},
       {4500, -1000, 5500, -1},
       0,
       {4500, -1000, 4095, 0}},
      {"east through the portal",
       {6500, -500, 1500, 0},
       {9700, -500, 1500, -1},
       1,
       {9700, -500, 1500, 1}},
      {"wall just beyond a portal",
       {9700, -500, 3500, 1},
       {5500, -500, 3500, -1},
       0,
       {7168, -500, 3500, 1}},
      {"west through the portal",
       {9700, -500, 1500, 1},
       {6500, -500, 1500, -1},
       1,
       {6500, -500, 1500, 0}},
  };
  for (const SightCase& c : cases) {
    // A copy, because the call overwrites the target with the point reached.
    GameVector target = c.target;
    EXPECT_EQ(LineOfSight(&c.start, &target), c.result) << c.name;
    EXPECT_EQ(target, c.after) << c.name;
  }
}

struct StepCase {
  const char* name;
  bool along_z;
  GameVector start;
  GameVector target;
  // 1 when the walk reaches the target, 0 when a solid square stops it, -1 when the line passes
  // under the floor.
  int result;
  GameVector after;
};

TEST_F(LineOfSightTest, AxisWalks) {
  // With no movement along the axis the target comes back untouched, even its made-up room 7. The
  // floor case is the line that LineOfSight answers with 0 above: at x 6143 the slope has risen to
  // about -1023, so y -500 is beneath it.
  const StepCase cases[] = {
      {"no movement along the axis",
       true,
       {1500, -500, 1500, 0},
       {5500, -500, 1500, 7},
       1,
       {5500, -500, 1500, 7}},
      {"solid beyond a boundary",
       true,
       {2500, -500, 2500, 0},
       {2500, -500, 6500, -1},
       0,
       {2500, -500, 5119, 0}},
      {"under the floor at a boundary",
       false,
       {4500, -500, 2500, 0},
       {6500, -500, 2500, -1},
       -1,
       {6143, -500, 2500, 0}},
      {"into the next room",
       false,
       {6500, -500, 1500, 0},
       {9700, -500, 1500, -1},
       1,
       {9700, -500, 1500, 1}},
  };
  for (const StepCase& c : cases) {
    GameVector target = c.target;
    const int result = c.along_z ? StepAlongZ(&c.start, &target) : StepAlongX(&c.start, &target);
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(target, c.after) << c.name;
  }
}

}  // namespace
