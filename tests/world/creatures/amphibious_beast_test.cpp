// The amphibious beast: the switch of each form on a table of views of the player, the
// change of form in place as its pool drains or it walks into water, keeping its slot, and
// the body that floats up and lets its slot go at the surface.
#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/world/creatures/beast_cases.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::BoxPlan;
using testsupport::SwitchCase;

constexpr int16_t kStand = 1, kRun = 2, kWalk = 3, kTurn = 4, kBite = 5, kDeath = 7;
constexpr int16_t kSwim = 1, kSwimBite = 2, kSwimDeath = 3;
constexpr uint32_t kJaw = 1u << 9;
constexpr int32_t kSurface = -4096;  // the water of our rooms reaches their ceiling

tools::CreatureFigure LandFigure() {
  std::vector<tools::KindAnim> anims = {
      {kStand}, {kRun, 40}, {kWalk, 10}, {kTurn, 0, 4, 0}, {kBite, 0, 6, 0}};
  while (anims.size() < 11) anims.push_back({kStand});
  anims.push_back({kDeath, 0, 8, -1, true});
  return tools::KindFigure(10, 12, anims);
}

tools::CreatureFigure WaterFigure() {
  return tools::KindFigure(11, 12,
                           {{kSwim, 20}, {kSwimBite, 0, 6, 0}, {kSwim}, {kSwim},
                            {kSwimDeath, 0, 8, -1, true}});
}

void Flood(bool water) {
  for (int r = 0; r < RoomCount; ++r) {
    Rooms[r].flags = static_cast<uint16_t>(water ? Rooms[r].flags | kRoomUnderWater
                                                 : Rooms[r].flags & ~kRoomUnderWater);
  }
}

class AmphibiousBeast : public testsupport::BeastKindTest {
 protected:
  void Start(int object, bool water, bool both = true) {
    std::vector<tools::CreatureFigure> figures;
    if (both || object == 10) figures.push_back(LandFigure());
    if (both || object == 11) figures.push_back(WaterFigure());
    LoadKinds(BoxPlan{{".", ".", ".", ".", "."}}, figures, object, 0, 4, -32768);
    Flood(water);
    Wake();
    creature().pos.y_rot = 32768;
  }
};

TEST_F(AmphibiousBeast, LandSwitch) {
  Start(10, false);
  EXPECT_EQ(ObjectTypeTable[10].control, AmphibiousBeastLandControl);
  constexpr int32_t kClose = 400 * 400, kNear = 1500 * 1500, kFar = 3100 * 3100;
  const std::vector<SwitchCase> cases = {
      {.what = "stand: close in front bites", .state = kStand, .mood = kMoodBored, .ahead = true, .bite = true, .distance = kClose, .goal = kBite},
      {.what = "stand: fleeing runs", .state = kStand, .mood = kMoodEscape, .distance = kClose, .goal = kRun},
      {.what = "stand: attacking, far behind, turns round", .state = kStand, .mood = kMoodAttack, .distance = kFar, .angle = -20000, .goal = kTurn},
      {.what = "stand: attacking, far in front, runs", .state = kStand, .mood = kMoodAttack, .distance = kFar, .angle = 1000, .goal = kRun},
      {.what = "stand: attacking, near behind, runs", .state = kStand, .mood = kMoodAttack, .distance = kNear, .angle = -20000, .goal = kRun},
      {.what = "stand: stalking walks", .state = kStand, .mood = kMoodStalk, .distance = kNear, .goal = kWalk},
      {.what = "stand: bored stays", .state = kStand, .mood = kMoodBored, .distance = kNear},
      {.what = "walk: touching in front stops", .state = kWalk, .mood = kMoodAttack, .ahead = true, .touch = kJaw, .goal = kStand},
      {.what = "walk: attacking runs", .state = kWalk, .mood = kMoodAttack, .goal = kRun},
      {.what = "walk: fleeing runs", .state = kWalk, .mood = kMoodEscape, .goal = kRun},
      {.what = "walk: bored stops", .state = kWalk, .mood = kMoodBored, .goal = kStand},
      {.what = "walk: stalking walks on", .state = kWalk, .mood = kMoodStalk},
      {.what = "turn: faced round, walks", .state = kTurn, .mood = kMoodAttack, .angle = 16383, .goal = kWalk},
      {.what = "turn: still behind, turns on", .state = kTurn, .mood = kMoodAttack, .angle = 16384},
      {.what = "run: touching in front stops", .state = kRun, .mood = kMoodAttack, .ahead = true, .touch = kJaw, .goal = kStand},
      {.what = "run: stalking walks", .state = kRun, .mood = kMoodStalk, .goal = kWalk},
      {.what = "run: bored stops", .state = kRun, .mood = kMoodBored, .goal = kStand},
      {.what = "run: attacking, far behind, stops", .state = kRun, .mood = kMoodAttack, .distance = kFar, .angle = 20000, .goal = kStand},
      {.what = "run: attacking, near, runs on", .state = kRun, .mood = kMoodAttack, .distance = kNear, .angle = 20000},
      {.what = "bite: hurts as it plays", .state = kBite, .mood = kMoodAttack, .required_after = kStand, .damage = 100, .blood = true},
      {.what = "bite: once a playing", .state = kBite, .required = kStand, .mood = kMoodAttack, .required_after = kStand},
  };
  RunSwitchCases(kAmphibiousBeastLand, cases);
}

