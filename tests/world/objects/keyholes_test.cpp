// Keyholes and puzzle holes: the right object, chosen before or in the key ring that opens
// from inside the game frame, is used up and triggers the door; a wrong one or none opens
// the ring, is refused with a sound once per place and triggers nothing.
#include "world/objects/keyholes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "frontend/inventory.h"
#include "frontend/save_games.h"
#include "pc/drives.h"
#include "pc/keyboard_controller.h"
#include "pc/scheduler.h"
#include "platform/digital_sound.h"
#include "platform/dos_layer.h"
#include "platform/input.h"
#include "render/view.h"
#include "tests/support/temp_dir.h"
#include "tests/world/player/player_level.h"
#include "tools/demo/art.h"
#include "tools/demo/ring_objects.h"
#include "tools/object_figures.h"
#include "world/control.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/sound_effects.h"
#include "world/triggers.h"

namespace {

using testsupport::SquareMiddle;
using tools::FloorList;

constexpr int16_t kDoorObject = 57;
constexpr int16_t kKeyhole1 = 137;
constexpr int16_t kKey1Pickup = 129;  // carried as ring object 133
constexpr int16_t kKey2Pickup = 130;  // 134
constexpr int16_t kPuzzleHole1 = 118;
constexpr int16_t kPuzzle1Pickup = 110;  // 114
constexpr int16_t kRefusalSound = 2;
constexpr int8_t kSolid = kNoHeight / kHeightStep;
constexpr uint8_t kKeyEnter = 0x1C;
constexpr uint8_t kKeyEscape = 0x01;

// Room 0, 6 x 6, floor 0. The hole stands on (2, 2) facing 0 on the square's far side; its
// square holds the key trigger that opens the door on (4, 2), which walls up (3, 2). The
// level carries the ring's objects and font, as every game level does.
class Holes : public testing::Test {
 protected:
  // `second_hole`, when given, is another keyhole kind standing on the first one's spot.
  void Load(int16_t hole_object, int16_t second_hole = -1) {
    tools::LevelDescription level =
        testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, 6, 6, 0, -8)});
    if (hole_object == kKeyhole1) {
      tools::AddTwoStateFigure(level, tools::KeyholeFigure(hole_object));
    } else {
      tools::AddTwoStateFigure(level, tools::PuzzleHoleFigure(hole_object, false));
      tools::AddTwoStateFigure(level, tools::PuzzleHoleFigure(hole_object + 4, true));
    }
    if (second_hole >= 0) tools::AddTwoStateFigure(level, tools::KeyholeFigure(second_hole));
    tools::AddTwoStateFigure(level, tools::DoorFigure(kDoorObject));
    tools::demo::AddRingObjects(level);
    tools::demo::AddRingFont(level, tools::demo::Colour(tools::demo::kGold, 31));
    level.samples.effect_map[kRefusalSound] = 0;
    hole_ = static_cast<int16_t>(level.items.size());
    level.items.push_back(
        ItemRecord{hole_object, 0, SquareMiddle(0, 2), 0, SquareMiddle(0, 2), 0, 0, 0});
    if (second_hole >= 0) {
      second_hole_ = static_cast<int16_t>(level.items.size());
      level.items.push_back(
          ItemRecord{second_hole, 0, SquareMiddle(0, 2), 0, SquareMiddle(0, 2), 0, 0, 0});
    }
    door_ = static_cast<int16_t>(level.items.size());
    level.items.push_back(ItemRecord{kDoorObject, 0, SquareMiddle(0, 4), 0, SquareMiddle(0, 2),
                                     static_cast<int16_t>(0x4000), 0, 0});
    level.rooms[0].At(2, 2).floor_data_index =
        FloorList()
            .Trigger(kTriggerKey, TriggerSetupWord(0, false, 0x1f),
                     {{kActionObject, hole_}, {kActionObject, door_}})
            .Append(level.floor_data);
    ResetInventoryItems();
    ASSERT_TRUE(level_.Load(level));
    InventoryChoice.chosen_object = -1;
    RefusalSoundPosition = {};
    StopAllSamples();
    mn_reset_sound_effects();
  }

  // The ring draws on the game's screen and the refusal is heard: the DOS layer runs as it
  // does in the game, with a sound card set up.
  void SetUp() override {
    cwd_.Write("hmiset.cfg", "[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x220\r\n");
    pc::SetCurrentDirectoryFolder(cwd_.path());
    ScreenRecord.width = 640;
    ScreenRecord.height = 480;
    ScreenRecord.mode_kind = 0;
    S_InitDosLayer(&ScreenRecord, kDosNoJoystick | kDosNoMouse);
    ResolutionMode = UserResolutionMode = 1;
    WindowScale = UserWindowScale = 1.0;
    SetupGameWindow();
  }

  void TearDown() override {
    pc::SetFramePresenter({});
    for (const uint8_t key : {kKeyEnter, kKeyEscape}) pc::KeyboardPress(key, false, false);
    S_ShutdownDosLayer();
    std::free(ScreenRecord.back_buffer);
    ScreenRecord.back_buffer = nullptr;
  }

  // The player standing before the hole, facing it, `dx` off the usual place.
  void PlacePlayer(int32_t dx = 0) {
    Item& player = level_.player();
    player.pos.x = SquareMiddle(0, 2) + dx;
    player.pos.z = SquareMiddle(0, 2) + 400;
    player.pos.y_rot = 0;
  }

  // One game frame of the player, then every active item.
  void Frame(int32_t input) {
    level_.Frame(input);
    RunActiveControls();
  }

  // The ring, once open, gets `key` tapped: pressed at the 50th presented frame (the ring has
  // come to rest by then), let go at the next.
  void TapInRing(uint8_t key) {
    ring_frames_ = std::make_shared<int>(0);
    pc::SetFramePresenter([frames = ring_frames_, key] {
      ++*frames;
      if (*frames == 50) pc::KeyboardPress(key, false, true);
      if (*frames == 51) pc::KeyboardPress(key, false, false);
    });
  }
  int RingFrames() const { return ring_frames_ ? *ring_frames_ : 0; }

  static bool RefusalPlaying() {
    for (const SoundEffectSlot& slot : SoundEffectSlots) {
      if (slot.effect == kRefusalSound && slot.voice >= 0 && S_DigitalIsPlaying(slot.voice)) {
        return true;
      }
    }
    return false;
  }

  bool DoorSquareOpen() const { return RoomSector(Rooms[0], 3, 2).floor != kSolid; }

  // Frames until the door has opened its square (at most 200); whether it did.
  bool RunUntilDoorOpens() {
    for (int i = 0; i < 200 && !DoorSquareOpen(); ++i) Frame(0);
    return DoorSquareOpen();
  }

  testsupport::TempDir cwd_;
  testsupport::PlayerLevel level_;
  std::shared_ptr<int> ring_frames_;
  int16_t hole_ = 0;
  int16_t second_hole_ = -1;
  int16_t door_ = 0;
};

