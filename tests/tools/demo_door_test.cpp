// The training level's door, shut at the start and opened by pulling the lever in the hall,
// and the crate behind it, pushed across the annex.
#include <gtest/gtest.h>

#include "frontend/level_sequence.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/tools/demo_items.h"
#include "tools/demo/demo_levels.h"
#include "tools/demo/world_map.h"
#include "world/camera.h"
#include "world/control.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using demotest::DoorwayFloor;
using demotest::FindItem;

constexpr int16_t kSwitchObject = 55;
constexpr int16_t kDoorObject = 57;
constexpr int16_t kBlockObject = 48;

// The training level loaded and its player set up as a level start does.
void LoadTrainingLevel(testsupport::LevelFixture& fixture) {
  const tools::demo::DemoLevel demo = tools::demo::MakeDemoLevel(0);
  ASSERT_EQ(fixture.Load(demo.level), 1) << MessageBuffer;
  Player = PlayerData{};
  Camera = CameraRecord{};
  CurrentLevel = 0;
  SetupPlayer();
}

// The floor in the middle of the square at (x, z), found from the room.
int16_t FloorAt(int32_t x, int32_t z, int16_t room) {
  const Sector* sector = FindSector(x, -100, z, &room);
  return GetHeight(sector, x, -100, z);
}

TEST(DemoDoor, TheHallLeverOpensTheAnnexDoor) {
  testsupport::LevelFixture fixture;
  LoadTrainingLevel(fixture);
  const int16_t lever = FindItem(kSwitchObject);
  const int16_t door = FindItem(kDoorObject);
  ASSERT_NE(lever, kNoItem);
  ASSERT_NE(door, kNoItem);
  EXPECT_EQ(DoorwayFloor(Items[door]), kNoHeight);

  // Before the lever, facing the wall it is on.
  Item& player = *PlayerItem;
  player.pos.x = Items[lever].pos.x;
  player.pos.z = Items[lever].pos.z - 400;
  player.pos.y_rot = Items[lever].pos.y_rot;
  int frame = 0;
  for (; frame < 150 && DoorwayFloor(Items[door]) == kNoHeight; ++frame) {
    InputFlags = frame < 5 ? kInputAction : 0;
    PlayerControl();
    RunActiveControls();
  }
  EXPECT_LT(frame, 150);
  EXPECT_EQ(DoorwayFloor(Items[door]), 0);
}

TEST(DemoDoor, TheAnnexCrateGoesOneSquareOnAPush) {
  testsupport::LevelFixture fixture;
  LoadTrainingLevel(fixture);
  const int16_t crate = FindItem(kBlockObject);
  ASSERT_NE(crate, kNoItem);
  const Item& block = Items[crate];
  const Position3D start = block.pos;
  EXPECT_EQ(FloorAt(start.x, start.z, block.room_number), start.y - 1024);

  // In the annex on the square before the crate, facing it along +x.
  Item& player = *PlayerItem;
  player.pos = Position3D{start.x - 600, start.y, start.z, 0, 0x4000, 0};
  MoveItemToRoom(static_cast<int16_t>(&player - Items), block.room_number);
  // Take hold, push once, and let the push run to its end.
  bool started = false;
  int frame = 0;
  for (; frame < 200; ++frame) {
    InputFlags = kInputAction | (frame >= 5 && !started ? kInputForward : 0);
    PlayerControl();
    RunActiveControls();
    if (ItemStatusField(block) == kItemActive) {
      started = true;
    } else if (started) {
      break;
    }
  }
  EXPECT_LT(frame, 200);
  EXPECT_EQ(block.pos.x, start.x + 1024);
  EXPECT_EQ(block.pos.z, start.z);
  EXPECT_EQ(FloorAt(start.x, start.z, block.room_number), start.y);
  EXPECT_EQ(FloorAt(start.x + 1024, start.z, block.room_number), start.y - 1024);
}

}  // namespace
