// The hunting beasts: the state switch on a table of views of the player with the control
// numbers it draws, the claw and bite that hurt once a playing, the deaths of each size, and
// whole frames in which a beast notices the player and closes in.
#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/world/creatures/kind_fixture.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::BoxPlan;
using testsupport::DrawsSince;
using testsupport::PlanMiddle;
using testsupport::SeedNextDraw;

constexpr int16_t kStand = 1, kPace = 2, kRun = 3, kClaw = 4, kDeath = 5, kRoar = 6, kBite = 7;
constexpr uint32_t kJawTouch = 1u << 21;
constexpr uint32_t kOtherTouch = 1u << 3;  // a mesh that does not hurt

tools::CreatureFigure HunterFigure(int object) {
  const tools::KindAnim death{kDeath, 0, 8, -1, true};
  std::vector<tools::KindAnim> anims = {
      {kStand}, {kPace, 10}, {kRun, 40}, {kClaw, 0, 6, 0},
  };
  if (object == 14) {
    anims.insert(anims.end(), {death, death, {kRoar, 0, 4, 0}, {kBite, 0, 6, 0}});
  } else {
    anims.insert(anims.end(),
                 {{kRoar, 0, 4, 0}, {kBite, 0, 6, 0}, {kStand}, death, death});
  }
  return tools::KindFigure(object, 22, anims);
}

class HuntingBeast : public testsupport::CreatureKindTest {
 protected:
  void SetUp() override {
    Load(BoxPlan{{".", ".", ".", ".", "."}}, HunterFigure(12), 0, 4, -32768);
    Wake();
  }
};

// Which side of a threshold the one number drawn falls; kNone: no number may be drawn.
enum Draw { kNone, kLow, kHigh };

struct SwitchCase {
  const char* what;
  int16_t state;
  uint8_t mood;
  bool ahead;
  int32_t distance;
  uint32_t touch;
  int16_t required;
  Draw draw;
  int16_t threshold;  // of the drawn number
  int16_t goal;       // expected; the goal starts as 99
  int16_t required_after;
  int32_t damage;
};

TEST_F(HuntingBeast, StateSwitch) {
  constexpr int32_t kNear = 1000 * 1000, kFar = 3000 * 3000;
  const SwitchCase cases[] = {
      {"stand: a required state leads", kStand, kMoodAttack, true, kNear, 0, kRun, kNone, 0, kRun, kRun, 0},
      {"stand: bored paces", kStand, kMoodBored, true, kNear, kJawTouch, 0, kNone, 0, kPace, 0, 0},
      {"stand: touching ahead bites", kStand, kMoodAttack, true, kFar, kJawTouch, 0, kNone, 0, kBite, 0, 0},
      {"stand: close ahead claws", kStand, kMoodAttack, true, kNear, 0, 0, kNone, 0, kClaw, 0, 0},
      {"stand: close behind runs", kStand, kMoodAttack, false, kNear, kJawTouch, 0, kNone, 0, kRun, 0, 0},
      {"pace: awake stands", kPace, kMoodStalk, true, kFar, 0, 0, kNone, 0, kStand, 0, 0},
      {"pace: bored roars now and then", kPace, kMoodBored, true, kFar, 0, 0, kLow, 128, kStand, kRoar, 0},
      {"pace: bored paces on", kPace, kMoodBored, true, kFar, 0, 0, kHigh, 128, 99, 0, 0},
      {"run: bored stops", kRun, kMoodBored, true, kFar, 0, 0, kNone, 0, kStand, 0, 0},
      {"run: close ahead stops", kRun, kMoodAttack, true, kNear, 0, 0, kNone, 0, kStand, 0, 0},
      {"run: touching ahead stops", kRun, kMoodAttack, true, kFar, kJawTouch, 0, kNone, 0, kStand, 0, 0},
      {"run: fleeing never roars", kRun, kMoodEscape, false, kFar, 0, 0, kNone, 0, 99, 0, 0},
      {"run: attacking roars now and then", kRun, kMoodAttack, false, kFar, 0, 0, kLow, 128, kStand, kRoar, 0},
      {"run: attacking runs on", kRun, kMoodAttack, false, kFar, 0, 0, kHigh, 128, 99, 0, 0},
      {"claw: a touch hurts", kClaw, kMoodAttack, true, kNear, kJawTouch, 0, kNone, 0, 99, kStand, 150},
      {"claw: once a playing", kClaw, kMoodAttack, true, kNear, kJawTouch, kStand, kNone, 0, 99, kStand, 0},
      {"claw: no touch, no harm", kClaw, kMoodAttack, true, kNear, kOtherTouch, 0, kNone, 0, 99, 0, 0},
      {"bite: a touch hurts", kBite, kMoodAttack, true, kNear, kJawTouch, 0, kNone, 0, 99, kStand, 250},
      {"bite: once a playing", kBite, kMoodAttack, true, kNear, kJawTouch, kStand, kNone, 0, 99, kStand, 0},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    Pose(c.state, c.required, c.touch, c.mood);
    const Item& beast = creature();
    CreatureFrame frame = View(c.ahead, c.distance);
    const int32_t seed = c.draw == kLow    ? SeedNextDraw(0, c.threshold)
                         : c.draw == kHigh ? SeedNextDraw(c.threshold, 32768)
                                           : SeedNextDraw(0, 32768);
    Switch(kHuntingBeast, &frame);
    EXPECT_EQ(DrawsSince(seed), c.draw == kNone ? 0 : 1);
    EXPECT_EQ(beast.goal_anim_state, c.goal);
    EXPECT_EQ(beast.required_anim_state, c.required_after);
    EXPECT_EQ(1000 - PlayerItem->hit_points, c.damage);
    // Only the bite draws blood; the claw hurts plain.
    EXPECT_EQ(EffectCount(kBloodObject), c.state == kBite && c.damage != 0 ? 1 : 0);
    if (c.damage != 0) {
      EXPECT_NE(PlayerItem->status & kStatusHit, 0);
    }
  }
}

