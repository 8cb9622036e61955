// The inventory ring driven by scripted keys: a whole session with pictures, turning and
// wrapping, choosing a key at a keyhole, choosing a medi pack, the save ring, the volume
// page's repeat, the title's choices and its idle close.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/byte_writer.h"
#include "frontend/inventory.h"
#include "frontend/ring_pages.h"
#include "frontend/save_games.h"
#include "frontend/settings.h"
#include "pc/keyboard_controller.h"
#include "platform/digital_sound.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "render/fixed_math.h"
#include "render/overlay.h"
#include "render/sort_list.h"
#include "render/text_strings.h"
#include "tests/frontend/ring_session.h"
#include "tools/wav_writer.h"
#include "world/camera.h"
#include "world/effects.h"
#include "world/level_data.h"
#include "world/sound_effects.h"

namespace {

constexpr uint8_t kEsc = 0x01, kEnter = 0x1C, kUp = 0x48, kLeft = 0x4B, kRight = 0x4D, kDown = 0x50,
                  kPad2 = 0x50;

int FlashingSlotsShowing(const std::string& text) {
  int n = 0;
  for (const TextString& slot : TextStringTable.slots) {
    if ((slot.flags & kTextInUse) && (slot.flags & kTextFlash) && text == slot.text) ++n;
  }
  return n;
}

int SlotsInUse() {
  int n = 0;
  for (const TextString& slot : TextStringTable.slots) n += (slot.flags & kTextInUse) ? 1 : 0;
  return n;
}

class InventoryRingTest : public RingSessionTest {
 protected:
  void SetUp() override {
    RingSessionTest::SetUp();
    std::memcpy(UserKeyLayout, kUserLayout, sizeof kUserLayout);
    SavedGameCount = 0;
    MusicVolumeStep = 5;
    SoundVolumeStep = 5;
  }
  void TearDown() override {
    // Later tests read the keys as the game starts them.
    std::memcpy(UserKeyLayout, kUserLayout, sizeof kUserLayout);
    std::fill(std::begin(KeyConflicts), std::end(KeyConflicts), 0);
    MusicVolumeStep = 255;
    SoundVolumeStep = 165;
    RingSessionTest::TearDown();
  }
  void Check(std::vector<Step>& s, std::function<void()> check) {
    s.push_back({[] { return true; }, std::move(check)});
  }
  void WaitFor(std::vector<Step>& s, std::function<bool()> ready) {
    s.push_back({std::move(ready), [] {}});
  }
  static constexpr int16_t kUserLayout[kKeyActions] = {0x48, 0x50, 0x4B, 0x4D, 0x47, 0x49, 0x4F,
                                                       0x4E, 0x9C, 0x51, 0x52, 0x4C, 0x53};
};

TEST_F(InventoryRingTest, ASessionOpensTurnsOpensThePassportRedefinesAKeyAndCloses) {
  AddInventoryItem(84);
  AddInventoryItem(93);
  AddInventoryItem(93);
  std::vector<Step> s;
  // Opening, the camera comes down from above the ring toward its open height.
  int32_t opening_height = 0;
  Check(s, [&opening_height] { opening_height = ViewMatrixCopy.ty; });
  Check(s, [&opening_height] {
    EXPECT_GT(ViewMatrixCopy.ty, opening_height);
    EXPECT_LT(ViewMatrixCopy.ty, -256);
  });
  WaitForText(s, "Compass");
  Pause(s, 2);
  Picture(s, "ring_open", 0x19F25B2E48E95430ull);
  // Right turns to the previous object, which wraps round to the last.
  Tap(s, kRight, true);
  WaitForText(s, "Small Medi Pack");
  Picture(s, "ring_turned", 0xDD5B1250E7F19A56ull);
  Check(s, [] {
    char two[] = "2";
    MapDigitsToFont(two);
    EXPECT_EQ(SlotsShowing(two), 1);
  });
  Turn(s, kDown, "Game");
  Picture(s, "options_ring", 0x29F92927EDBF52A8ull);
  // With no saved game the passport turns past the load page by itself.
  Tap(s, kEnter);
  WaitForText(s, "Save Game");
  Picture(s, "passport_save_page", 0x5EA81CEDB1898F9Cull);
  Tap(s, kEsc);
  WaitFor(s, [] { return SlotsShowing("Save Game") == 0; });
  WaitForText(s, "Game");
  Pause(s, 12);
  Turn(s, kLeft, "Controls");
  Tap(s, kEnter);
  WaitForText(s, "Default Keys");
  Picture(s, "controls_default", 0xB91F1E8030DABFCAull);
  Tap(s, kRight, true);
  WaitForText(s, "User Keys");
  Tap(s, kDown, true);
  WaitFor(s, [] { return ControlsSelectedLine == 0; });
  Tap(s, kEnter);
  WaitFor(s, [] { return ControlsPageState == 2; });
  // Run onto keypad 2, which Back already uses: both names flash.
  Tap(s, kPad2);
  WaitFor(s, [] { return ControlsPageState == 0; });
  Check(s, [] {
    EXPECT_EQ(UserKeyLayout[0], 0x50);
    EXPECT_EQ(FlashingSlotsShowing("PAD2"), 2);
    EXPECT_EQ(FlashingSlotsShowing("PAD4"), 0);
  });
  Pause(s, 3);
  Picture(s, "controls_conflict", 0x0E67FF6BB0424B98ull);
  // Half a flash later the two names are hidden and nothing else has changed.
  uint64_t shown = 0;
  Check(s, [&shown] { shown = testsupport::HashPicture(ScreenRecord.back_buffer, 640, 480, 640); });
  Pause(s, 3);
  Picture(s, "controls_conflict_flash", 0x5D6FD6DE79143093ull);
  Check(s, [&shown] {
    EXPECT_NE(testsupport::HashPicture(ScreenRecord.back_buffer, 640, 480, 640), shown);
  });
  Tap(s, kEsc);
  WaitFor(s, [] { return SlotsShowing("User Keys") == 0; });
  WaitForText(s, "Controls");
  Pause(s, 12);
  Tap(s, kEsc);

  EXPECT_EQ(RunScripted(kRingGame, std::move(s)), 0);
  EXPECT_EQ(InventoryChoice.chosen_object, -1);
  EXPECT_EQ(InventoryChoice.ring_open, 0);
  EXPECT_EQ(SlotsInUse(), 0);
  // Leaving the page works out which default keys the user layout now holds: Look's.
  const int32_t conflicts[kKeyActions] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0};
  EXPECT_EQ(std::vector<int32_t>(KeyConflicts, KeyConflicts + kKeyActions),
            std::vector<int32_t>(conflicts, conflicts + kKeyActions));
  // The ring remembers where each list was left.
  EXPECT_EQ(ItemRing.current, 2);
  EXPECT_EQ(OptionsRingCurrent, 1);
}

