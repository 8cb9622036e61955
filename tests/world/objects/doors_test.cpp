// Doors wall up their squares in both rooms and both flip versions while shut and give them
// back when open; the squares follow the door's animation through DoorControl.
#include "world/objects/doors.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/game_system.h"
#include "tests/world/room_levels.h"
#include "tools/object_figures.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/line_of_sight.h"

namespace {

using testsupport::SquareMiddle;

constexpr int16_t kDoorObject = 57;
constexpr uint16_t kBlocked = 0x4000;
constexpr int8_t kSolid = kNoHeight / kHeightStep;
constexpr Sector kClosed{0, -1, kNoRoom, kSolid, kNoRoom, kSolid};

// Rooms 0 and 1 lie one after the other along z and share two rows through portals: room 0's
// square (2, 3) leads into room 1 and room 1's (2, 0) back into room 0. Rooms 2 and 3 are
// their flip alternates. The door stands in room 0 on (2, 2) facing -z, so its front square
// is the portal (2, 3); behind that portal its own square is room 1's (2, 0).
// Boxes: 2 under room 1's (2, 1), 3 under room 3's (2, 1) (both blockable), 4 under room 0's
// (2, 2) (not blockable). Portals of the alternates name the normal rooms.
class Doors : public testing::Test {
 protected:
  void Load(int16_t heading, int door_xi, int door_zi) {
    level_ = testsupport::LevelOfRooms({
        testsupport::WalledRoom(0, 0, 4, 4, 0, -8),
        testsupport::WalledRoom(0, 2048, 4, 4, 0, -8),
        testsupport::WalledRoom(0, 0, 4, 4, 1, -8),
        testsupport::WalledRoom(0, 2048, 4, 4, 1, -8),
    });
    level_.rooms[0].flipped_room = 2;
    level_.rooms[1].flipped_room = 3;
    for (int r : {0, 2}) testsupport::AddPortal(level_, r, 2, 3, 1);
    for (int r : {1, 3}) testsupport::AddPortal(level_, r, 2, 0, 0);
    const Box spare = level_.boxes[0];
    for (uint16_t flags : {2, 2, 0}) {
      level_.boxes.push_back(spare);
      level_.boxes.back().overlap_index = BoxOverlapField(0, flags);
    }
    level_.rooms[1].At(2, 1).box = 2;
    level_.rooms[3].At(2, 1).box = 3;
    level_.rooms[0].At(2, 2).box = 4;
    tools::AddTwoStateFigure(level_, tools::DoorFigure(kDoorObject));
    level_.items.push_back(ItemRecord{kDoorObject, 0, SquareMiddle(0, door_xi), 0,
                                      SquareMiddle(0, door_zi), heading, 0, 0});
    ASSERT_EQ(fixture_.Load(level_), 1) << MessageBuffer;
    door_ = static_cast<int16_t>(LevelItemCount - 1);
  }

  // The sector as the level file made it.
  Sector Original(int room, int xi, int zi) { return level_.rooms[room].At(xi, zi); }

  static Sector& Square(int room, int xi, int zi) { return RoomSector(Rooms[room], xi, zi); }

  static bool Blocked(int box) { return (Boxes[box].overlap_index & kBlocked) != 0; }

  // Every square of the four rooms that differs from the level file.
  std::vector<std::vector<int>> Changed() {
    std::vector<std::vector<int>> changed;
    for (int r = 0; r < 4; ++r) {
      for (int xi = 0; xi < 4; ++xi) {
        for (int zi = 0; zi < 4; ++zi) {
          if (!(Square(r, xi, zi) == Original(r, xi, zi))) changed.push_back({r, xi, zi});
        }
      }
    }
    return changed;
  }

  // Runs the door's control until its current state is `state`; the frames taken.
  int RunUntil(int16_t state, bool triggered, int limit = 100) {
    Item& door = Items[door_];
    for (int frame = 1; frame <= limit; ++frame) {
      door.flags = triggered ? kItemCodeBits : 0;
      DoorControl(door_);
      if (door.current_anim_state == state) return frame;
    }
    return -1;
  }

  // Floor under the middle of room 0's square (2, 3), found from room 0.
  static int16_t FrontFloor() {
    int16_t room = 0;
    const int32_t x = SquareMiddle(0, 2);
    const int32_t z = SquareMiddle(0, 3);
    const Sector* sector = FindSector(x, -100, z, &room);
    return GetHeight(sector, x, -100, z);
  }