// Turns are per state, and the run leans into its turn.
TEST_F(HuntingBeast, TurnsAndLean) {
  struct {
    int16_t state, turn, tilt;
  } const cases[] = {{kPace, 364, 0}, {kRun, 910, 301}};
  for (const auto& c : cases) {
    creature().current_anim_state = c.state;
    slot().mood = kMoodStalk;
    CreatureFrame frame = View(false, 5000 * 5000);
    SeedNextDraw(1000, 32768);
    Switch(kHuntingBeast, &frame);
    EXPECT_EQ(slot().maximum_turn, c.turn) << c.state;
    EXPECT_EQ(frame.tilt, c.tilt) << c.state;
  }
}

// Each size falls into one of its two deaths by the first number drawn as it dies, and
// lies there till the death deactivates it.
TEST(HuntingBeastDeath, EachSizeFallsIntoItsDeaths) {
  struct {
    int object;
    Draw draw;
    int offset;
  } const cases[] = {{12, kLow, 7}, {12, kHigh, 8}, {13, kLow, 7}, {14, kLow, 4}, {14, kHigh, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    testsupport::CreatureLevel level;
    const BoxPlan plan{{".", ".", "."}};
    auto description = testsupport::PlannedLevel(plan, {});
    tools::AddCreatureFigure(description, HunterFigure(c.object));
    const int16_t n = testsupport::PlaceCreature(description, plan, c.object, 0, 2);
    ASSERT_TRUE(level.Load(description));
    EXPECT_EQ(ObjectTypeTable[c.object].control, HuntingBeastControl);
    ActivateItem(n);
    SetItemStatusField(Items[n], kItemActive);
    ASSERT_EQ(UnpauseBaddie(n, 1), 1);
    Items[n].hit_points = 0;
    const int32_t seed = c.draw == kLow ? SeedNextDraw(0, 16384) : SeedNextDraw(16384, 32768);
    HuntingBeastControl(n);
    EXPECT_EQ(DrawsSince(seed), 1);
    EXPECT_EQ(Items[n].current_anim_state, kDeath);
    EXPECT_EQ(Items[n].anim_number, ObjectTypeTable[c.object].anim_index + c.offset);
    for (int frame = 0; frame < 20 && CreatureSlotsInUse != 0; ++frame) HuntingBeastControl(n);
    EXPECT_EQ(Items[n].anim_number, ObjectTypeTable[c.object].anim_index + c.offset);
    EXPECT_EQ(CreatureSlotsInUse, 0);
  }
}

// Whole frames: the beast at the far end of a corridor notices the player, runs up and
// hurts it with the Part's blows only, once a playing, while the player stands in reach.
TEST_F(HuntingBeast, NoticesClosesInAndHurts) {
  const int32_t start = PlayerItem->pos.z - creature().pos.z;
  int blows = 0;
  for (int frame = 0; frame < 400 && blows < 3; ++frame) {
    const bool reach = std::abs(PlayerItem->pos.z - creature().pos.z) < 1600;  // claws' reach from its middle
    creature().touch_bits = reach ? kJawTouch : 0;
    const int16_t before = PlayerItem->hit_points;
    HuntingBeastControl(item_);
    if (PlayerItem->hit_points != before) {
      ++blows;
      const int blow = before - PlayerItem->hit_points;
      EXPECT_TRUE(blow == 150 || blow == 250) << blow;
      EXPECT_TRUE(reach);
    }
  }
  EXPECT_EQ(slot().mood, kMoodAttack);
  EXPECT_EQ(blows, 3);
  EXPECT_LT(std::abs(PlayerItem->pos.z - creature().pos.z), std::abs(start));
}

}  // namespace

namespace {

// A level whose beast lacks the death it falls into stops the game naming the kind, rather
// than playing another kind's animation.
TEST(HuntingBeastDeath, AMissingDeathStopsTheGame) {
  testsupport::CreatureLevel level;
  const BoxPlan plan{{".", ".", "."}};
  auto description = testsupport::PlannedLevel(plan, {});
  tools::AddCreatureFigure(description, tools::KindFigure(12, 22, {{kStand}, {kPace}, {kRun}}));
  const int16_t n = testsupport::PlaceCreature(description, plan, 12, 0, 2);
  ASSERT_TRUE(level.Load(description));
  ActivateItem(n);
  SetItemStatusField(Items[n], kItemActive);
  ASSERT_EQ(UnpauseBaddie(n, 1), 1);
  Items[n].hit_points = 0;
  SeedNextDraw(16384, 32768);
  EXPECT_EXIT(HuntingBeastControl(n), testing::ExitedWithCode(1),
              "Hunting beast: animation 8 missing");
}

}  // namespace