// In its turn it swings round by 1092 a frame of its own, whatever the walk-to point.
TEST_F(AmphibiousBeast, TurnsOnTheSpot) {
  Start(10, false);
  Pose(kTurn, 0, 0, kMoodAttack);
  creature().pos.y_rot = 5000;
  CreatureFrame frame = View(false, 4000 * 4000);
  frame.info.angle = 30000;
  creature().pos.y_rot = static_cast<uint16_t>(creature().pos.y_rot + frame.angle);
  Switch(kAmphibiousBeastLand, &frame);
  EXPECT_EQ(creature().pos.y_rot, 5000 + 1092);
  EXPECT_EQ(frame.angle, 0);
}

TEST_F(AmphibiousBeast, WaterSwitch) {
  Start(11, true);
  EXPECT_EQ(ObjectTypeTable[11].control, AmphibiousBeastWaterControl);
  const std::vector<SwitchCase> cases = {
      {.what = "swim: in reach and touching, bites", .state = kSwim, .mood = kMoodAttack, .ahead = true, .bite = true, .touch = 1u << 1, .goal = kSwimBite},
      {.what = "swim: touching out of reach, swims on", .state = kSwim, .mood = kMoodAttack, .ahead = true, .touch = 1u << 1},
      {.what = "swim: in reach, not touching, swims on", .state = kSwim, .mood = kMoodAttack, .ahead = true, .bite = true},
      {.what = "bite: a touch hurts", .state = kSwimBite, .mood = kMoodAttack, .ahead = true, .bite = true, .touch = 1, .required_after = kSwim, .damage = 100, .blood = true},
      {.what = "bite: let go, swims", .state = kSwimBite, .mood = kMoodAttack, .ahead = true, .goal = kSwim},
  };
  RunSwitchCases(kAmphibiousBeastWater, cases);
}

// A bite hurts once a playing, and again when it starts over: its first frame clears the
// latch.
TEST_F(AmphibiousBeast, EachBiteHurtsOnce) {
  Start(11, true);
  PlayAnim(1);
  creature().required_anim_state = kSwim;
  creature().touch_bits = 1;
  CreatureFrame frame = View(true, 500 * 500, true);
  Switch(kAmphibiousBeastWater, &frame);
  EXPECT_EQ(PlayerItem->hit_points, 1000 - 100);
  ++creature().frame_number;
  Switch(kAmphibiousBeastWater, &frame);
  EXPECT_EQ(PlayerItem->hit_points, 1000 - 100);
}

// It swims no higher than 256 under the surface.
TEST_F(AmphibiousBeast, KeepsUnderTheSurface) {
  Start(11, true);
  for (const auto& [y, held] : {std::pair{kSurface + 100, kSurface + 256}, std::pair{-1000, -1000}}) {
    Pose(kSwim, 0, 0, kMoodBored);
    creature().pos.y = y;
    CreatureFrame frame = View(false, 4000 * 4000);
    Switch(kAmphibiousBeastWater, &frame);
    EXPECT_EQ(creature().pos.y, held);
  }
}

