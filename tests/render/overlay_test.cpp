/*
 * Checks the in-game overlay: health and air bars, ammunition counter and pickup icons. A test
 * sets the global player, save and timer state, calls an overlay function, and then either
 * inspects the primitives left in the sort list or renders them and checks pixels and an image
 * hash. The sort list gathers primitives until ResetSortList, so tests reset it between cases, and
 * texts must pass through DrawTextStrings before Render can show them. Several tables are
 * sequences whose rows build on the state left by the row before, so their order matters.
 */
#include "render/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "display/display_layer.h"
#include "frontend/level_sequence.h"
#include "frontend/save_games.h"
#include "render/scene.h"
#include "render/sort_list.h"
#include "render/text_strings.h"
#include "tests/render/font_fixture.h"
#include "tests/render/raster_fixture.h"
#include "tests/render/screen_capture.h"
#include "world/level_data.h"
#include "world/player/player.h"

using screentest::FakeBoard;
using screentest::Primitive;
using screentest::Primitives;

namespace {

constexpr int kWidth = 320, kHeight = 240;

// A 320 x 240 window with the font, a player in play and no ring requested.
class Overlay : public ::testing::Test {
 protected:
  void SetUp() override {
    fonttest::InstallFont();
    // AmmoTextString points into the text table, so it is set to null in the same setup that
    // empties the table. Otherwise it would refer to a slot that is no longer in use.
    ClearTextStrings();
    ResetSortList();
    player_ = Item{};
    player_.hit_points = 1000;
    PlayerItem = &player_;
    Player = PlayerData{};
    InventoryRequest = kRequestIdle;
    SaveGame.game_completed = 0;
    SaveGame.time_taken = 0;
    HealthBarTimer = 0;
    // Equal to the player's hit points of 1000, so the health bar starts out hidden.
    HealthBarLastValue = 1000;
    AmmoTextString = nullptr;
    ResetPickupDisplay();
    // Together with a time_taken of 0 this means no game frame has passed yet. The pickup icons
    // count the difference between the two.
    PickupLastFrameCount = 0;
    FrameTicks = 2;
    for (int object = 100; object < 104; ++object) {
      // Even objects get sprite 0 and odd ones sprite 1, so a test can tell from the sprite which
      // pickup was stored.
      ObjectTypeTable[object].first_mesh = static_cast<int16_t>(object & 1);
    }
  }
  void TearDown() override {
    ClearTextStrings();
    // The item is a member of the fixture and goes away with it, so the global pointer must not
    // outlive the test.
    PlayerItem = nullptr;
    InventoryRequest = kRequestIdle;
  }

  // Paints over the last picture, then sorts and draws whatever the sort list holds. It does not
  // empty the list; the caller does that before queuing a new case.
  void Render() {
    std::fill(target_.pixels.begin(), target_.pixels.end(), rendertest::kBackground);
    SortPolyList();
    DrawPolyList();
  }

  // The lines of the bar itself (depth -400): their right ends less their left end.
  static std::vector<int> BarLengths() {
    std::vector<int> out;
    for (const Primitive& p : Primitives()) {
      // The depth separates the bar's own lines from its background and bevel. A visible bar gives
      // five equal lengths, one per row.
      if (p.words[0] == kPrimLine && p.key == -400) out.push_back(p.words[3] - p.words[1]);
    }
    return out;
  }

