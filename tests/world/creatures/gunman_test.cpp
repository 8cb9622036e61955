// The single gunman: its state switch on a table of views of the player with the control
// numbers drawn, the shot that hurts once a playing, its death, and whole frames in which it
// sees the player down a corridor and shoots.
#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/world/creatures/kind_fixture.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::BoxPlan;
using testsupport::DrawsSince;
using testsupport::SeedNextDraw;

// Drives the gunman in two ways: single calls of its state switch with a made-up view of the
// player, and whole control frames down a corridor. A switch row poses him, builds the view, fixes
// the first number to be drawn and runs the switch once; the goal, the required state, the numbers
// drawn and the player's lost health then tell which branch was taken. Walking and running end by
// way of standing: the goal becomes kStand while the required state holds what comes next, such as
// kAim.
constexpr int16_t kStand = 1, kWalk = 2, kRun = 3, kAim = 4, kDeath = 5, kWait = 6, kShoot = 7;
constexpr int kGunmanObject = 27;
constexpr int kDeathAnim = 15;

tools::CreatureFigure GunmanFigure() {
  std::vector<tools::KindAnim> anims = {{kStand}, {kWalk, 15},       {kRun, 40},
                                        {kAim},   {kShoot, 0, 4, 3}, {kWait}};
  while (anims.size() < kDeathAnim) anims.push_back({kStand});
  // Six animations come first and stands fill indexes 6 to 14, so this one lands at 15, the offset
  // the death test adds to anim_index.
  anims.push_back({kDeath, 0, 8, -1, true});
  return tools::KindFigure(kGunmanObject, 15, anims);
}

class Gunman : public testsupport::CreatureKindTest {
 protected:
  void SetUp() override {
    // An open row of six squares with the gunman in the last leaves nothing to block his sight.
    // Wake follows because it needs the creature placed here.
    Load(BoxPlan{{".", ".", ".", ".", ".", "."}}, GunmanFigure(), 0, 5, -32768);
    Wake();
  }
};

struct Range {
  int32_t low = 0, high = 32768;  // the first number drawn lies here
};

struct SwitchCase {
  const char* what;
  int16_t state;
  uint8_t mood;
  bool ahead;
  int32_t distance;
  // 0 means that no state is asked for. In kShoot a nonzero value also tells that this playing has
  // already fired, which is why the last row neither hurts nor flashes.
  int16_t required;
  Range first;
  // Numbers the switch may take from the control generator; 0 shows that the choice was made
  // without chance.
  int draws;
  // 99 is no state of his, so finding it afterwards shows that the switch left the goal alone.
  int16_t goal;  // expected; the goal starts as 99
  int16_t required_after;
  int32_t damage;
};

