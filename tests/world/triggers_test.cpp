// Trigger entries run for the player and for moved objects: item activation with masks,
// timers and one-shot bits, cameras, water currents, the flip map, music and secrets.
#include "world/triggers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "frontend/level_sequence.h"
#include "frontend/save_games.h"
#include "frontend/settings.h"
#include "platform/game_system.h"
#include "tests/world/room_levels.h"
#include "world/camera.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_encoding.h"
#include "world/player/player.h"
#include "world/sound_effects.h"

namespace {

using testsupport::SquareMiddle;
using tools::FloorList;
using Action = tools::FloorList::Action;

// These are object type numbers, not item numbers: Load registers an ObjectRecord for each of the
// four, and they index ObjectTypeTable when the control routines are set.
constexpr int16_t kCreature = 7;
constexpr int16_t kMovableBlock = 48;
constexpr int16_t kSwitch = 55;
constexpr int16_t kDoor = 57;

// Items of the level, in this order.
constexpr int16_t kPlayer = 0;
// Item numbers follow from the order of the place() calls in Load. Item 0 is already in the level
// when Load starts placing, so the door gets 1, the switch 2, the block 3, the waiting creature 4
// and the rest 5 to 12. Reordering those calls shifts these constants.
constexpr int16_t kDoorItem = 1;
constexpr int16_t kSwitchItem = 2;
constexpr int16_t kBlockItem = 3;
constexpr int16_t kWaitingCreature = 4;  // invisible until triggered
constexpr int16_t kFirstCreature = 5;
// Eight creatures are enough to occupy every AI slot, which CreaturesTakeAnAiSlotOrWaitInvisible
// needs so that a ninth finds none free.
constexpr int kCreatures = 8;

// A trigger's mask has five activation bits. In an item's flags they sit nine places higher, so
// 0x1f becomes 0x3e00, the value of kItemCodeBits.
constexpr uint16_t kAllCodes = 0x1f;

// Items woken by a trigger need no behaviour of their own here, as the tests look only at the
// flags, lists and globals that the trigger code changes.
void Control(int16_t) {}

uint16_t SetupWord(int timer, bool one_shot, int mask) {
  return TriggerSetupWord(timer, one_shot, mask);
}

// Room 0 (6 x 6, floor 0) with its flipped twin room 1 (floor 512); the player stands on
// square (1, 1), where the trigger under test lies.
class Triggers : public testing::Test {
 protected:
  // `extra` lists go on squares (2, 1), (3, 1), ... of room 0.
  void Load(const FloorList& trigger, const std::vector<FloorList>& extra = {}) {
    // Assigning a whole new description drops the floor data, objects and items of the previous
    // call, so a test may call Load once per case. Heights are in steps of 256: the twin's floor
    // of 2 is 512. Y grows downward, so that floor lies lower than room 0's.
    level_ = testsupport::LevelOfRooms(
        {testsupport::WalledRoom(0, 0, 6, 6, 0, -16), testsupport::WalledRoom(0, 0, 6, 6, 2, -16)});
    level_.rooms[0].flipped_room = 1;
    // Append adds the list to the shared floor data and returns the index at which it starts. The
    // square stores only that index, so two squares can share one list.
    level_.rooms[0].At(1, 1).floor_data_index = trigger.Append(level_.floor_data);
    // The first extra list lands on square (2, 1), which Run reaches with xi = 2.
    for (size_t i = 0; i < extra.size(); ++i) {
      level_.rooms[0].At(2 + static_cast<int>(i), 1).floor_data_index =
          extra[i].Append(level_.floor_data);
    }
    for (int16_t object : {kCreature, kMovableBlock, kSwitch, kDoor}) {
      level_.objects.push_back(ObjectRecord{object, 1, 0, 0, 0, 0});
    }
    auto place = [&](int16_t object, int xi, int zi, uint16_t flags) {
      level_.items.push_back(
          ItemRecord{object, 0, SquareMiddle(0, xi), 0, SquareMiddle(0, zi), 0, 0, flags});
    };
    place(kDoor, 2, 2, 0);
    // Facing along x, the shut door walls up square (3, 2), which no trigger here uses.
    level_.items.back().heading = static_cast<int16_t>(0xC000);
    place(kSwitch, 4, 4, 0);
    place(kMovableBlock, 2, 3, 0);
    place(kCreature, 3, 4, kItemOneShot);  // the level's one-shot flag: invisible at start
    // The creatures can share one square because nothing moves them. They all stand equally far
    // from the camera, so none of them is a nearer candidate than the others.
    for (int i = 0; i < kCreatures; ++i) place(kCreature, 3, 3, 0);
    // The block stands on square (2, 3), which belongs to box 1 in room 0 and to box 0 in the
    // twin. With different boxes, FlippingMovesTheFloorUnderBlocks can see the blocked bit leave
    // one box and arrive in the other.
    level_.boxes[0].overlap_index = BoxOverlapField(0, 2);  // blockable
    level_.boxes[1].overlap_index = BoxOverlapField(1, 2);
    level_.rooms[0].At(2, 3).box = 1;
    level_.rooms[1].At(2, 3).box = 0;
    // Fixed cameras and water currents read the same table. For entry 1 used as a current, the
    // position becomes the goal, the 7 gives a strength of 42 (7 * 6) and the 2 is the required
    // box.
    level_.cameras = {LevelCamera{100, 200, 300, 5, 1}, LevelCamera{400, 500, 600, 7, 2}};
    // A fatal assertion may stand only in a function returning void, so Load returns nothing. The
    // message buffer is printed to show why a level was refused.
    ASSERT_EQ(fixture_.Load(level_), 1) << MessageBuffer;
    // What the level start clears, and the game's counts as the program loads them.
    SetupCreatureSlots();
    // These are program globals that outlive a test. A flip, a group's bits or a finished level
    // from one case would otherwise count as the result of the next.
    FlipStatus = 0;
    std::fill(std::begin(FlipGroupFlags), std::end(FlipGroupFlags), 0);
    RunningFlipEffect = -1;
    LevelComplete = 0;
    SaveGame = SaveGameBlock{};

    // Set after the level is loaded, so these routines replace whatever the load put in the table.
    for (int16_t object : {kCreature, kSwitch, kDoor}) ObjectTypeTable[object].control = Control;
    PlayerItem = &Items[kPlayer];
    // A default record follows the player and has camera number -1, which is what tests expect to
    // find when no camera was asked for. Tests that need another camera state must set it after
    // Load.
    Camera = CameraRecord{};
    // What a level start clears, whatever an earlier level left.
    SetupCreatureSlots();
    FlipStatus = 0;
    for (int32_t& group : FlipGroupFlags) group = 0;
    for (uint16_t& track : TrackTriggerFlags) track = 0;
    SaveGame.secrets_found = 0;
    LevelComplete = 0;
  }