TEST_F(InventoryRingTest, TurningWrapsRoundAndOneObjectStaysPut) {
  const struct {
    std::vector<int16_t> pickups;
    std::vector<std::pair<uint8_t, std::string>> keys;  // key, name shown after it
  } cases[] = {
      {{84, 93},
       {{kLeft, "Pistols"},
        {kLeft, "Small Medi Pack"},
        {kLeft, "Compass"},
        {kRight, "Small Medi Pack"},
        {kRight, "Pistols"}}},
      {{}, {{kLeft, "Compass"}, {kRight, "Compass"}}},
  };
  for (const auto& c : cases) {
    ResetInventoryItems();
    for (const int16_t p : c.pickups) AddInventoryItem(p);
    std::vector<Step> s;
    WaitForText(s, "Compass");
    for (const auto& [key, name] : c.keys) {
      Tap(s, key, true);
      Pause(s, 20);
      Check(s, [name] { EXPECT_EQ(SlotsShowing(name), 1) << name; });
    }
    Tap(s, kEsc);
    EXPECT_EQ(RunScripted(kRingGame, std::move(s)), 0);
  }
}

TEST_F(InventoryRingTest, AKeyChosenAtAKeyholeGoesBackToTheCaller) {
  AddInventoryItem(130);
  AddInventoryItem(129);
  std::vector<Step> s;
  WaitForText(s, "ITEMS");
  WaitForText(s, "Iron Key");
  Tap(s, kEnter);
  EXPECT_EQ(RunScripted(kRingKeys, std::move(s)), 0);
  ASSERT_EQ(InventoryChoice.chosen_object, 133);
  // The keyhole takes the key it was given.
  EXPECT_EQ(RemoveInventoryItem(InventoryChoice.chosen_object), 1);
  ASSERT_EQ(KeyRing.count, 1);
  EXPECT_EQ(KeyRing.items[0]->object_number, 134);
}

