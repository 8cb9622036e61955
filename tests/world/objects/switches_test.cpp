// Wall switches pulled by the player: where the player must stand, the pull in both
// directions, the switch trigger firing once the pull has ended and opening a door, and the
// tests the trigger code makes of switches, keyholes and pick-ups.
#include "world/objects/switches.h"

#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "platform/input.h"
#include "tests/world/player/player_level.h"
#include "tools/object_figures.h"
#include "world/control.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/triggers.h"

namespace {

using testsupport::SquareMiddle;
using tools::FloorList;
using Action = tools::FloorList::Action;

constexpr int16_t kSwitchObject = 55;
constexpr int16_t kDoorObject = 57;
constexpr int8_t kSolid = kNoHeight / kHeightStep;

// Room 0, 6 x 6, floor 0. The switch stands on (2, 2) facing 0, its lever on the square's
// far side; its square holds the switch trigger that opens the door. The door, on (4, 2)
// facing 0x4000, walls up (3, 2).
class Switches : public testing::Test {
 protected:
  void Load(int timer = 0) {
    tools::LevelDescription level =
        testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 6, 6, 0, -8)});
    tools::AddTwoStateFigure(level, tools::SwitchFigure(kSwitchObject));
    tools::AddTwoStateFigure(level, tools::DoorFigure(kDoorObject));
    switch_ = static_cast<int16_t>(level.items.size());
    level.items.push_back(
        ItemRecord{kSwitchObject, 0, SquareMiddle(0, 2), 0, SquareMiddle(0, 2), 0, 0, 0});
    door_ = static_cast<int16_t>(level.items.size());
    level.items.push_back(ItemRecord{kDoorObject, 0, SquareMiddle(0, 4), 0, SquareMiddle(0, 2),
                                     static_cast<int16_t>(0x4000), 0, 0});
    level.rooms[0].At(2, 2).floor_data_index =
        FloorList()
            .Trigger(kTriggerSwitch, TriggerSetupWord(timer, false, 0x1f),
                     {{kActionObject, switch_}, {kActionObject, door_}})
            .Append(level.floor_data);
    ASSERT_TRUE(level_.Load(level));
  }

  // The player standing before the switch, facing it, `dx` and `dz` off the usual place.
  void PlacePlayer(int32_t dx = 0, int32_t dz = 0, uint16_t heading = 0) {
    Item& player = level_.player();
    player.pos.x = SquareMiddle(0, 2) + dx;
    player.pos.z = SquareMiddle(0, 2) + 400 + dz;
    player.pos.y_rot = heading;
  }

  // One game frame: the player with this input, then every active item.
  void Frame(int32_t input) {
    level_.Frame(input);
    RunActiveControls();
  }

  bool DoorSquareOpen() const { return RoomSector(Rooms[0], 3, 2).floor != kSolid; }

  testsupport::PlayerLevel level_;
  int16_t switch_ = 0;
  int16_t door_ = 0;
};

TEST_F(Switches, APullOpensTheDoorOnceItHasEnded) {
  Load();
  PlacePlayer();
  Item& lever = Items[switch_];
  ASSERT_EQ(lever.current_anim_state, 1);
  ASSERT_FALSE(DoorSquareOpen());

  Frame(kInputAction);
  EXPECT_EQ(level_.player().current_anim_state, kStateSwitchOn);
  EXPECT_EQ(Player.gun_status, kHandsBusy);
  EXPECT_EQ(lever.current_anim_state, 0);
  EXPECT_EQ(ItemStatusField(lever), kItemActive);

  // The door waits for the lever's move to end; then the trigger fires once and the door
  // opens its square.
  int frames = 0;
  while (!DoorSquareOpen() && frames < 200) {
    EXPECT_NE(ItemStatusField(Items[door_]), kItemActive) << frames;
    Frame(0);
    ++frames;
    if (ItemStatusField(Items[door_]) == kItemActive) break;
  }
  EXPECT_GE(frames, 19);  // the lever's move takes 20 frames
  EXPECT_EQ(ItemStatusField(lever), kItemInactive);
  for (int i = 0; i < 5 && !DoorSquareOpen(); ++i) Frame(0);
  EXPECT_TRUE(DoorSquareOpen());

  // Hands free again after the pull: the lever can be pushed back up.
  for (int i = 0; i < 60 && level_.player().current_anim_state != kStateStop; ++i) Frame(0);
  ASSERT_EQ(Player.gun_status, kHandsFree);
  PlacePlayer();
  Frame(kInputAction);
  EXPECT_EQ(level_.player().current_anim_state, kStateSwitchOff);
  EXPECT_EQ(lever.current_anim_state, 1);
}