  // The player (or a moved object) on square (xi, 1) of room 0.
  static void Run(int moved = 0, int xi = 1) {
    // The trigger is reached the way the game reaches it: FindSector finds the square, GetHeight
    // leaves the square's floor data in LastTriggerEntry, and ProcessTriggers takes it from there.
    // Without the GetHeight call the entry of an earlier lookup would run. Only the lookup
    // position depends on xi; the player item is not moved.
    int16_t room = 0;
    const int32_t x = SquareMiddle(0, xi);
    const int32_t z = SquareMiddle(0, 1);
    const Sector* sector = FindSector(x, 0, z, &room);
    GetHeight(sector, x, 0, z);
    ProcessTriggers(LastTriggerEntry, moved);
  }

  // Walks the linked list of active items up to kNoItem. Membership is checked apart from the
  // status field because the two can differ: a creature that found no AI slot is on the list but
  // still invisible.
  static bool OnActiveList(int16_t number) {
    for (int16_t i = NextActiveItem; i != kNoItem; i = Items[i].next_active) {
      if (i == number) return true;
    }
    return false;
  }

  testsupport::LevelFixture fixture_;
  tools::LevelDescription level_;
};

// One row of the activation table. `activated` stands for two results at once, membership of the
// active list and the active status, while `flags` is compared whole, so an unexpected extra bit
// fails too.
struct ActivationCase {
  const char* name;
  int kind;
  uint16_t setup;
  uint16_t door_flags;  // before
  bool player_on_floor;
  int16_t gun_status;
  uint16_t flags;  // after
  bool activated;
};

// Bits gather over several triggers, and the door wakes only when all five are set. Mask 0x03
// gives 0x0600, which is not enough; mask 0x1c adds 0x3800 and completes 0x3e00. The kind that
// switches off removes its bits instead: 0x3e00 without 0x0a00 (mask 0x05) leaves 0x3400.
TEST_F(Triggers, ActivationByKindAndMask) {
  const uint16_t full = kItemCodeBits;
  const ActivationCase cases[] = {
      {"plain, full mask", kTriggerPlain, SetupWord(0, false, kAllCodes), 0, true, 0, full, true},
      {"plain, part of the mask", kTriggerPlain, SetupWord(0, false, 0x03), 0, true, 0, 0x0600,
       false},
      {"plain completes the bits", kTriggerPlain, SetupWord(0, false, 0x1c), 0x0600, true, 0, full,
       true},
      {"plain without a mask leaves bits", kTriggerPlain, SetupWord(0, false, 0), 0x0600, true, 0,
       0x0600, false},
      {"on floor, standing", kTriggerOnFloor, SetupWord(0, false, kAllCodes), 0, true, 0, full,
       true},
      {"on floor, in the air", kTriggerOnFloor, SetupWord(0, false, kAllCodes), 0, false, 0, 0,
       false},
      {"off when on floor clears", kTriggerOffOnFloor, SetupWord(0, false, 0x05), full, true, 0,
       0x3400, false},
      {"armed with guns ready", kTriggerArmed, SetupWord(0, false, kAllCodes), 0, true, kGunReady,
       full, true},
      {"armed with hands free", kTriggerArmed, SetupWord(0, false, kAllCodes), 0, true, kHandsFree,
       0, false},
      {"inert", kTriggerInert, SetupWord(0, false, kAllCodes), 0, true, 0, 0, false},
      {"moved-object kind run by the player", kTriggerMoved, SetupWord(0, false, kAllCodes), 0,
       true, 0, 0, false},
      {"unknown kind acts as plain", 9, SetupWord(0, false, kAllCodes), 0, true, 0, full, true},
      {"one-shot marks the item", kTriggerPlain, SetupWord(0, true, kAllCodes), 0, true, 0,
       full | kItemOneShot, true},
      {"reversed-sense item", kTriggerPlain, SetupWord(0, false, kAllCodes), kItemReverse, true, 0,
       full | kItemReverse, true},
  };
  for (const ActivationCase& c : cases) {
    SCOPED_TRACE(c.name);
    Load(FloorList().Trigger(c.kind, c.setup, {{kActionObject, kDoorItem}}));
    Item& door = Items[kDoorItem];
    // Written straight into the loaded item, so the level setup never sees these bits and cannot
    // act on them.
    door.flags = c.door_flags;
    // Standing means that y equals the item's floor. Y grows downward, so 300 less is 300 units
    // above it.
    Items[kPlayer].pos.y = c.player_on_floor ? Items[kPlayer].floor : Items[kPlayer].floor - 300;
    Player.gun_status = c.gun_status;
    Run();
    EXPECT_EQ(door.flags, c.flags);
    EXPECT_EQ(OnActiveList(kDoorItem), c.activated);
    EXPECT_EQ(ItemStatusField(door), c.activated ? kItemActive : kItemInactive);
    if (c.activated) {
      // A reversed item is put on the active list like any other, but its complete bits read as
      // off.
      EXPECT_EQ(IsTriggerActive(&door), c.door_flags & kItemReverse ? 0 : 1);
    }
  }
}

// The one-shot bit on the item alone must stop the second run. The door is put back to rest with
// its bits and timer cleared, so any effect of that run would show: bits set again, or a timer of
// 90 (3 seconds of 30 frames).
TEST_F(Triggers, OneShotActivatesOnce) {
  Load(FloorList().Trigger(kTriggerPlain, SetupWord(3, true, kAllCodes),
                           {{kActionObject, kDoorItem}}));
  Run();
  Item& door = Items[kDoorItem];
  ASSERT_TRUE(OnActiveList(kDoorItem));
  DeactivateItem(kDoorItem);
  door.flags &= ~kItemCodeBits;
  door.timer = 0;
  Run();
  EXPECT_FALSE(OnActiveList(kDoorItem));
  EXPECT_EQ(door.flags, kItemOneShot);
  EXPECT_EQ(door.timer, 0);
}

// The opposite case, a moved-object trigger run by the player, is a row of
// ActivationByKindAndMask.
TEST_F(Triggers, OnlyMovedObjectTriggersRunForMovedObjects) {
  for (int kind : {kTriggerMoved, kTriggerPlain}) {
    SCOPED_TRACE(kind);
    Load(FloorList().Trigger(kind, SetupWord(0, false, kAllCodes), {{kActionObject, kDoorItem}}));
    Run(1);
    EXPECT_EQ(OnActiveList(kDoorItem), kind == kTriggerMoved);
  }
}

// The first action of a switch trigger names the switch itself, and the actions after it are what
// the switch works on. The mask is toggled rather than added: 0 becomes 0x3e00 on the first throw
// and 0 again on the second.
TEST_F(Triggers, SwitchTriggerTogglesTheBits) {
  Load(FloorList().Trigger(kTriggerSwitch, SetupWord(0, false, kAllCodes),
                           {{kActionObject, kSwitchItem}, {kActionObject, kDoorItem}}));
  Item& lever = Items[kSwitchItem];
  Item& door = Items[kDoorItem];
  // Puts the lever in the state the trigger waits for: on the active list with a finished
  // animation. The trigger takes it off the list and makes it inactive again, so each throw has to
  // repeat this.
  auto throw_switch = [&] {
    if (!(lever.status & kStatusActive)) ActivateItem(kSwitchItem);
    SetItemStatusField(lever, kItemDeactivated);  // its animation has ended
    lever.current_anim_state = 1;
  };
  throw_switch();
  Run();
  EXPECT_EQ(door.flags & kItemCodeBits, kItemCodeBits);
  EXPECT_TRUE(OnActiveList(kDoorItem));
  EXPECT_EQ(ItemStatusField(lever), kItemInactive);
  EXPECT_FALSE(OnActiveList(kSwitchItem));

  throw_switch();
  Run();
  EXPECT_EQ(door.flags & kItemCodeBits, 0);

  // A switch whose animation still runs does not fire.
  SetItemStatusField(lever, kItemActive);
  // The bits were 0 before this run, so a toggle would have set them all.
  Run();
  EXPECT_EQ(door.flags & kItemCodeBits, 0);
}

// Seconds become frames at 30 per second, so 5 gives 150, but a value of 1 means a single frame
// and not 30. Each IsTriggerActive call uses up one frame, so code that asks twice in a frame
// would halve the time.
TEST_F(Triggers, TimedActivationCountsDownPerCall) {
  for (int seconds : {5, 1}) {
    SCOPED_TRACE(seconds);
    Load(FloorList().Trigger(kTriggerPlain, SetupWord(seconds, false, kAllCodes),
                             {{kActionObject, kDoorItem}}));
    Run();
    Item& door = Items[kDoorItem];
    const int frames = seconds == 1 ? 1 : seconds * 30;
    EXPECT_EQ(door.timer, frames);
    // The limit of 1000 lets a timer that never runs out fail the test instead of hanging it.
    int calls = 0;
    while (calls < 1000 && IsTriggerActive(&door)) ++calls;
    EXPECT_EQ(calls, frames);
    // A timer that has run out stays so; asking again does not restart it.
    EXPECT_EQ(IsTriggerActive(&door), 0);
  }
}

// A timer of 0 means no limit, so the last frame must step from 1 to -1, skipping 0, or the item
// would stay on for good. 0x3c00 lacks only the lowest of the five bits, 0x0200. The reverse flag
// inverts the answer in every state, so a reversed item is on while its bits are incomplete and
// again after its time ran out.
TEST(TriggerActive, ReadsBitsTimerAndSense) {
  const struct {
    const char* name;
    uint16_t flags;
    int16_t timer;
    int result;
    int16_t timer_after;
  } cases[] = {
      {"bits incomplete", 0x3c00, 0, 0, 0},
      {"bits incomplete, reversed", 0x3c00 | kItemReverse, 0, 1, 0},
      {"no time limit", kItemCodeBits, 0, 1, 0},
      {"no time limit, reversed", kItemCodeBits | kItemReverse, 0, 0, 0},
      {"time running", kItemCodeBits, 10, 1, 9},
      {"last frame", kItemCodeBits, 1, 1, -1},
      {"ran out", kItemCodeBits, -1, 0, -1},
      {"ran out, reversed", kItemCodeBits | kItemReverse, -1, 1, -1},
  };
  for (const auto& c : cases) {
    Item item{};
    item.flags = c.flags;
    item.timer = c.timer;
    EXPECT_EQ(IsTriggerActive(&item), c.result) << c.name;
    EXPECT_EQ(item.timer, c.timer_after) << c.name;
  }
}

// A creature needs an AI slot to become active. The first trigger uses up the slots, and the
// second, on the next square, wakes one creature more.
TEST_F(Triggers, CreaturesTakeAnAiSlotOrWaitInvisible) {
  std::vector<Action> all;
  for (int i = 0; i < kCreatures; ++i) all.push_back({kActionObject, kFirstCreature + i});
  const uint16_t setup = SetupWord(0, false, kAllCodes);
  Load(FloorList().Trigger(kTriggerPlain, setup, all),
       {FloorList().Trigger(kTriggerPlain, setup, {{kActionObject, kWaitingCreature}})});
  // Makes sure the one-shot flag in the item record did hide the creature at load. Otherwise the
  // final check could not tell a waiting creature from one that was never hidden.
  ASSERT_EQ(ItemStatusField(Items[kWaitingCreature]), kItemInvisible);

  Run();
  for (int i = 0; i < kCreatures; ++i) {
    EXPECT_EQ(ItemStatusField(Items[kFirstCreature + i]), kItemActive);
    EXPECT_TRUE(OnActiveList(static_cast<int16_t>(kFirstCreature + i)));
  }
  // Every slot is taken by a creature as near the camera as this one.
  Run(0, 2);
  EXPECT_EQ(ItemStatusField(Items[kWaitingCreature]), kItemInvisible);
  EXPECT_TRUE(OnActiveList(kWaitingCreature));
}

// Same creature as in the test above, but with free slots, so the trigger makes it active at once.
TEST_F(Triggers, InvisibleCreatureStartsWhenASlotIsFree) {
  Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, false, kAllCodes),
                           {{kActionObject, kWaitingCreature}}));
  Run();
  EXPECT_EQ(ItemStatusField(Items[kWaitingCreature]), kItemActive);
  EXPECT_TRUE(OnActiveList(kWaitingCreature));
}