TEST_F(InventoryRingTest, AKeyholeWithNoKeysCarriedOpensNoRing) {
  EXPECT_EQ(RunScripted(kRingKeys, {}), 0);
  EXPECT_EQ(InventoryChoice.chosen_object, -1);
  EXPECT_EQ(frame_, 0);
}

TEST_F(InventoryRingTest, AMediPackIsChosenAtOnce) {
  AddInventoryItem(93);
  std::vector<Step> s;
  WaitForText(s, "Compass");
  Tap(s, kLeft, true);
  WaitForText(s, "Small Medi Pack");
  Tap(s, kEnter);
  EXPECT_EQ(RunScripted(kRingGame, std::move(s)), 0);
  EXPECT_EQ(InventoryChoice.chosen_object, 108);
  EXPECT_EQ(SlotsInUse(), 0);
}

class SaveRingTest : public InventoryRingTest {
 protected:
  void TearDown() override {
    SavedGameCount = 0;
    InventoryRingTest::TearDown();
  }
  void SetUp() override {
    InventoryRingTest::SetUp();
    SaveSlotRequester.count = kRequesterLines;
    SaveSlotRequester.selected = 0;
    SaveSlotRequester.first_shown = SaveSlotRequester.previous_first = 0;
    for (int i = 0; i < kRequesterLines; ++i) {
      std::snprintf(SaveSlotLines[i], kRequesterLineBytes, "- EMPTY SLOT %d -", i + 1);
    }
  }
};

TEST_F(SaveRingTest, SaveModeOpensTheSlotListByItselfAndDeselectLeavesAtOnce) {
  std::vector<Step> s;
  WaitForText(s, "Select Level");
  Picture(s, "save_slot_list", 0x0658C85F3755DF83ull);
  Tap(s, kEsc);
  EXPECT_EQ(RunScripted(kRingSave, std::move(s)), 0);
  EXPECT_NE(InventoryChoice.chosen_object, kPassportObject);
  EXPECT_EQ(PassportRequesterOpen, 0);
  EXPECT_EQ(SlotsInUse(), 0);
}

TEST_F(SaveRingTest, ASlotChosenForSavingIsTheResult) {
  std::vector<Step> s;
  WaitForText(s, "Select Level");
  Tap(s, kDown, true);
  Tap(s, kDown, true);
  Tap(s, kUp, true);
  Tap(s, kEnter);
  EXPECT_EQ(RunScripted(kRingSave, std::move(s)), 1);
  EXPECT_EQ(InventoryChoice.chosen_object, kPassportObject);
  EXPECT_EQ(InventoryChoice.passport_page, kPassportSavePage);
  EXPECT_EQ(InventoryChoice.slot, 1);
}

