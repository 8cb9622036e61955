// A block's floor change on its square: raised and lowered, filling the square up to its
// ceiling, and the blocked bit of a blockable box.
#include "world/objects/blocks.h"

#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/world/room_levels.h"
#include "world/level_data.h"
#include "world/level_encoding.h"

namespace {

constexpr uint16_t kBlocked = 0x4000;
constexpr int8_t kSolid = kNoHeight / kHeightStep;

TEST(ChangeSectorFloor, RaisesFillsAndLowersTheSquare) {
  // Square (2, 2) is 1024 high (floor 0, ceiling -4) and lies in a blockable box.
  tools::LevelDescription level =
      testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 4, 4, 0, -4)});
  level.rooms[0].At(2, 2).box = 0;
  level.boxes[0].overlap_index = BoxOverlapField(0, 2);
  level.rooms[0].At(1, 2).box = 1;  // not blockable
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;

  Item block{};
  block.room_number = 0;
  block.pos = {2560, 0, 2560, 0, 0, 0};
  Sector& square = RoomSector(Rooms[0], 2, 2);
  const struct {
    int32_t change;
    int8_t floor;
    bool blocked;
  } steps[] = {
      {-512, -2, true},       // half a block: the floor rises by two steps
      {512, 0, false},        // and comes back
      {-1024, kSolid, true},  // a whole block reaches the ceiling and fills the square
      {1024, 0, false},       // taken away, the floor is the ceiling plus the block again
  };
  for (const auto& step : steps) {
    ChangeSectorFloor(&block, step.change);
    EXPECT_EQ(square.floor, step.floor) << step.change;
    EXPECT_EQ((Boxes[0].overlap_index & kBlocked) != 0, step.blocked) << step.change;
  }

  block.pos.x = 1536;
  ChangeSectorFloor(&block, -1024);
  EXPECT_EQ(RoomSector(Rooms[0], 1, 2).floor, kSolid);
  EXPECT_EQ(Boxes[1].overlap_index & kBlocked, 0);
}

}  // namespace
