// The training level's door: shut at the start, opened by pulling the lever in the hall.
#include <gtest/gtest.h>

#include "frontend/level_sequence.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/demo/demo_levels.h"
#include "tools/demo/world_map.h"
#include "world/camera.h"
#include "world/control.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

constexpr int16_t kSwitchObject = 55;
constexpr int16_t kDoorObject = 57;

int16_t FindItem(int16_t object) {
  for (int i = 0; i < LevelItemCount; ++i) {
    if (Items[i].object_number == object) return static_cast<int16_t>(i);
  }
  return kNoItem;
}

// The floor of the door's own square found from the hall, through the hall's doorway.
int16_t DoorwayFloor(const Item& door) {
  int16_t room = 0;
  const Sector* sector = FindSector(door.pos.x, -100, door.pos.z, &room);
  return GetHeight(sector, door.pos.x, -100, door.pos.z);
}

TEST(DemoDoor, TheHallLeverOpensTheAnnexDoor) {
  const tools::demo::DemoLevel demo = tools::demo::MakeDemoLevel(0);
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(demo.level), 1) << MessageBuffer;
  Player = PlayerData{};
  Camera = CameraRecord{};
  CurrentLevel = 0;
  SetupPlayer();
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

}  // namespace