TEST_F(Switches, NothingHappensUnlessThePlayerStandsReadyBeforeTheSwitch) {
  struct Case {
    const char* name;
    int32_t dx, dz;
    uint16_t heading;
    int32_t input;
    int16_t gun_status;
    bool pulled;
  };
  const Case cases[] = {
      {"in place", 0, 0, 0, kInputAction, kHandsFree, true},
      {"at the near edge", 0, -88, 0, kInputAction, kHandsFree, true},
      {"without action", 0, 0, 0, 0, kHandsFree, false},
      {"hands busy", 0, 0, 0, kInputAction, kHandsBusy, false},
      {"too far to the side", 250, 0, 0, kInputAction, kHandsFree, false},
      {"too far back", 0, -200, 0, kInputAction, kHandsFree, false},
      {"turned away", 0, 0, 0x4000, kInputAction, kHandsFree, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load();
    PlacePlayer(c.dx, c.dz, c.heading);
    Player.gun_status = c.gun_status;
    InputFlags = c.input;
    CollisionRecord coll{};
    SwitchCollision(switch_, &level_.player(), &coll);
    EXPECT_EQ(Items[switch_].goal_anim_state == 0, c.pulled);
    EXPECT_EQ(level_.player().current_anim_state == kStateSwitchOn, c.pulled);
    EXPECT_EQ(ItemStatusField(Items[switch_]), c.pulled ? kItemActive : kItemInactive);
  }
}

TEST_F(Switches, TimedSwitchGoesBackWhenItsTimeRunsOut) {
  Load(1);  // a timer of 1 counts one frame, not 30
  Item& lever = Items[switch_];
  // The lever down and its move ended, as a pull leaves it.
  lever.current_anim_state = lever.goal_anim_state = 0;
  SetItemStatusField(lever, kItemDeactivated);
  ASSERT_EQ(TriggerSwitchState(switch_, 1), 1);
  EXPECT_EQ(lever.timer, 1);
  EXPECT_EQ(ItemStatusField(lever), kItemActive);
  SetItemStatusField(lever, kItemDeactivated);
  ASSERT_EQ(TriggerSwitchState(switch_, 3), 1);
  EXPECT_EQ(lever.timer, 90);

  // SwitchControl keeps the lever down while the timer runs and sends it up after.
  lever.timer = 2;
  lever.flags = 0;
  SwitchControl(switch_);
  EXPECT_EQ(lever.flags & kItemCodeBits, kItemCodeBits);
  EXPECT_EQ(lever.goal_anim_state, 0);
  SwitchControl(switch_);
  SwitchControl(switch_);
  EXPECT_EQ(lever.goal_anim_state, 1);
  EXPECT_EQ(lever.timer, 0);
}

TEST_F(Switches, UnderWaterThePlayerSwimsToItsPlaceBeforeThePull) {
  Load();
  Item& lever = Items[switch_];
  Item& player = level_.player();
  PlacePlayer();  // 400 in front of the switch; its place is 108 in front
  Player.water_status = kUnderWater;
  player.current_anim_state = kStateUnderwaterStop;
  player.fall_speed = 30;
  InputFlags = kInputAction;
  CollisionRecord coll{};
  int calls = 0;
  while (ItemStatusField(lever) == kItemInactive && calls < 40) {
    const int32_t before = player.pos.z;
    UnderwaterSwitchCollision(switch_, &player, &coll);
    ++calls;
    if (ItemStatusField(lever) == kItemInactive) {
      EXPECT_LE(before - player.pos.z, 16);  // at most 16 units a frame
      EXPECT_LT(player.pos.z, before);
    }
  }
  // 292 units at 16 a frame: 19 frames of swimming, the pull on the last.
  EXPECT_EQ(calls, 19);
  EXPECT_EQ(player.pos.z, SquareMiddle(0, 2) + 108);
  EXPECT_EQ(player.fall_speed, 0);
  EXPECT_EQ(ItemStatusField(lever), kItemActive);
  EXPECT_EQ(lever.current_anim_state, 0);  // both ways; from up it goes down
  EXPECT_EQ(Player.gun_status, kHandsBusy);

  // On land, or not floating still, an under-water switch does nothing.
  for (const bool on_land : {true, false}) {
    Load();
    PlacePlayer(0, -292);
    Player.water_status = on_land ? kOnLand : kUnderWater;
    level_.player().current_anim_state = on_land ? kStateUnderwaterStop : kStateSwim;
    InputFlags = kInputAction;
    UnderwaterSwitchCollision(switch_, &level_.player(), &coll);
    EXPECT_EQ(ItemStatusField(Items[switch_]), kItemInactive) << on_land;
  }
}

TEST(TriggerTests, FireOnlyFromTheStatusThatEndsTheUse) {
  Item items[1]{};
  Items = items;
  struct Case {
    const char* name;
    int (*test)(int16_t);
    uint16_t status;
    int16_t gun_status;
    int result;
    uint16_t status_after;
  };
  const Case cases[] = {
      {"key in use", TriggerKeyState, kItemActive, kHandsFree, 1, kItemDeactivated},
      {"key, hands still busy", TriggerKeyState, kItemActive, kHandsBusy, 0, kItemActive},
      {"key unused", TriggerKeyState, kItemInactive, kHandsFree, 0, kItemInactive},
      {"pick-up taken", TriggerPickupState, kItemInvisible, kHandsFree, 1, kItemDeactivated},
      {"pick-up fired before", TriggerPickupState, kItemDeactivated, kHandsFree, 0,
       kItemDeactivated},
  };
  for (const Case& c : cases) {
    SetItemStatusField(items[0], c.status);
    Player.gun_status = c.gun_status;
    EXPECT_EQ(c.test(0), c.result) << c.name;
    EXPECT_EQ(ItemStatusField(items[0]), c.status_after) << c.name;
  }
  Items = nullptr;
}

TEST(TriggerTests, SwitchFiresOnlyOnceItsMoveHasEnded) {
  Item items[1]{};
  Items = items;
  for (uint16_t status : {kItemInactive, kItemActive, kItemInvisible}) {
    SetItemStatusField(items[0], status);
    EXPECT_EQ(TriggerSwitchState(0, 0), 0) << status;
    EXPECT_EQ(ItemStatusField(items[0]), status);
  }
  Items = nullptr;
}

}  // namespace