TEST_F(Holes, TheRightObjectChosenBeforeIsUsedUpAndOpensTheDoor) {
  struct Case {
    int16_t hole, pickup, state;
  };
  for (const Case& c : {Case{kKeyhole1, kKey1Pickup, kStateUseKey},
                        Case{kPuzzleHole1, kPuzzle1Pickup, kStateUsePuzzle}}) {
    SCOPED_TRACE(c.hole);
    Load(c.hole);
    AddInventoryItem(c.pickup);
    const int16_t ring_object = static_cast<int16_t>(RingObjectOfPickup(c.pickup));
    PlacePlayer(60);
    InventoryChoice.chosen_object = ring_object;
    Frame(0);
    Item& player = level_.player();
    EXPECT_EQ(player.current_anim_state, c.state);
    EXPECT_EQ(player.pos.x, SquareMiddle(0, 2));  // put in its place before the hole
    EXPECT_EQ(Player.gun_status, kHandsBusy);
    EXPECT_EQ(CountInventoryItem(ring_object), 0);
    EXPECT_EQ(InventoryChoice.chosen_object, -1);
    EXPECT_EQ(ItemStatusField(Items[hole_]), kItemActive);
    EXPECT_EQ(Items[hole_].object_number, c.hole);  // a piece shows only later
    EXPECT_FALSE(DoorSquareOpen());

    EXPECT_TRUE(RunUntilDoorOpens());
    EXPECT_EQ(Player.gun_status, kHandsFree);
    EXPECT_EQ(ItemStatusField(Items[hole_]), kItemDeactivated);
    EXPECT_FALSE(RefusalPlaying());
    if (c.hole == kPuzzleHole1) {
      EXPECT_EQ(Items[hole_].object_number, c.hole + 4);
    }
  }
}