// Whatever touched an item before it slept is forgotten when a trigger wakes it, whether or
// not a waiting creature gets an AI slot; an item the trigger leaves alone keeps its bits.
TEST_F(Triggers, WokenItemsForgetWhatTouchedThem) {
  // The pattern itself does not matter. It only has to be nonzero, so that cleared and kept bits
  // can be told apart.
  constexpr uint32_t kStale = 0x0005A5A5;
  struct Case {
    const char* name;
    int16_t item;
    int status;           // before
    uint32_t touch_bits;  // after
  } cases[] = {
      {"sleeping creature", kFirstCreature, kItemInactive, 0},
      {"invisible creature", kWaitingCreature, kItemInvisible, 0},
      {"deactivated creature", kFirstCreature, kItemDeactivated, kStale},
      {"door", kDoorItem, kItemInactive, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, false, kAllCodes),
                             {{kActionObject, c.item}}));
    Item& item = Items[c.item];
    // The status is forced after loading, since the level itself starts no item as deactivated. A
    // deactivated creature is the one row the trigger does not wake, so it must also stay off the
    // active list.
    SetItemStatusField(item, c.status);
    item.touch_bits = kStale;
    Run();
    EXPECT_EQ(OnActiveList(c.item), c.status != kItemDeactivated);
    EXPECT_EQ(item.touch_bits, c.touch_bits);
  }
}