TEST_F(SaveRingTest, TheLoadRingOpensTheSlotListWhereAnEmptySlotCannotBeLoaded) {
  SavedGameCount = 1;
  std::snprintf(SaveSlotLines[0], kRequesterLineBytes, "Frozen Pass 3");
  std::vector<Step> s;
  WaitForText(s, "Select Level");
  Tap(s, kDown, true);
  Pause(s, 2);
  Tap(s, kEnter);
  Pause(s, 10);
  Check(s, [] {
    EXPECT_EQ(PassportRequesterOpen, 1);
    EXPECT_EQ(SlotsShowing("Select Level"), 1);
  });
  Tap(s, kUp, true);
  Pause(s, 2);
  Tap(s, kEnter);
  EXPECT_EQ(RunScripted(kRingLoad, std::move(s)), 1);
  EXPECT_EQ(InventoryChoice.chosen_object, kPassportObject);
  EXPECT_EQ(InventoryChoice.passport_page, kPassportLoadPage);
  EXPECT_EQ(InventoryChoice.slot, 0);
}

TEST_F(InventoryRingTest, AHeldKeyOnTheVolumePageStepsEveryTenTicks) {
  std::vector<int16_t> steps_seen;
  std::vector<Step> s;
  WaitForText(s, "Compass");
  Turn(s, kDown, "Game");
  Turn(s, kLeft, "Controls");
  Turn(s, kLeft, "Sound");
  Tap(s, kEnter);
  WaitForText(s, "Set Volumes");
  // The page keeps its selected line from an earlier opening: up selects the music line.
  Tap(s, kUp, true);
  Pause(s, 2);
  // The music and sound lines start with the font's note and loudspeaker.
  Picture(s, "sound_page", 0x13FFADFFC9F1E46Bull);
  Tap(s, kDown, true);
  Pause(s, 2);
  s.push_back({[] { return true; }, [] { pc::KeyboardPress(kRight, true, true); }});
  for (int f = 0; f < 40; ++f) {
    Check(s, [&steps_seen] { steps_seen.push_back(SoundVolumeStep); });
  }
  s.push_back({[] { return true; }, [] { pc::KeyboardPress(kRight, true, false); }});
  Pause(s, 2);
  Tap(s, kEsc);
  Pause(s, 40);
  Tap(s, kEsc);
  EXPECT_EQ(RunScripted(kRingGame, std::move(s)), 0);
  ASSERT_EQ(steps_seen.size(), 40u);
  EXPECT_EQ(steps_seen.back(), 10);
  EXPECT_EQ(MusicVolumeStep, 5);
  // Frames last two ticks: a step every five frames at most.
  for (size_t i = 1; i < steps_seen.size(); ++i) {
    if (steps_seen[i] == steps_seen[i - 1]) continue;
    EXPECT_EQ(steps_seen[i], steps_seen[i - 1] + 1);
    for (size_t j = i - 1; j > 0 && j + 5 > i; --j) EXPECT_EQ(steps_seen[j], steps_seen[j - 1]);
  }
}

TEST_F(InventoryRingTest, TheTitleOffersANewGameWithNoSavedGamesAndIdlesIntoTheDemo) {
  std::vector<Step> s;
  WaitForText(s, "Game");
  Pause(s, 2);
  Picture(s, "title_ring", 0xA80AA75B9C8A5E35ull);
  Tap(s, kEnter);
  WaitForText(s, "New Game");
  Tap(s, kEnter);
  EXPECT_EQ(RunScripted(kRingTitle, std::move(s)), 1);
  EXPECT_EQ(InventoryChoice.chosen_object, kPassportObject);
  EXPECT_EQ(InventoryChoice.passport_page, kPassportNewGamePage);

  IdleFlag = 0;
  EXPECT_EQ(RunScripted(kRingTitle, {}), 0x100);
  EXPECT_EQ(IdleFlag, 1);
  EXPECT_GT(frame_, 900);
  EXPECT_LT(frame_, 1000);
  IdleFlag = 0;
}

}  // namespace