TEST_F(Holes, APuzzleHoleIsFilledAtOneFrameOfTheUse) {
  Load(kPuzzleHole1);
  AddInventoryItem(kPuzzle1Pickup);
  PlacePlayer();
  InventoryChoice.chosen_object = static_cast<int16_t>(RingObjectOfPickup(kPuzzle1Pickup));
  Frame(0);
  Item& player = level_.player();
  ASSERT_EQ(player.current_anim_state, kStateUsePuzzle);
  for (int i = 0; i < 60 && player.frame_number < kPuzzlePlacedFrame; ++i) {
    EXPECT_EQ(Items[hole_].object_number, kPuzzleHole1) << player.frame_number;
    Frame(0);
  }
  ASSERT_EQ(player.frame_number, kPuzzlePlacedFrame);
  Frame(0);
  EXPECT_EQ(Items[hole_].object_number, kPuzzleHole1 + 4);
}

TEST_F(Holes, AWrongKeyChosenInTheRingIsRefusedAndKept) {
  Load(kKeyhole1);
  AddInventoryItem(kKey2Pickup);
  PlacePlayer();
  TapInRing(kKeyEnter);
  Frame(kInputAction);
  EXPECT_GT(RingFrames(), 50);
  EXPECT_EQ(InventoryChoice.ring_mode, kRingKeys);
  EXPECT_EQ(InventoryChoice.ring_open, 0);
  EXPECT_EQ(CountInventoryItem(kKey2Pickup), 1);
  EXPECT_EQ(level_.player().current_anim_state, kStateStop);
  EXPECT_EQ(Player.gun_status, kHandsFree);
  EXPECT_EQ(ItemStatusField(Items[hole_]), kItemInactive);
  EXPECT_TRUE(RefusalPlaying());
  EXPECT_FALSE(RunUntilDoorOpens());
}

TEST_F(Holes, NothingChosenInTheRingIsNoRefusalButNothingCarriedIs) {
  // The ring closed without a choice while a key is carried: the player changed their mind.
  Load(kKeyhole1);
  AddInventoryItem(kKey1Pickup);
  PlacePlayer();
  TapInRing(kKeyEscape);
  Frame(kInputAction);
  EXPECT_GT(RingFrames(), 50);
  EXPECT_EQ(CountInventoryItem(kKey1Pickup), 1);
  EXPECT_EQ(level_.player().current_anim_state, kStateStop);
  EXPECT_FALSE(RefusalPlaying());

  // Nothing carried: the ring does not open, and the refusal sounds.
  Load(kKeyhole1);
  PlacePlayer();
  TapInRing(kKeyEscape);
  Frame(kInputAction);
  EXPECT_EQ(RingFrames(), 0);
  EXPECT_EQ(level_.player().current_anim_state, kStateStop);
  EXPECT_TRUE(RefusalPlaying());
  EXPECT_FALSE(RunUntilDoorOpens());
}