// One row of the camera table. `last` is the camera of the previous frame, `camera_word` the
// second word of the action, and the members after it are the state expected after the run.
// `one_shot_kept` is read from the level's camera table, not from the Camera record.
struct CameraCase {
  const char* name;
  int kind;
  int moved;
  uint8_t type_before;
  int16_t last;
  uint16_t camera_word;
  uint8_t type;
  int16_t timer, speed;
  bool one_shot_kept;
};

TEST_F(Triggers, CameraActionStartsALevelCamera) {
  // Four seconds give 120 frames. The speed field counts in steps of eight plus one, so 3 gives 25
  // (3 * 8 + 1) and 0 gives 1. As with item timers, a time of 1 is one frame.
  const uint16_t word = CameraActionWord(4, false, 3, false);
  const CameraCase cases[] = {
      {"plain", kTriggerPlain, 0, kCameraFollow, -1, word, kCameraFixed, 120, 25, false},
      {"one frame, one-shot", kTriggerPlain, 0, kCameraFollow, -1,
       CameraActionWord(1, true, 0, false), kCameraFixed, 1, 1, true},
      {"moved object holds it", kTriggerMoved, 1, kCameraFollow, -1, word, kCameraHeavy, 120, 25,
       false},
      {"same camera as last frame", kTriggerPlain, 0, kCameraFollow, 1, word, kCameraFixed, 0, 0,
       false},
      {"camera looking", kTriggerPlain, 0, kCameraLook, -1, word, kCameraLook, 0, 0, false},
      {"armed trigger", kTriggerArmed, 0, kCameraFollow, -1, word, kCameraFollow, 0, 0, false},
  };
  for (const CameraCase& c : cases) {
    SCOPED_TRACE(c.name);
    Load(FloorList().Trigger(c.kind, SetupWord(0, false, kAllCodes),
                             {{kActionCamera, 1, c.camera_word}}));
    // With the guns ready, an armed trigger passes its own condition. That its camera still does
    // not start is then due to the trigger's kind, not to an unarmed player.
    Player.gun_status = kGunReady;
    Camera.type = c.type_before;
    Camera.last = c.last;
    Camera.timer = 0;
    Camera.speed = 0;
    Run(c.moved);
    // The requested number is recorded in every row, even where the camera itself does not start.
    EXPECT_EQ(Camera.number, 1);
    EXPECT_EQ(Camera.type, c.type);
    EXPECT_EQ(Camera.timer, c.timer);
    EXPECT_EQ(Camera.speed, c.speed);
    EXPECT_EQ((LevelCameras[1].flags & kCameraUsed) != 0, c.one_shot_kept);
  }
}