  rendertest::Target target_{kWidth, kHeight};
  Item player_{};
};

TEST_F(Overlay, TheHealthBarAtATableOfValues) {
  struct Case {
    int value;
    uint64_t hash;
  };
  const Case cases[] = {
      {0, 0xDB40940F21076AB9ull},
      {1, 0x8E9E1755B0D06C9Bull},
      {37, 0xEE8EECD191DCED3Full},
      {100, 0xCB4E51BE5FAA9C8Cull},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ResetSortList();
    DrawHealthBar(c.value);
    Render();
    // Background, bevel and five coloured rows from x = 8 to 8 + value.
    const uint8_t rows[] = {8, 11, 8, 6, 24};
    for (int k = 0; k < 5; ++k) {
      for (int x = 7; x <= 109; ++x) {
        // Both ends are included, so a value of 37 colours the 38 pixels from x = 8 to 45. Without
        // the check for 0 an empty bar would be expected to show one coloured pixel.
        const bool bar = c.value > 0 && x >= 8 && x <= 8 + c.value;
        ASSERT_EQ(target_.At(x, 8 + k), bar ? rows[k] : 0) << x << "," << 8 + k;
      }
    }
    EXPECT_EQ(target_.At(6, 6), 19);     // light top and left
    EXPECT_EQ(target_.At(110, 14), 17);  // dark bottom and right
    EXPECT_EQ(target_.At(111, 10), rendertest::kBackground);
    EXPECT_TRUE(target_.Golden(("health_" + std::to_string(c.value)).c_str(), c.hash));
  }
}

TEST_F(Overlay, TheHealthBarShowsOnChangesWhileArmedAndWhenDead) {
  struct Step {
    const char* name;
    int hit_points;
    int16_t gun_status;
    int32_t timer_before;
    std::vector<int> bar;  // empty: the bar is not drawn at all
    int32_t timer_after;
  };
  const std::vector<int> hidden = {};
  // HealthBarLastValue carries over between rows. The drop from 1000 to 900 starts the timer in
  // the second row, and the following rows at 900 count as unchanged. The last row goes from 0 to
  // -50 and its timer stays 0, because the value is limited to 0 before it is compared.
  // UpdateHealthBar leaves a positive timer as it is: 12 stays 12.
  const Step steps[] = {
      {"unchanged and run out: hidden", 1000, kHandsFree, 0, hidden, 0},
      {"a change shows it for 40 frames", 900, kHandsFree, 0, {90, 90, 90, 90, 90}, 40},
      {"still counting", 900, kHandsFree, 12, {90, 90, 90, 90, 90}, 12},
      {"a negative timer becomes 0", 900, kHandsFree, -3, hidden, 0},
      {"guns ready keep it", 900, kGunReady, 0, {90, 90, 90, 90, 90}, 0},
      {"guns drawing do not", 900, kGunDraw, 0, hidden, 0},
      {"above 1000 counts as 1000", 1500, kHandsFree, 0, {100, 100, 100, 100, 100}, 40},
      {"dead: bevel and background only", 0, kHandsFree, 0, {}, 40},
      {"below 0 is dead too", -50, kHandsFree, 0, {}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    ResetSortList();
    player_.hit_points = static_cast<int16_t>(s.hit_points);
    Player.gun_status = s.gun_status;
    HealthBarTimer = s.timer_before;
    UpdateHealthBar();
    EXPECT_EQ(BarLengths(), s.bar);
    EXPECT_EQ(HealthBarTimer, s.timer_after);
    const bool drawn = !Primitives().empty();
    // An empty list of lengths covers two cases, so this tells them apart: a hidden bar leaves no
    // primitives, while a dead player still gets the frame around an empty bar.
    EXPECT_EQ(drawn, !s.bar.empty() || s.hit_points <= 0);
  }
}

TEST_F(Overlay, TheAirBarShowsInWater) {
  struct Case {
    int16_t water_status;
    int16_t air;
    std::vector<int> bar;
    bool drawn;
  };
  // Full air is 1800 and the bar length is air * 100 / 1800, kept within 0 to 100: 900 gives 50
  // and 2500 gives 100. Running out of air empties the bar but keeps its frame; a water status of
  // 0 hides both.
  const Case cases[] = {
      {0, 1800, {}, false},
      {1, 1800, {100, 100, 100, 100, 100}, true},
      {2, 900, {50, 50, 50, 50, 50}, true},
      {1, 17, {}, true},  // 1700 / 1800 truncates to 0
      {1, -1, {}, true},
      {1, 2500, {100, 100, 100, 100, 100}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.water_status << " " << c.air);
    ResetSortList();
    Player.water_status = c.water_status;
    Player.air = c.air;
    UpdateAirBar();
    EXPECT_EQ(BarLengths(), c.bar);
    const std::vector<Primitive> prims = Primitives();
    ASSERT_EQ(!prims.empty(), c.drawn);
    if (c.drawn) {
      // The first background line starts one pixel left of the bar's left edge.
      EXPECT_EQ(prims[0].words[1], kWidth - 110 - 1);
      EXPECT_EQ(prims[0].words[3], kWidth - 110 + 101);
    }
  }
  ResetSortList();
  Player.water_status = 1;
  Player.air = 900;
  UpdateAirBar();
  Render();
  // Half the air is 50, so the bar runs from x = 210 to 260 inclusive, and 261 is already
  // background.
  EXPECT_EQ(target_.At(kWidth - 110 + 50, 8), 32);
  EXPECT_EQ(target_.At(kWidth - 110 + 51, 8), 0);
  EXPECT_TRUE(target_.Golden("air_under_water", 0x816D3022C2FB119Cull));
}

TEST_F(Overlay, TheBoardAtLowResolutionMovesTheAirBarIn) {
  FakeBoard board;
  BoardLowResolution = 1;
  DrawAirBar(10);
  // Put back before the first assertion, since a failing ASSERT leaves the test at once and would
  // let the flag reach later tests.
  BoardLowResolution = 0;
  ASSERT_FALSE(FakeBoard::calls.empty());
  // Lines go to the board at depth 200 whatever their key.
  EXPECT_EQ(FakeBoard::calls[0], "line 71 7 173 7 200 0");
  // The bar starts at x = 72 here instead of 210, and its last row at y = 12 is 10 long for the
  // value 10. The background line above runs from one pixel left of that start to 101 right of it.
  EXPECT_EQ(FakeBoard::calls.back(), "line 72 12 82 12 200 21");
}

TEST_F(Overlay, MapDigitsToFontGivesTheCounterCodes) {
  struct Case {
    std::string in, out;
  };
  // Digits move down by 47, so '0' becomes 1 and '9' becomes 10; letters move down by 53, so 'A'
  // becomes 12. Spaces stay. No digit turns into 0, which would end the string early.
  const Case cases[] = {
      {"0123456789", "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a"},
      {"ABC", "\x0c\x0d\x0e"},
      {"   12 A", "   \x02\x03 \x0c"},
  };
  for (const Case& c : cases) {
    std::string s = c.in;
    MapDigitsToFont(s.data());
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST_F(Overlay, TheAmmunitionCounterOfEachGun) {
  struct Case {
    const char* name;
    int16_t gun_type;
    int32_t ammo;
    const char* text;  // null: no counter
    uint64_t hash;
  };
  // The count is padded to five places, then come a space and the gun's letter, in font codes. For
  // the shotgun 13 / 6 gives 2, which is code 3, and the letter A is code 12.
  const Case cases[] = {
      {"pistols", 1, 99, nullptr, 0},
      {"magnums", 2, 7, "    \x08 \x0d", 0x67E2F843A39CC085ull},
      {"uzis", 3, 123, "  \x02\x03\x04 \x0e", 0x1E4A7DDD06A5CEB9ull},
      {"shotgun", 4, 13,  // shells counted in sixes
       "    \x03 \x0c", 0x9F2CE3E92487E8B1ull},
      {"no gun", 0, 5, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each gun starts without a counter, so the text must be created afresh and not changed from
    // the last gun's.
    ClearTextStrings();
    AmmoTextString = nullptr;
    Player.gun_status = kGunReady;
    Player.gun_type = c.gun_type;
    Player.magnum_ammo.ammo = Player.uzi_ammo.ammo = Player.shotgun_ammo.ammo = c.ammo;
    UpdateAmmoText();
    if (c.text == nullptr) {
      EXPECT_EQ(AmmoTextString, nullptr);
      EXPECT_EQ(TextStringTable.count, 0);
      continue;
    }
    ASSERT_NE(AmmoTextString, nullptr);
    EXPECT_EQ(std::string(AmmoTextString->text), c.text);
    EXPECT_EQ(AmmoTextString->x, -17);
    EXPECT_EQ(AmmoTextString->y, 22);
    EXPECT_EQ(AmmoTextString->flags, kTextInUse | kTextRightAlign);
    ResetSortList();
    DrawTextStrings();
    Render();
    EXPECT_TRUE(target_.Golden((std::string("ammo_") + c.name).c_str(), c.hash));
  }
}

TEST_F(Overlay, TheCounterChangesInPlaceAndGoesWhenTheGunsAreNotReady) {
  struct Step {
    const char* name;
    int16_t gun_status;
    int32_t request;
    uint8_t completed;
    bool shown;
  };
  const Step steps[] = {
      {"ready", kGunReady, kRequestIdle, 0, true},
      {"still ready", kGunReady, kRequestIdle, 0, true},
      {"putting away", kGunUndraw, kRequestIdle, 0, false},
      {"ready again", kGunReady, kRequestIdle, 0, true},
      {"ring requested", kGunReady, kRequestRing, 0, false},
      {"ready again", kGunReady, kRequestIdle, 0, true},
      {"game completed", kGunReady, kRequestIdle, 1, false},
  };
  Player.gun_type = 2;
  TextString* first = nullptr;
  int32_t ammo = 20;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    Player.gun_status = s.gun_status;
    InventoryRequest = s.request;
    SaveGame.game_completed = s.completed;
    // The count also drops in steps where the counter is hidden, so a counter that comes back must
    // show the new number and not its old text.
    Player.magnum_ammo.ammo = --ammo;
    UpdateAmmoText();
    EXPECT_EQ(AmmoTextString != nullptr, s.shown);
    EXPECT_EQ(TextStringTable.count, s.shown ? 1 : 0);
    if (!s.shown) continue;
    if (first == nullptr) first = AmmoTextString;
    // Hiding the counter frees its slot. With no other text in the table, the next one created
    // lands at the same address.
    EXPECT_EQ(AmmoTextString, first);  // the lowest free slot, or the same one changed
    // The count runs from 19 down to 13 in this test, so three spaces always pad its two digits to
    // five places.
    std::string want = "   " + std::to_string(ammo) + " B";
    MapDigitsToFont(want.data());
    EXPECT_EQ(std::string(AmmoTextString->text), want);
  }
}

TEST_F(Overlay, PickupIconsCountDownByGameFrames) {
  // The table has three rows, so the fourth object finds no room and rows 0 to 2 keep sprites 0, 1
  // and 0.
  for (int object : {100, 101, 102, 103}) AddPickupDisplay(object);
  EXPECT_EQ(PickupDisplayTable[0].sprite, 0);
  EXPECT_EQ(PickupDisplayTable[1].sprite, 1);
  EXPECT_EQ(PickupDisplayTable[2].sprite, 0);
  for (const PickupDisplay& row : PickupDisplayTable) EXPECT_EQ(row.frames_left, 75);

  struct Step {
    int32_t frame_counter;
    std::vector<int> sprites;  // drawn this frame, in row order
    int16_t left;              // frames left of row 0 afterwards
  };
  // Counters are absolute and each row spends the difference from the row before: 62 to 92 takes
  // 30 frames, from 73 to 43. The gap of 60 is not spent but still moves the reference point, or
  // the next row would see 90. The last row would take 13 to -17, so it stops at 0 and nothing is
  // drawn.
  const Step steps[] = {
      {0, {}, 75},         // no game frame passed: paused
      {2, {0, 1, 0}, 73},  // two game frames
      {62, {}, 73},        // a gap of 60 frames is not counted
      {92, {0, 1, 0}, 43}, {122, {0, 1, 0}, 13}, {152, {}, 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.frame_counter);
    ResetSortList();
    SaveGame.time_taken = s.frame_counter;
    DrawPickupIcons();
    std::vector<int> sprites;
    std::vector<int> lefts;
    for (const Primitive& p : Primitives()) {
      sprites.push_back(p.words[5]);
      lefts.push_back(p.words[1]);
      EXPECT_EQ(p.key, 0);
      EXPECT_EQ(p.words[6], 4096);
    }
    EXPECT_EQ(sprites, s.sprites);
    if (!s.sprites.empty()) {
      // Right to left from 9/10 of the width, 4/3 of a tenth apart: 288, 246, 204; at
      // 0.1875 scale sprite 0 reaches two pixels left of its point, sprite 1 one.
      EXPECT_EQ(lefts, (std::vector<int>{286, 245, 202}));
    }
    EXPECT_EQ(PickupDisplayTable[0].frames_left, s.left);
  }
  // The rows have run out, so a new pickup takes row 0 again with a full 75 frames.
  AddPickupDisplay(103);
  EXPECT_EQ(PickupDisplayTable[0].frames_left, 75);
  EXPECT_EQ(PickupDisplayTable[0].sprite, 1);
  ResetPickupDisplay();
  for (const PickupDisplay& row : PickupDisplayTable) EXPECT_EQ(row.frames_left, 0);
}

TEST_F(Overlay, AFourthPickupWhileThreeShowIsNotShown) {
  // These objects are all even and have sprite 0, so a sprite of 1 in any row would show that
  // object 101 had pushed one out.
  for (int object : {100, 102, 100}) AddPickupDisplay(object);
  AddPickupDisplay(101);
  for (const PickupDisplay& row : PickupDisplayTable) EXPECT_EQ(row.sprite, 0);
}

TEST_F(Overlay, TheWholeOverlayOverAFrame) {
  AddTextString(10, 200, 0, "TEXTS TOO");
  player_.hit_points = 500;
  // Same as the hit points, so the health bar appears because the guns are ready and not because
  // of a change.
  HealthBarLastValue = 500;
  Player.gun_status = kGunReady;
  Player.gun_type = 4;
  Player.shotgun_ammo.ammo = 60;
  Player.water_status = 2;
  Player.air = 1200;
  AddPickupDisplay(101);
  // One frame after the last count of 0, so the icon is drawn and drops from 75 to 74. With no
  // frame passed it would not be drawn.
  SaveGame.time_taken = 1;
  DrawGameInfo();
  Render();
  EXPECT_TRUE(target_.Golden("game_info", 0x2039C9E9079234F8ull));

  // With the ring requested only the texts (and the counter's removal) happen.
  ClearTextStrings();
  AmmoTextString = nullptr;
  AddTextString(10, 200, 0, "TEXTS TOO");
  InventoryRequest = kRequestRing;
  ResetSortList();
  SaveGame.time_taken = 2;
  DrawGameInfo();
  for (const Primitive& p : Primitives()) EXPECT_EQ(p.words[0], kPrimSprite);
  EXPECT_EQ(Primitives().size(), 8u);  // the eight letters
  // Another frame has gone by, yet the count is still 74 from the first call: pickup icons do not
  // run down while the ring is requested.
  EXPECT_EQ(PickupDisplayTable[0].frames_left, 74);
}

}  // namespace