// The pool drains: in that same frame it walks on as the land form, with the walker's path
// values and the slot it had; flooded again, it swims.
TEST_F(AmphibiousBeast, ChangesFormInPlace) {
  Start(11, true);
  CreatureSlot* held = &slot();
  creature().pos.y = -1000;
  Flood(false);
  AmphibiousBeastWaterControl(item_);
  EXPECT_EQ(creature().object_number, 10);
  EXPECT_EQ(creature().anim_number, ObjectTypeTable[10].anim_index);
  EXPECT_EQ(creature().current_anim_state, kStand);
  EXPECT_EQ(creature().pos.x_rot, 0);
  EXPECT_EQ(CreatureSlotOf(&creature()), held);
  EXPECT_EQ(held->path.step, 256);
  EXPECT_EQ(held->path.drop, -256);
  EXPECT_EQ(held->path.fly, 0);
  Flood(true);
  AmphibiousBeastLandControl(item_);
  EXPECT_EQ(creature().object_number, 11);
  EXPECT_EQ(creature().anim_number, ObjectTypeTable[11].anim_index);
  EXPECT_EQ(creature().current_anim_state, kSwim);
  EXPECT_EQ(CreatureSlotOf(&creature()), held);
  EXPECT_EQ(held->path.step, 20480);
  EXPECT_EQ(held->path.drop, -20480);
  EXPECT_EQ(held->path.fly, 16);
  EXPECT_EQ(CreatureSlotsInUse, 1);
}

// A level with the water form alone stops the game, naming the kind, when the pool drains.
TEST_F(AmphibiousBeast, AMissingFormStopsTheGame) {
  Start(11, true, false);
  Flood(false);
  EXPECT_EXIT(AmphibiousBeastWaterControl(item_), testing::ExitedWithCode(1),
              "Amphibious beast: other form missing");
}

// Dead in the water, it rises 32 a frame, stays once within 32 of the surface, and above it
// is put at the surface and lets its slot go.
TEST_F(AmphibiousBeast, TheBodyFloatsUp) {
  struct {
    int32_t y, after;
    bool keeps_slot;
  } const cases[] = {{-1000, -1032, true}, {kSurface + 20, kSurface + 20, true},
                     {kSurface - 100, kSurface, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    Start(11, true);
    creature().pos.y = c.y;
    creature().hit_points = 0;
    AmphibiousBeastWaterControl(item_);
    EXPECT_EQ(creature().anim_number, ObjectTypeTable[11].anim_index + 4);
    EXPECT_EQ(creature().current_anim_state, kSwimDeath);
    EXPECT_EQ(creature().hit_points, -16384);
    EXPECT_EQ(creature().pos.y, c.after);
    EXPECT_EQ(CreatureSlotOf(&creature()) != nullptr, c.keeps_slot);
    EXPECT_EQ(CreatureSlotsInUse, c.keeps_slot ? 1 : 0);
  }
}

// A body in a drained pool lies on the floor as the land form's body.
TEST_F(AmphibiousBeast, TheBodyOnDryGround) {
  Start(11, true);
  creature().pos.y = -1000;
  creature().hit_points = 0;
  Flood(false);
  AmphibiousBeastWaterControl(item_);
  EXPECT_EQ(creature().object_number, 10);
  EXPECT_EQ(creature().anim_number, ObjectTypeTable[10].anim_index + 11);
  EXPECT_EQ(creature().current_anim_state, kDeath);
  EXPECT_EQ(creature().pos.y, 0);
}

// The body rises only while more than 32 below the surface: from 33 below it rises to 1
// below, from 32 below it stays.
TEST_F(AmphibiousBeast, TheBodyStopsRisingWithin32) {
  for (const auto& [y, after] :
       {std::pair{kSurface + 33, kSurface + 1}, std::pair{kSurface + 32, kSurface + 32}}) {
    SCOPED_TRACE(y);
    Start(11, true);
    creature().pos.y = y;
    creature().hit_points = 0;
    AmphibiousBeastWaterControl(item_);
    EXPECT_EQ(creature().pos.y, after);
  }
}

}  // namespace