// The mark that a camera was used is kept with the level's camera, so resetting the Camera record
// does not bring it back. On the second run not even the number is recorded, and it stays at -1.
TEST_F(Triggers, OneShotCameraRunsOnce) {
  Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, false, kAllCodes),
                           {{kActionCamera, 0, CameraActionWord(2, true, 1, false)}}));
  Run();
  EXPECT_EQ(Camera.type, kCameraFixed);
  Camera = CameraRecord{};
  Run();
  EXPECT_EQ(Camera.type, kCameraFollow);
  EXPECT_EQ(Camera.number, -1);
}

// The number shows that the action was read; the type shows that the view stayed with the player.
// The three seconds in the setup word are the switch's own time, separate from the camera's four.
TEST_F(Triggers, SwitchOnWithTimerKeepsTheCamera) {
  Load(FloorList().Trigger(
      kTriggerSwitch, SetupWord(3, false, kAllCodes),
      {{kActionObject, kSwitchItem}, {kActionCamera, 1, CameraActionWord(4, false, 0, false)}}));
  Item& lever = Items[kSwitchItem];
  ActivateItem(kSwitchItem);
  SetItemStatusField(lever, kItemDeactivated);
  lever.current_anim_state = 1;
  Run();
  EXPECT_EQ(Camera.number, 1);
  EXPECT_EQ(Camera.type, kCameraFollow);
}

// With a plain trigger, asking for last frame's camera leaves its timer and speed alone, as a row
// of CameraActionStartsALevelCamera shows. A switch starts it afresh with 120 frames at speed 25.
TEST_F(Triggers, SwitchRestartsTheCameraOfLastFrame) {
  Load(FloorList().Trigger(
      kTriggerSwitch, SetupWord(0, false, kAllCodes),
      {{kActionObject, kSwitchItem}, {kActionCamera, 1, CameraActionWord(4, false, 3, false)}}));
  Item& lever = Items[kSwitchItem];
  ActivateItem(kSwitchItem);
  SetItemStatusField(lever, kItemDeactivated);
  Camera.last = 1;
  Run();
  EXPECT_EQ(Camera.type, kCameraFixed);
  EXPECT_EQ(Camera.timer, 120);
  EXPECT_EQ(Camera.speed, 25);
}

// A camera held by a moved object keeps its look-at item through the player's triggers.
TEST_F(Triggers, HeldCameraIsNotRefreshed) {
  // The trigger names no look-at target, so an item still present after the run can only be the
  // one set before it.
  const struct {
    uint8_t type;
    bool item_kept;
  } cases[] = {{kCameraFollow, false}, {kCameraHeavy, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, false, kAllCodes),
                             {{kActionCamera, 1, CameraActionWord(4, false, 3, false)}}));
    Camera.type = c.type;
    Camera.item = &Items[kDoorItem];
    Run();
    EXPECT_EQ(Camera.item, c.item_kept ? &Items[kDoorItem] : nullptr);
  }
}

TEST_F(Triggers, LevelCameraHeldOnlyWhileItsTriggerRepeatsIt) {
  Load(FloorList().Trigger(
      kTriggerPlain, SetupWord(0, false, kAllCodes),
      {{kActionCamera, 1, CameraActionWord(0, false, 0, false)}, {kActionTarget, kDoorItem}}));
  // The camera of last frame is asked again: it stays a level camera.
  Camera.last = 1;
  // Starting from the follow type shows that the trigger itself makes the camera fixed again.
  Camera.type = kCameraFollow;
  Run();
  EXPECT_EQ(Camera.type, kCameraFixed);
  EXPECT_EQ(Camera.item, &Items[kDoorItem]);
  // Its timer ran out: the trigger cancels it and forgets the look-at item.
  Camera.timer = -1;
  Camera.type = kCameraFollow;
  Camera.item = nullptr;
  Run();
  EXPECT_EQ(Camera.timer, -1);
  EXPECT_EQ(Camera.item, nullptr);
}

// Only a following camera takes a target from a trigger. While the player looks around or is in
// combat the action leaves the item null, as Load's reset did.
TEST_F(Triggers, LookAtFollowsTheCameraType) {
  for (uint8_t type : {kCameraFollow, kCameraLook, kCameraCombat}) {
    SCOPED_TRACE(type);
    Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, false, kAllCodes),
                             {{kActionTarget, kDoorItem}}));
    Camera.type = type;
    Run();
    EXPECT_EQ(Camera.item, type == kCameraFollow ? &Items[kDoorItem] : nullptr);
  }
}

// An item already looked at is kept only while it is also the camera's last item. The first run
// has both the same and keeps the door; once last_item is null, the second run drops it.
TEST_F(Triggers, AlreadySeenLookAtItemIsDropped) {
  Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, false, 0), {{kActionObject, kDoorItem}}));
  Items[kDoorItem].status |= kStatusLookedAt;
  Camera.item = &Items[kDoorItem];
  Camera.last_item = &Items[kDoorItem];
  Run();
  EXPECT_EQ(Camera.item, &Items[kDoorItem]);
  Camera.last_item = nullptr;
  Run();
  EXPECT_EQ(Camera.item, nullptr);
}