namespace {

// The ring's own view of an object: the camera where the ring puts it, the object in front.
int PrimitivesOfRingObject(InventoryItem* item) {
  Position3D eye{0, -256, 688 + 598, 0, 0, 0};
  int16_t angles[2];
  VectorAngles(0, -96 + 256, -598, angles);
  eye.y_rot = static_cast<uint16_t>(angles[0]);
  eye.x_rot = static_cast<uint16_t>(angles[1]);
  SetViewFromCamera(eye);
  ResetSortList();
  const int before = MatrixCurrent;
  PushMatrix();
  MatTranslateAbs(0, 0, 688);
  DrawRingObject(item);
  PopMatrix();
  EXPECT_EQ(MatrixCurrent, before);
  return SortListCount;
}

TEST_F(InventoryRingTest, AnObjectTheLevelDidNotLoadIsNotDrawn) {
  InventoryItem* compass = InventoryItemOf(kCompassObject);
  compass->meshes_drawn = 0xFFFFFFFF;
  EXPECT_GT(PrimitivesOfRingObject(compass), 0);
  const struct {
    const char* what;
    std::function<void(ObjectType&)> spoil;
  } cases[] = {
      {"not loaded", [](ObjectType& t) { t.flags &= static_cast<uint16_t>(~kObjectLoaded); }},
      {"frames beyond the frame data", [](ObjectType& t) { t.frame_base = FrameWordCount; }},
      {"no meshes", [](ObjectType& t) { t.mesh_count = 0; }},
  };
  for (const auto& c : cases) {
    const ObjectType kept = ObjectTypeTable[kCompassObject];
    c.spoil(ObjectTypeTable[kCompassObject]);
    EXPECT_EQ(PrimitivesOfRingObject(compass), 0) << c.what;
    ObjectTypeTable[kCompassObject] = kept;
  }
}

TEST_F(InventoryRingTest, KeyCodesBeyondTheNameTableFallBackToTheDefaultLayout) {
  UserKeyLayout[2] = 0x2000;
  UserKeyLayout[9] = -3;
  UserKeyLayout[11] = 0x3B;  // a key without a name is still a key
  std::vector<Step> s;
  OpenControlsPage(s);
  Tap(s, kRight, true);
  WaitForText(s, "User Keys");
  Check(s, [] {
    EXPECT_EQ(UserKeyLayout[2], DefaultKeyLayout[2]);
    EXPECT_EQ(UserKeyLayout[9], DefaultKeyLayout[9]);
    EXPECT_EQ(UserKeyLayout[11], 0x3B);
    EXPECT_EQ(SlotsShowing("LEFT"), 1);
    EXPECT_EQ(SlotsShowing("SPACE"), 1);
  });
  Tap(s, kEsc);
  WaitFor(s, [] { return SlotsShowing("User Keys") == 0; });
  Pause(s, 30);
  Tap(s, kEsc);
  EXPECT_EQ(RunScripted(kRingGame, std::move(s)), 0);
}

// The page as the player first meets it: on its heading, showing the default keys. Up and
// down only browse the user layout; left and right switch layouts on the heading and move
// between the columns below it; a key is taken only once Enter is let go, and the keys the
// page itself needs are refused while it waits.
TEST_F(InventoryRingTest, TheControlsPageBrowsesTheUserKeysAndRedefinesThem) {
  constexpr uint8_t kLeftAlt = 0x38, kLeftCtrl = 0x1D, kLeftShift = 0x2A, kQ = 0x10;
  std::vector<Step> s;
  OpenControlsPage(s);
  Tap(s, kDown, true);
  Tap(s, kUp, true);
  Pause(s, 2);
  Check(s, [] {
    EXPECT_EQ(ControlsSelectedLine, kControlsHeadingLine);
    EXPECT_EQ(ControlsPageState, 0);
    EXPECT_EQ(SlotsShowing("PAD8"), 0);
  });
  Tap(s, kLeft, true);
  WaitForText(s, "User Keys");
  Check(s, [] { EXPECT_EQ(SlotsShowing("PAD8"), 1); });
  // Up from the heading wraps to the last line, down from it back to the heading.
  Tap(s, kUp, true);
  WaitFor(s, [] { return ControlsSelectedLine == 12; });
  Tap(s, kDown, true);
  WaitFor(s, [] { return ControlsSelectedLine == kControlsHeadingLine; });
  // The columns: Run to Jump and back, Step Right to Inventory, Inventory to Walk.
  const struct {
    uint8_t key;
    int32_t line;
  } moves[] = {{kDown, 0}, {kRight, 7}, {kLeft, 0},   {kDown, 1}, {kDown, 2}, {kDown, 3},
               {kDown, 4}, {kDown, 5},  {kRight, 12}, {kLeft, 6}, {kDown, 7}};
  for (const auto& m : moves) {
    Tap(s, m.key, true);
    WaitFor(s, [line = m.line] { return ControlsSelectedLine == line; });
  }
  // Jump: Esc, Enter and the arrows keep the page waiting; left Alt is stored as right Alt.
  // Then Action on left Ctrl, Back on Q and Walk on left Shift, stored as right Shift. (A
  // twin key on Run would take the Up arrow from it, as the user layout's twins win.)
  const struct {
    std::vector<uint8_t> moves;
    int32_t line;
    uint8_t key;
    int16_t stored;
  } keys[] = {{{}, 7, kLeftAlt, 0xB8},
              {{kDown}, 8, kLeftCtrl, 0x9D},
              {{kLeft}, 1, kQ, 0x10},
              {{kDown, kDown, kDown, kDown, kDown}, 6, kLeftShift, 0x36}};
  for (const auto& k : keys) {
    for (const uint8_t move : k.moves) Tap(s, move, true);
    WaitFor(s, [line = k.line] { return ControlsSelectedLine == line; });
    Tap(s, kEnter);
    WaitFor(s, [] { return ControlsPageState == 2; });
    if (k.line == 7) {
      for (const auto& [refused, extended] : {std::pair{kEsc, false},
                                              {kEnter, false},
                                              {kUp, true},
                                              {kDown, true},
                                              {kLeft, true},
                                              {kRight, true}}) {
        Tap(s, refused, extended);
      }
      Pause(s, 2);
      Check(s, [] {
        EXPECT_EQ(ControlsPageState, 2);
        EXPECT_EQ(UserKeyLayout[7], kUserLayout[7]);
      });
    }
    Tap(s, k.key);
    WaitFor(s, [] { return ControlsPageState == 0; });
    Check(s,
          [line = k.line, stored = k.stored] { EXPECT_EQ(UserKeyLayout[line], stored) << line; });
  }
  Check(s, [] {
    EXPECT_EQ(SlotsShowing("ALT"), 1);
    EXPECT_EQ(SlotsShowing("CTRL"), 1);
    EXPECT_EQ(SlotsShowing("Q"), 1);
    EXPECT_EQ(SlotsShowing("SHIFT"), 1);
    // The conflicts are found only as the page closes.
    EXPECT_EQ(KeyConflicts[6], 0);
  });
  Tap(s, kRight, true);
  WaitFor(s, [] { return ControlsSelectedLine == 12; });
  Tap(s, kDown, true);
  WaitFor(s, [] { return ControlsSelectedLine == kControlsHeadingLine; });
  // Enter on the heading closes the page and hands the press to the ring, which puts the
  // object away and, in a game, closes.
  Tap(s, kEnter);
  EXPECT_EQ(RunScripted(kRingGame, std::move(s)), 0);
  EXPECT_EQ(InventoryChoice.chosen_object, kControlsObject);
  EXPECT_EQ(SlotsInUse(), 0);
  // The user layout now holds the default keys of Walk, Jump and Action, and Look's keypad 0
  // is the same in both layouts.
  for (int a = 0; a < kKeyActions; ++a) {
    EXPECT_EQ(KeyConflicts[a], a == 6 || a == 7 || a == 8 || a == 10 ? 1 : 0) << a;
  }
  // The page opens again where it was left.
  EXPECT_EQ(ControlsLayoutShown, 1);
  EXPECT_EQ(ControlsSelectedLine, kControlsHeadingLine);
}

TEST(KeyNames, NamedCodesAndCodesWithoutAName) {
  const struct {
    int32_t code;
    const char* name;
  } cases[] = {
      {0x01, "ESC"},   {0x0B, "0"},      {0x1C, "RET"},    {0x26, "L"},     {0x2A, "SHIFT"},
      {0x36, "SHIFT"}, {0x39, "SPACE"},  {0x47, "PAD7"},   {0x53, "PAD."},  {0x56, "\\"},
      {0x9C, "ENTER"}, {0xB8, "ALT"},    {0xC8, "UP"},     {0xD3, "DEL"},   {0x100, "JOY5"},
      {0x101, "JOY1"}, {0x104, "JOY3"},  {0x108, "JOY4"},  {0x110, "JOY6"}, {0x00, nullptr},
      {0x3B, nullptr}, {0x103, nullptr}, {0x111, nullptr}, {-1, nullptr},
  };
  for (const auto& c : cases) {
    const char* name = KeyName(c.code);
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr) << c.code;
    } else {
      ASSERT_NE(name, nullptr) << c.code;
      EXPECT_STREQ(name, c.name) << c.code;
    }
  }
  int named = 0;
  for (const char* name : KeyNameTable) named += name != nullptr ? 1 : 0;
  EXPECT_EQ(named, 94);
}