TEST_F(Holes, TheRingOpenedInsideAGameFrameReturnsToThatFrame) {
  Load(kKeyhole1);
  AddInventoryItem(kKey1Pickup);
  PlacePlayer();
  TapInRing(kKeyEnter);
  const int32_t time_before = SaveGame.time_taken;
  EXPECT_EQ(RunGameFrameWithInput(0, kInputAction), 0);
  // The ring ran its own frames inside this one game frame; the game frame went on from
  // the keyhole once, with the key chosen in the ring.
  EXPECT_GT(RingFrames(), 50);
  EXPECT_EQ(SaveGame.time_taken, time_before + 1);
  EXPECT_EQ(InventoryChoice.ring_open, 0);
  EXPECT_EQ(InventoryChoice.chosen_object, -1);
  EXPECT_EQ(level_.player().current_anim_state, kStateUseKey);
  EXPECT_EQ(CountInventoryItem(kKey1Pickup), 0);
  pc::SetFramePresenter({});
  EXPECT_TRUE(RunUntilDoorOpens());
}

TEST_F(Holes, AUsedHoleRefusesOncePerPlace) {
  Load(kKeyhole1);
  SetItemStatusField(Items[hole_], kItemDeactivated);
  PlacePlayer();
  Frame(kInputAction);
  EXPECT_TRUE(RefusalPlaying());
  StopAllSamples();
  mn_reset_sound_effects();
  Frame(kInputAction);
  EXPECT_FALSE(RefusalPlaying()) << "standing still";
  PlacePlayer(40);
  Frame(kInputAction);
  EXPECT_TRUE(RefusalPlaying()) << "moved";
  EXPECT_EQ(ItemStatusField(Items[hole_]), kItemDeactivated);
}

TEST_F(Holes, NothingHappensUnlessThePlayerStandsReadyBeforeTheHole) {
  struct Case {
    const char* name;
    int32_t dx;
    int16_t gun_status;
    bool chosen;
    bool used;
  };
  const Case cases[] = {
      {"in place", 0, kHandsFree, true, true},
      {"too far to the side", 250, kHandsFree, true, false},
      {"hands busy", 0, kHandsBusy, true, false},
      {"nothing chosen and no action", 0, kHandsFree, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(kKeyhole1);
    AddInventoryItem(kKey1Pickup);
    PlacePlayer(c.dx);
    Player.gun_status = c.gun_status;
    InventoryChoice.chosen_object = c.chosen ? 133 : -1;
    InputFlags = 0;
    CollisionRecord coll{};
    KeyholeCollision(hole_, &level_.player(), &coll);
    EXPECT_EQ(ItemStatusField(Items[hole_]) == kItemActive, c.used);
    EXPECT_EQ(CountInventoryItem(kKey1Pickup), c.used ? 0 : 1);
  }
}

// A refused choice is spent: nothing stays chosen for another hole in reach in the same frame
// (here a second keyhole on the same spot, which the chosen key would fit) nor for the next
// frames.
TEST_F(Holes, ARefusedChoiceIsSpentForEveryHoleInReach) {
  constexpr int16_t kKeyhole2 = 138;
  constexpr int16_t kKey1 = 133;
  Load(kKeyhole1, kKeyhole2);
  AddInventoryItem(kKey1Pickup);
  PlacePlayer();
  // The second keyhole, which key 1 does not fit, is met first in the room's list.
  int16_t met_first = kNoItem;
  for (int16_t i = Rooms[0].item_number; i != kNoItem && met_first == kNoItem;
       i = Items[i].next_item) {
    if (i == hole_ || i == second_hole_) met_first = i;
  }
  ASSERT_EQ(met_first, second_hole_);
  InventoryChoice.chosen_object = kKey1;
  Frame(0);
  EXPECT_TRUE(RefusalPlaying());
  EXPECT_EQ(InventoryChoice.chosen_object, -1);
  EXPECT_EQ(CountInventoryItem(kKey1Pickup), 1);
  EXPECT_EQ(ItemStatusField(Items[hole_]), kItemInactive);
  EXPECT_EQ(level_.player().current_anim_state, kStateStop);
  StopAllSamples();
  mn_reset_sound_effects();
  Frame(0);
  EXPECT_FALSE(RefusalPlaying()) << "nothing chosen any more";
}

}  // namespace