// The mask is 0, so the current works without any activation bits.
TEST_F(Triggers, WaterCurrentSteersThePlayer) {
  Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, false, 0), {{kActionCurrent, 1}}));
  Run();
  EXPECT_EQ(Player.path.required_box, 2);
  EXPECT_EQ(Player.path.goal_x, 400);
  EXPECT_EQ(Player.path.goal_y, 500);
  EXPECT_EQ(Player.path.goal_z, 600);
  EXPECT_EQ(Player.current_strength, 42);
  // The same sink again leaves the goal where the current code may have moved it.
  Player.path.goal_x = 1;
  Run();
  EXPECT_EQ(Player.path.goal_x, 1);
}

// Secret 3 is bit 3: 0x0001 | 0x0008 gives 0x0009, and finding it again changes nothing. Both
// actions are in one list, so finishing the level does not cut the list short.
TEST_F(Triggers, FinishAndSecret) {
  Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, false, 0),
                           {{kActionFinish, 0}, {kActionSecret, 3}}));
  SaveGame.secrets_found = 0x0001;
  Run();
  EXPECT_EQ(LevelComplete, 1);
  EXPECT_EQ(SaveGame.secrets_found, 0x0009);
  Run();
  EXPECT_EQ(SaveGame.secrets_found, 0x0009);
}

// A burned player ends with -1 hit points. That takes a run for the player with y exactly on the
// floor; a moved object crossing the square harms nobody.
TEST_F(Triggers, DeadlyFloorBurnsAStandingPlayer) {
  const struct {
    const char* name;
    int moved;
    bool on_floor;
    int16_t hit_points;
  } cases[] = {
      {"standing", 0, true, -1},
      {"in the air", 0, false, 1000},
      {"moved object", 1, true, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(FloorList().Deadly());
    Item& player = Items[kPlayer];
    player.hit_points = 1000;
    player.pos.y = c.on_floor ? player.floor : player.floor - 300;
    Run(c.moved);
    EXPECT_EQ(player.hit_points, c.hit_points);
  }
}

// One square can hold several floor data entries in a row. The deadly entry comes first and must
// not end the walk before the trigger after it.
TEST_F(Triggers, DeadlyFloorThenTriggerRunsBoth) {
  Load(FloorList().Deadly().Trigger(kTriggerPlain, SetupWord(0, false, kAllCodes),
                                    {{kActionObject, kDoorItem}}));
  Items[kPlayer].hit_points = 1000;
  Run();
  EXPECT_EQ(Items[kPlayer].hit_points, -1);
  EXPECT_TRUE(OnActiveList(kDoorItem));
}

// Squares of a room's grid, for comparing geometry before and after flips.
std::vector<Sector> Squares(const Room& room) {
  return {room.floor, room.floor + room.x_sectors * room.z_sectors};
}

TEST_F(Triggers, FlipMapSwapsRoomsBothWays) {
  const uint16_t setup = SetupWord(0, false, kAllCodes);
  Load(FloorList().Trigger(kTriggerSwitch, setup,
                           {{kActionObject, kSwitchItem}, {kActionFlipMap, 2}}));
  // The flipped geometry carries the same trigger, as levels do.
  RoomSector(Rooms[1], 1, 1).floor_data_index = RoomSector(Rooms[0], 1, 1).floor_data_index;
  // The Room copies hold only pointers to their squares, so the contents are copied separately.
  // Flipping also edits squares in place, under the movable block, and pointers alone would not
  // show whether that was undone.
  const Room geometry[2] = {Rooms[0], Rooms[1]};
  const std::vector<Sector> squares[2] = {Squares(Rooms[0]), Squares(Rooms[1])};
  Item& lever = Items[kSwitchItem];
  auto throw_switch = [&] {
    ActivateItem(kSwitchItem);
    SetItemStatusField(lever, kItemDeactivated);
  };
  throw_switch();
  Run();
  EXPECT_EQ(FlipStatus, 1);
  // Each throw toggles the whole mask in flip group 2. Complete bits flip the map, and cleared
  // bits flip it back.
  EXPECT_EQ(FlipGroupFlags[2], kItemCodeBits);
  EXPECT_EQ(Rooms[0].floor, geometry[1].floor);
  EXPECT_EQ(Rooms[1].floor, geometry[0].floor);
  // Geometry is swapped between the two records, but the link to the twin and the list of items
  // stay with the room number. Items therefore remain in room 0 and find the other floor under
  // them.
  EXPECT_EQ(Rooms[0].flipped_room, 1);
  EXPECT_EQ(Rooms[1].flipped_room, -1);
  EXPECT_EQ(Rooms[0].item_number, geometry[0].item_number);
  EXPECT_EQ(RoomSector(Rooms[0], 1, 1).floor, 2);

  throw_switch();
  Run();
  EXPECT_EQ(FlipStatus, 0);
  EXPECT_EQ(FlipGroupFlags[2], 0);
  EXPECT_EQ(Rooms[0], geometry[0]);
  EXPECT_EQ(Rooms[1], geometry[1]);
  EXPECT_EQ(Squares(Rooms[0]), squares[0]);
  EXPECT_EQ(Squares(Rooms[1]), squares[1]);
}

// Setting or clearing the map compares the group's bits with FlipStatus and acts only where they
// call for a change. A flip effect starts only if the same trigger also flips the map, and a group
// marked one-shot ignores further flip map actions.
TEST_F(Triggers, FlipActionsAndFlipEffects) {
  const struct {
    const char* name;
    std::vector<Action> actions;
    int32_t group_before;
    int flip_before;
    int flip_after;
    int flip_effect;
  } cases[] = {
      {"flip map with a flip effect", {{kActionFlipMap, 0}, {kActionFlipEffect, 7}}, 0, 0, 1, 7},
      {"flip effect alone", {{kActionFlipEffect, 7}}, 0, 0, 0, -1},
      {"flip map already complete", {{kActionFlipMap, 0}}, kItemCodeBits, 1, 1, -1},
      {"flip on with the group complete", {{kActionFlipOn, 0}}, kItemCodeBits, 0, 1, -1},
      {"flip on while flipped", {{kActionFlipOn, 0}}, kItemCodeBits, 1, 1, -1},
      {"flip on with the group incomplete", {{kActionFlipOn, 0}}, 0x1000, 0, 0, -1},
      {"flip off with the group complete", {{kActionFlipOff, 0}}, kItemCodeBits, 1, 0, -1},
      {"flip off while normal", {{kActionFlipOff, 0}}, kItemCodeBits, 0, 0, -1},
      {"one-shot group is done", {{kActionFlipMap, 0}}, kItemOneShot, 0, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, false, kAllCodes), c.actions));
    FlipGroupFlags[0] = c.group_before;
    // Only the status is set, and the rooms stay as loaded, so this test must not look at
    // geometry.
    FlipStatus = c.flip_before;
    RunningFlipEffect = -1;
    // Any nonzero value does: the 0 expected afterwards shows that starting an effect resets its
    // timer.
    FlipEffectTimer = 9;
    Run();
    EXPECT_EQ(FlipStatus, c.flip_after);
    EXPECT_EQ(RunningFlipEffect, c.flip_effect);
    if (c.flip_effect >= 0) {
      EXPECT_EQ(FlipEffectTimer, 0);
    }
  }
}