TEST_F(Gunman, StateSwitch) {
  // Squared distances of 4000000 and 12250000, one on each side of the walking limit of 9437184.
  constexpr int32_t kNear = 2000 * 2000, kFar = 3500 * 3500;
  // Neighbouring bands meet at a threshold: below 96 of 32768, about one in 341, is the rare
  // choice, and below 24576, three in four, is a hit at distance 0.
  constexpr Range kRare{0, 96}, kOften{96, 32768}, kHit{0, 24576}, kMiss{24576, 32768}, kAny{};
  // The rows also fix the order of the tests within a state. Walking and bored with the player in
  // sight, a number under 96 gives kStand and then kWait; only from 96 on does sight count, giving
  // kStand and then kAim. Fleeing comes before sight, so a fleeing walker runs even with the
  // player ahead.
  const SwitchCase cases[] = {
      {"stand: a required state leads", kStand, kMoodAttack, true, kNear, kAim, kAny, 0, kAim, kAim, 0},
      {"stand: bored waits now and then", kStand, kMoodBored, true, kNear, 0, kRare, 1, kWait, 0, 0},
      {"stand: bored walks", kStand, kMoodBored, true, kNear, 0, kOften, 1, kWalk, 0, 0},
      {"stand: fleeing runs", kStand, kMoodEscape, true, kNear, 0, kAny, 0, kRun, 0, 0},
      {"stand: attacking walks", kStand, kMoodAttack, true, kNear, 0, kAny, 0, kWalk, 0, 0},
      {"wait: awake stands", kWait, kMoodStalk, true, kNear, 0, kAny, 0, kStand, 0, 0},
      {"wait: bored walks on now and then", kWait, kMoodBored, true, kNear, 0, kRare, 1, kStand, kWalk, 0},
      {"wait: bored waits on", kWait, kMoodBored, true, kNear, 0, kOften, 1, 99, 0, 0},
      {"walk: bored waits now and then", kWalk, kMoodBored, true, kNear, 0, kRare, 1, kStand, kWait, 0},
      {"walk: bored, in sight, aims", kWalk, kMoodBored, true, kNear, 0, kOften, 1, kStand, kAim, 0},
      {"walk: fleeing runs", kWalk, kMoodEscape, true, kNear, 0, kAny, 0, kStand, kRun, 0},
      {"walk: in sight aims", kWalk, kMoodAttack, true, kNear, 0, kAny, 0, kStand, kAim, 0},
      {"walk: out of sight runs", kWalk, kMoodAttack, false, kNear, 0, kAny, 0, kStand, kRun, 0},
      {"run: bored waits now and then", kRun, kMoodBored, false, kFar, 0, kRare, 1, kStand, kWait, 0},
      {"run: in sight aims", kRun, kMoodAttack, true, kFar, 0, kAny, 0, kStand, kAim, 0},
      {"run: out of sight runs on", kRun, kMoodAttack, false, kNear, 0, kAny, 0, 99, 0, 0},
      {"aim: a required state leads", kAim, kMoodAttack, true, kNear, kStand, kAny, 0, kStand, kStand, 0},
      {"aim: in sight shoots", kAim, kMoodAttack, true, kNear, 0, kAny, 0, kShoot, 0, 0},
      {"aim: out of sight stands", kAim, kMoodAttack, false, kNear, 0, kAny, 0, kStand, 0, 0},
      // A hit draws only its chance: the bleeding joint comes from the drawing generator.
      {"shoot: a hit takes 50", kShoot, kMoodAttack, true, 0, 0, kHit, 1, 99, kAim, 50},
      {"shoot: a miss", kShoot, kMoodAttack, true, 0, 0, kMiss, 1, 99, kAim, 0},
      {"shoot: fleeing, stands after", kShoot, kMoodEscape, true, 0, 0, kMiss, 1, 99, kStand, 0},
      {"shoot: once a playing", kShoot, kMoodAttack, true, 0, kAim, kAny, 0, 99, kAim, 0},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Rows must not leak into each other: the miss expects full health right after the hit that
    // took 50.
    Pose(c.state, c.required, 0, c.mood);
    const Item& gunman = creature();
    CreatureFrame frame = View(c.ahead, c.distance);
    // Seeded last before the switch, so that the first number drawn is the switch's own and
    // nothing else is counted.
    const int32_t seed = SeedNextDraw(c.first.low, c.first.high);
    Switch(kGunman, &frame);
    EXPECT_EQ(DrawsSince(seed), c.draws);
    EXPECT_EQ(gunman.goal_anim_state, c.goal);
    EXPECT_EQ(gunman.required_anim_state, c.required_after);
    EXPECT_EQ(1000 - PlayerItem->hit_points, c.damage);
    // Every shot shows at the gun, hit or miss.
    const bool shot = c.state == kShoot && c.required == 0;
    EXPECT_EQ(EffectCount(kGunFlashEffect), shot ? 1 : 0);
  }
}

