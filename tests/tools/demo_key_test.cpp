// Level 1's vault: the key lying in the first hall, taken and used at the keyhole beside
// the vault's doorway, opens the door; the scrap of map lies inside.
#include <gtest/gtest.h>

#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/tools/demo_items.h"
#include "tools/demo/demo_levels.h"
#include "world/camera.h"
#include "world/control.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/player/player_states.h"

namespace {

using demotest::DoorwayFloor;
using demotest::FindItem;

constexpr int16_t kKeyPickup = 129;
constexpr int16_t kKeyRingObject = 133;
constexpr int16_t kScrapPickup = 142;
constexpr int16_t kKeyhole = 137;
constexpr int16_t kDoorObject = 57;

void Frame(int32_t input) {
  InputFlags = input;
  PlayerControl();
  RunActiveControls();
}

TEST(DemoKey, TheHallKeyOpensTheVault) {
  const tools::demo::DemoLevel demo = tools::demo::MakeDemoLevel(1);
  testsupport::LevelFixture fixture;
  for (ObjectType& row : ObjectTypeTable) row.flags &= static_cast<uint16_t>(~kObjectLoaded);
  ASSERT_EQ(fixture.Load(demo.level), 1) << MessageBuffer;
  ResetInventoryItems();
  Player = PlayerData{};
  Camera = CameraRecord{};
  CurrentLevel = 1;
  SetupPlayer();
  const int16_t key = FindItem(kKeyPickup);
  const int16_t keyhole = FindItem(kKeyhole);
  const int16_t door = FindItem(kDoorObject);
  ASSERT_NE(key, kNoItem);
  ASSERT_NE(keyhole, kNoItem);
  ASSERT_NE(door, kNoItem);
  ASSERT_NE(FindItem(kScrapPickup), kNoItem);
  EXPECT_LT(ObjectTypeTable[kKeyPickup].mesh_count, 0);  // drawn as a sprite
  EXPECT_EQ(DoorwayFloor(Items[door]), kNoHeight);

  // Take the key from just before it.
  Item& player = *PlayerItem;
  player.pos.x = Items[key].pos.x;
  player.pos.z = Items[key].pos.z - 150;
  player.pos.y_rot = 0;
  for (int frame = 0; frame < 80 && CountInventoryItem(kKeyRingObject) == 0; ++frame) {
    Frame(frame < 3 ? kInputAction : 0);
  }
  ASSERT_EQ(CountInventoryItem(kKeyRingObject), 1);
  for (int frame = 0; frame < 80 && player.current_anim_state != kStateStop; ++frame) Frame(0);

  // At the keyhole with the key chosen in the ring.
  player.pos.x = Items[keyhole].pos.x;
  player.pos.z = Items[keyhole].pos.z + 400;
  player.pos.y_rot = Items[keyhole].pos.y_rot;
  InventoryChoice.chosen_object = kKeyRingObject;
  int frame = 0;
  for (; frame < 200 && DoorwayFloor(Items[door]) == kNoHeight; ++frame) Frame(0);
  EXPECT_LT(frame, 200);
  EXPECT_EQ(CountInventoryItem(kKeyRingObject), 0);
  EXPECT_EQ(DoorwayFloor(Items[door]), 0);
}

}  // namespace