// For flip actions the one-shot bit goes on the group, next to the five activation bits, since
// there is no item to carry it.
TEST_F(Triggers, OneShotFlipMapMarksItsGroup) {
  Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, true, kAllCodes), {{kActionFlipMap, 4}}));
  Run();
  EXPECT_EQ(FlipStatus, 1);
  EXPECT_EQ(FlipGroupFlags[4], kItemCodeBits | kItemOneShot);
}

TEST_F(Triggers, FlippingMovesTheFloorUnderBlocks) {
  Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, false, kAllCodes), {{kActionFlipMap, 0}}));
  // These copies keep pointing at the same squares after the records are swapped, so they still
  // reach the old and the new floor by name.
  const Room old_geometry = Rooms[0];
  const Room new_geometry = Rooms[1];
  // The block raised its square when the level set it up.
  ASSERT_EQ(RoomSector(old_geometry, 2, 3).floor, 0 - 4);
  ASSERT_EQ(Boxes[1].overlap_index & 0x4000, 0x4000);
  Run();
  // The old square loses the block's 1024 (its floor goes down), the new one gains it.
  EXPECT_EQ(RoomSector(old_geometry, 2, 3).floor, 0);
  // The block is 1024 high, four steps of 256, and raising a floor lowers its number: the new
  // square goes from 2 to -2 and the old one from -4 back to 0.
  EXPECT_EQ(RoomSector(new_geometry, 2, 3).floor, 2 - 4);
  EXPECT_EQ(Boxes[0].overlap_index & 0x4000, 0x4000);
  EXPECT_EQ(Boxes[1].overlap_index & 0x4000, 0);
  EXPECT_EQ(RoomSector(Rooms[0], 2, 3).floor, 2 - 4);
}

// Each track has its own flag word, which gathers bits and the one-shot mark just as an item's
// flags do.
TEST_F(Triggers, MusicActionPlaysItsTrack) {
  Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, true, kAllCodes), {{kActionMusic, 60}}));
  Run();
  EXPECT_EQ(CurrentMusic, 60);
  EXPECT_EQ(TrackTriggerFlags[60], kItemCodeBits | kItemOneShot);
}

// TrackTrigger needs no level, only the player's animation state and the track flags. Music 57
// before a call is just some other track: 57 afterwards means nothing was done, and 0 means the
// music was stopped. The switch row toggles complete bits to 0, which counts as incomplete and
// stops the track.
TEST(TrackTriggers, MusicStatesAndSpecialTracks) {
  static Item player;  // the game keeps a pointer to the player for the whole run
  player = Item{};
  PlayerItem = &player;
  MusicVolumeStep = 10;  // music on, whatever volume an earlier test chose
  const struct {
    const char* name;
    int track;
    uint16_t setup;
    int kind;
    int16_t state;
    uint16_t flags_before;
    int16_t music_before;
    int16_t music_after;
  } cases[] = {
      {"complete bits play", 60, SetupWord(0, false, kAllCodes), kTriggerPlain, 0, 0, 0, 60},
      {"incomplete bits stop the music", 60, SetupWord(0, false, 0x01), kTriggerPlain, 0, 0, 57, 0},
      {"played once: nothing", 60, SetupWord(0, false, kAllCodes), kTriggerPlain, 0, kItemOneShot,
       57, 57},
      {"switch toggles off", 60, SetupWord(0, false, kAllCodes), kTriggerSwitch, 0, kItemCodeBits,
       60, 0},
      {"track 1 does nothing", 1, SetupWord(0, false, kAllCodes), kTriggerPlain, 0, 0, 57, 57},
      {"track 64 does nothing", 64, SetupWord(0, false, kAllCodes), kTriggerPlain, 0, 0, 57, 57},
      {"track 37 outside state 10", 37, SetupWord(0, false, kAllCodes), kTriggerPlain, 9, 0, 57,
       57},
      {"track 37 in state 10", 37, SetupWord(0, false, kAllCodes), kTriggerPlain, 10, 0, 57, 37},
      {"track 28 not yet played plays itself", 28, SetupWord(0, false, kAllCodes), kTriggerPlain,
       28, 0, 57, 28},
      {"track 42 not yet played plays itself", 42, SetupWord(0, false, kAllCodes), kTriggerPlain,
       10, 0, 57, 42},
      {"track 49 needs state 33", 49, SetupWord(0, false, kAllCodes), kTriggerPlain, 33, 0, 57, 49},
      {"track 50 unplayed needs state 55", 50, SetupWord(0, false, kAllCodes), kTriggerPlain, 54, 0,
       57, 57},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A track number at or beyond kTrackTriggers has no flag word, so there is nothing to preset
    // and the write is skipped.
    if (c.track < kTrackTriggers) TrackTriggerFlags[c.track] = c.flags_before;
    CurrentMusic = c.music_before;
    player.current_anim_state = c.state;
    TrackTrigger(c.track, c.setup, c.kind);
    EXPECT_EQ(CurrentMusic, c.music_after);
  }
}