// The level's ambient loop under the ring: the ring silences it while it is open, and its
// slot must let go of the voice, or the slot goes on steering a voice that is gone and the
// loop stays silent once the ring has closed.
class RingAmbientSoundTest : public RingSessionTest {
 protected:
  static constexpr int kAmbientEffect = 9;
  static constexpr int32_t kX = 512, kY = -512, kZ = 512;

  void SetUp() override {
    RingSessionTest::SetUp();
    Camera.target = GameVector{kX, kY, kZ, 0};
    Camera.pos = GameVector{kX, kY, kZ - 1024, 0};
    mn_reset_sound_effects();
  }
  void TearDown() override {
    RingSessionTest::TearDown();
    S_DigitalShutdown();
    SoundEnabled = 0;
  }
  // The sound driver starts before the level loads, so the level's samples are taken.
  void AddToLevel(tools::LevelDescription& level) override {
    current_.Write("hmiset.cfg", "[DIGITAL]\r\nDeviceID=0xE016\r\nDevicePort=0x220\r\n");
    ASSERT_EQ(S_DigitalInit(0), 1);
    SoundEnabled = 1;
    ByteWriter data;
    for (int i = 0; i < 22050; ++i) data.I16(1000);
    level.samples.data =
        tools::MakeWav({22050, 1, 16}, data.bytes(), static_cast<uint32_t>(data.size() + 44));
    level.samples.offsets = {0};
    level.samples.infos = {
        SampleInfo{0, 0x7FFF, 0, kPlayLoopedAmbient | 1 << kSampleAlternativeShift}};
    level.samples.effect_map[kAmbientEffect] = 0;
    level.sound_sources = {SoundSource{kX, kY, kZ, kAmbientEffect, kSoundSourceNormalMap}};
  }
  static bool AmbientPlays() {
    for (int e = 0; e < AmbientCount; ++e) {
      const SoundEffectSlot& slot = SoundEffectSlots[e];
      if (AmbientEffects[e] == kAmbientEffect) {
        return slot.effect == kAmbientEffect && S_DigitalIsPlaying(slot.voice);
      }
    }
    return false;
  }
};

TEST_F(RingAmbientSoundTest, TheAmbientLoopSoundsAgainOnceTheRingHasClosed) {
  ClearAmbientDistances();
  UpdateSoundSources();
  ASSERT_TRUE(AmbientPlays());
  std::vector<Step> steps;
  Pause(steps, 40);
  Tap(steps, kEsc);
  RunScripted(kRingGame, steps);
  EXPECT_FALSE(AmbientPlays());
  ClearAmbientDistances();
  UpdateSoundSources();
  EXPECT_TRUE(AmbientPlays());
}

}  // namespace