TEST_F(Gunman, TurnsAndLean) {
  struct {
    int16_t state, turn, tilt;
  } const cases[] = {{kWalk, 546, 0}, {kRun, 1092, 150}};
  for (const auto& c : cases) {
    // Written straight in, without Pose: the goal and required state do not matter here, as just
    // the turn limit and the lean are checked.
    creature().current_anim_state = c.state;
    slot().mood = kMoodAttack;
    CreatureFrame frame = View(false, 0);
    Switch(kGunman, &frame);
    EXPECT_EQ(slot().maximum_turn, c.turn) << c.state;
    EXPECT_EQ(frame.tilt, c.tilt) << c.state;
  }
}

TEST_F(Gunman, DiesIntoItsDeathAndLeavesNothing) {
  EXPECT_EQ(ObjectTypeTable[kGunmanObject].control, GunmanControl);
  const int level_items = LevelItemCount;
  // A dropped item would take the head of the spare list, as the paired gunmen's drops do, so an
  // unchanged head means nothing was made.
  const int16_t spare = NextSpareItem;
  creature().hit_points = 0;
  GunmanControl(item_);
  EXPECT_EQ(creature().current_anim_state, kDeath);
  EXPECT_EQ(creature().anim_number, ObjectTypeTable[kGunmanObject].anim_index + kDeathAnim);
  EXPECT_EQ(NextSpareItem, spare);
  EXPECT_EQ(LevelItemCount, level_items);
}

// Whole frames: seen down the corridor, the gunman comes within range, aims and shoots, a
// hit costing 50; every shot shows a flash.
TEST_F(Gunman, SeesThePlayerAndShoots) {
  // A fixed seed repeats the same hits and misses, so the demand below for at least one hit does
  // not depend on luck.
  SeedControlRandom(77);
  int shots = 0;
  int hurt = 0;
  // The frame limit makes a gunman who never fires fail the count of shots instead of looping
  // forever.
  for (int frame = 0; frame < 400 && shots < 4; ++frame) {
    // Counted afresh each frame, because the flashes' own control runs below and may end some; a
    // rise across GunmanControl alone marks a shot.
    const int flashes = EffectCount(kGunFlashEffect);
    const int16_t before = PlayerItem->hit_points;
    GunmanControl(item_);
    if (EffectCount(kGunFlashEffect) > flashes) ++shots;
    const int lost = before - PlayerItem->hit_points;
    EXPECT_TRUE(lost == 0 || lost == 50) << lost;
    hurt += lost;
    for (int16_t fx = NextActiveEffect; fx != kNoItem;) {
      // Read before the control runs, which may take this effect off the list.
      const int16_t next = Effects[fx].next_active;
      if (Effects[fx].object_number == kGunFlashEffect) GunFlashControl(fx);
      fx = next;
    }
  }
  EXPECT_EQ(shots, 4);
  EXPECT_GT(hurt, 0);
  EXPECT_EQ(hurt % 50, 0);
}

// Out of sight ahead, he walks strictly within a squared distance of 9437184 (3072 squared)
// and runs strictly beyond it.
TEST_F(Gunman, WalkRangeEndsAt9437184) {
  // The distance is handed to View, so moving the player down takes away sight without changing
  // the range under test.
  PlayerItem->pos.y = 5000;  // under the floor: no line of sight
  struct Case {
    int16_t state;
    int32_t distance;
    int16_t goal, required_after;
  };
  // At exactly 9437184 he keeps whichever gait he has. One more makes a walker stop to run, and
  // one less makes a runner stop to walk, so neither gait can flip back and forth on the limit.
  const Case cases[] = {{kWalk, 9437184, 99, 0},     {kWalk, 9437185, kStand, kRun},
                        {kRun, 9437183, kStand, kWalk}, {kRun, 9437184, 99, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " at " << c.distance);
    Pose(c.state, 0, 0, kMoodAttack);
    CreatureFrame frame = View(true, c.distance);
    Switch(kGunman, &frame);
    EXPECT_EQ(creature().goal_anim_state, c.goal);
    EXPECT_EQ(creature().required_anim_state, c.required_after);
  }
}

}  // namespace