  // From the middle of room 0 to the middle of room 1's far square, through the doorway.
  static int SightThroughTheDoorway() {
    const GameVector start{SquareMiddle(0, 2), -512, SquareMiddle(0, 1), 0};
    GameVector target{SquareMiddle(0, 2), -512, SquareMiddle(2048, 2), -1};
    return LineOfSight(&start, &target);
  }

  testsupport::LevelFixture fixture_;
  tools::LevelDescription level_;
  int16_t door_ = 0;
};

TEST_F(Doors, AShutDoorWallsUpItsSquaresInBothRoomsAndBothFlipVersions) {
  Load(0, 2, 2);
  // Heading 0: the front square is z - 1024, room 0's (2, 1); no portal there.
  EXPECT_EQ(Changed(), (std::vector<std::vector<int>>{{0, 2, 1}, {2, 2, 1}}));
}

TEST_F(Doors, DoorOnAPortalClosesBothSidesAndBlocksTheBoxesBehind) {
  Load(static_cast<int16_t>(0x8000), 2, 2);
  EXPECT_EQ(Changed(), (std::vector<std::vector<int>>{{0, 2, 3}, {1, 2, 0}, {2, 2, 3}, {3, 2, 0}}));
  for (int r : {0, 2}) EXPECT_EQ(Square(r, 2, 3), kClosed) << r;
  for (int r : {1, 3}) EXPECT_EQ(Square(r, 2, 0), kClosed) << r;
  // The front squares record the box of the room their portal names (room 1 for both flip
  // versions, as alternates name the normal rooms); room 1's (2, 0) leads back to room 0's
  // (2, 2), whose box cannot be blocked.
  EXPECT_TRUE(Blocked(2));
  EXPECT_FALSE(Blocked(3));
  EXPECT_FALSE(Blocked(4));
  EXPECT_EQ(FrontFloor(), kNoHeight);
  EXPECT_EQ(SightThroughTheDoorway(), 0);
}

TEST_F(Doors, SquaresOpenAfterTheDoorLeavesTheShutStateAndCloseWhenItReturns) {
  Load(static_cast<int16_t>(0x8000), 2, 2);
  Items[door_].flags = kItemCodeBits;
  // The first frame only asks for the open state: the squares stay shut.
  DoorControl(door_);
  EXPECT_EQ(Items[door_].current_anim_state, 1);
  EXPECT_EQ(Square(0, 2, 3), kClosed);
  DoorControl(door_);
  EXPECT_TRUE(Changed().empty());
  EXPECT_FALSE(Blocked(2));
  EXPECT_FALSE(Blocked(3));
  EXPECT_EQ(FrontFloor(), 0);
  EXPECT_EQ(SightThroughTheDoorway(), 1);

  // Untriggered: the door runs its opening to the end and turns back; the squares stay open
  // for as long as it is in the open state.
  ASSERT_GT(RunUntil(0, false), 1);
  EXPECT_TRUE(Changed().empty());
  Items[door_].flags = 0;
  DoorControl(door_);
  EXPECT_EQ(Changed(), (std::vector<std::vector<int>>{{0, 2, 3}, {1, 2, 0}, {2, 2, 3}, {3, 2, 0}}));
  EXPECT_TRUE(Blocked(2));
  EXPECT_EQ(FrontFloor(), kNoHeight);
  EXPECT_EQ(SightThroughTheDoorway(), 0);
}

TEST_F(Doors, FlippingTheMapNeverOpensAShutDoor) {
  Load(static_cast<int16_t>(0x8000), 2, 2);
  // The alternate rooms' squares are walled up too, so after a swap room 0 still sees them
  // shut.
  std::swap(Rooms[0].floor, Rooms[2].floor);
  std::swap(Rooms[1].floor, Rooms[3].floor);
  EXPECT_EQ(Square(0, 2, 3), kClosed);
  EXPECT_EQ(Square(1, 2, 0), kClosed);
  EXPECT_EQ(FrontFloor(), kNoHeight);
}

TEST_F(Doors, AFrontSquareOutsideTheRoomIsLeftAlone) {
  // On the room's first row facing 0, the front square would be row -1.
  Load(0, 2, 0);
  EXPECT_TRUE(Changed().empty());
  const auto* data = static_cast<const DoorData*>(Items[door_].data);
  for (const DoorPosition& p : data->position) EXPECT_EQ(p.sector, nullptr);
  EXPECT_GT(RunUntil(1, true), 0);
  DoorControl(door_);
  EXPECT_GT(RunUntil(0, false), 0);
  DoorControl(door_);
  EXPECT_TRUE(Changed().empty());
}

}  // namespace