// Once track 28 is played, state 28 passes the trigger on to track 29; likewise 42 leads to 43 in
// state 10. In another state the track stays itself and, being already played, stays silent.
TEST(TrackTriggers, PlayedTracksGiveWayToTheirFollowers) {
  static Item player;  // the game keeps a pointer to the player for the whole run
  player = Item{};
  PlayerItem = &player;
  MusicVolumeStep = 10;  // music on, whatever volume an earlier test chose
  const struct {
    int track;
    int16_t state;
    int16_t plays;
  } cases[] = {{28, 28, 29}, {28, 27, 28}, {42, 10, 43}, {42, 11, 42}};
  for (const auto& c : cases) {
    TrackTriggerFlags[c.track] = kItemOneShot | kItemCodeBits;
    // The follower has flags of its own, and a one-shot mark left on it would keep it silent.
    TrackTriggerFlags[c.track + 1] = 0;
    CurrentMusic = 0;
    player.current_anim_state = c.state;
    TrackTrigger(c.track, SetupWord(0, false, kAllCodes), kTriggerPlain);
    // Where the track keeps its own number nothing may start, so the music stays at the 0 set
    // above.
    EXPECT_EQ(CurrentMusic, c.track == c.plays ? 0 : c.plays) << c.track << " " << c.state;
  }
}

TEST(TrackTriggers, LastTrackEndsTheLevelAfter120Frames) {
  static Item player;  // the game keeps a pointer to the player for the whole run
  player = Item{};
  PlayerItem = &player;
  LevelComplete = 0;
  TrackTriggerCounter = 0;
  // Marking track 50 as played beforehand goes straight to the countdown. Each later call counts
  // as one frame.
  TrackTriggerFlags[50] = kItemOneShot;
  TrackTriggerCounter = 0;
  LevelComplete = 0;
  // Calls 1 to 119 must leave the level running. The 120th, after the loop, ends it and sets the
  // counter back to 0.
  for (int frame = 1; frame < 120; ++frame) {
    TrackTrigger(50, SetupWord(0, false, kAllCodes), kTriggerPlain);
    ASSERT_EQ(LevelComplete, 0) << frame;
  }
  TrackTrigger(50, SetupWord(0, false, kAllCodes), kTriggerPlain);
  EXPECT_EQ(LevelComplete, 1);
  EXPECT_EQ(TrackTriggerCounter, 0);
}

// Operands the level does not hold are passed over, even when running code has changed
// the floor data after the level was checked.
TEST_F(Triggers, OperandsBeyondTheLevelAreIgnored) {
  Load(FloorList().Trigger(kTriggerPlain, SetupWord(0, false, kAllCodes),
                           {{kActionObject, kDoorItem},
                            {kActionCamera, 0, CameraActionWord(1, false, 0, false)},
                            {kActionCurrent, 0},
                            {kActionFlipOn, 0},
                            {kActionTarget, kDoorItem},
                            {kActionSecret, 0},
                            {kActionFlipMap, 0},
                            {kActionFlipEffect, 0}}));
  // Point every operand past what the level has.
  const int first = RoomSector(Rooms[0], 1, 1).floor_data_index + 2;
  // The square's index plus 2 skips the entry's first word and its setup word. Nine action words
  // follow for eight actions, because a camera takes two; -1 leaves that second word alone.
  const int operands[] = {900, 900, -1, 900, 12, 900, 20, 12, 30};
  for (int i = 0, at = first; i < 9; ++i, ++at) {
    if (operands[i] < 0) continue;
    // The operand is the low ten bits. The bits above, with the kind of action, are kept, so the
    // list still has the same actions and length.
    FloorData[at] = static_cast<uint16_t>((FloorData[at] & ~0x3ff) | operands[i]);
  }
  // Clears any current a previous test left in the player, so a strength of 0 afterwards shows
  // that the current action was passed over.
  Player = PlayerData{};
  Run();
  EXPECT_EQ(Camera.number, -1);
  EXPECT_EQ(Camera.item, nullptr);
  EXPECT_EQ(Player.current_strength, 0);
  EXPECT_EQ(SaveGame.secrets_found, 0);
  EXPECT_EQ(FlipStatus, 0);
  EXPECT_EQ(RunningFlipEffect, -1);
  for (int32_t group : FlipGroupFlags) EXPECT_EQ(group, 0);
}

}  // namespace
