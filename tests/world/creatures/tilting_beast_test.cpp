// The tilting beast: its switch on a table of views of the player with the numbers drawn,
// its bites that hurt once a playing, and its three deaths, the last only for the top
// numbers.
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
using testsupport::SeedNextDraw;

// Checks a creature of object type 19, first its state switch alone and then its death through the
// full control call. A row of the table is posed, given a view of the player and a seeded
// generator, and passed to Switch; the goal, required state, damage, blood, tilt and count of
// draws are then compared. States are chained through the required state: walking or running asks
// for a stand with a roar required, and the stand then turns that into its goal.
constexpr int16_t kStand = 1, kWalk = 2, kRun = 3, kBite = 4, kDeath = 5, kRoar = 6,
                  kRunBite = 7, kLunge = 8;
constexpr uint32_t kJaw = 1u << 22;
constexpr uint32_t kTail = 1u << 15;  // between the hurting meshes, harmless

tools::CreatureFigure TiltingFigure(int deaths = 3) {
  std::vector<tools::KindAnim> anims = {{kStand},         {kWalk, 10},      {kRun, 40},
                                        {kBite, 0, 6, 0}, {kRoar, 0, 4, 0}, {kRunBite, 40, 6, 2},
                                        {kLunge, 0, 6, 0}, {kStand},        {kStand}};
  // Nine entries come first, the last two only filling up the count, so the deaths land at offsets
  // 9, 10 and 11. With deaths = 2, offset 11 does not exist.
  for (int k = 0; k < deaths; ++k) anims.push_back({kDeath, 0, 8, -1, true});
  return tools::KindFigure(19, 24, anims);
}

class TiltingBeast : public testsupport::CreatureKindTest {
 protected:
  // Deaths calls this again for each case, since a creature that has died cannot serve for the
  // next one.
  void SetUp() override {
    Load(BoxPlan{{".", ".", "."}}, TiltingFigure(), 0, 2, -32768);
    Wake();
  }
};

// Rows are filled by position, so a field added or moved here shifts the values in every row of
// the table.
struct SwitchCase {
  const char* what;
  int16_t state;
  // The value 99 is none of the states above, so a row that expects 99 afterwards proves the
  // switch left the goal alone. Running rows start from a real goal because a running bite already
  // chosen must stay, without a new draw.
  int16_t goal_before;
  uint8_t mood;
  bool ahead, bite;
  int32_t distance;
  uint32_t touch;
  // The state required before the switch runs. In a bite it doubles as the mark of a landed blow:
  // with kStand already there, a touching bite does no damage.
  int16_t required;
  // Low is included and high is not; 0 to 32768 admits any number and is used where none is drawn.
  int32_t low, high;  // the first number drawn lies here
  int draws;
  int16_t goal;
  int16_t required_after;
  int32_t damage;
};

TEST_F(TiltingBeast, StateSwitch) {
  // Squares of 600, 1200 and 3000. From the stand, with the player ahead and in biting position,
  // 360000 gives a lunge and 1440000 a bite.
  constexpr int32_t kLunge2 = 600 * 600, kBite2 = 1200 * 1200, kFar = 3000 * 3000;
  const SwitchCase cases[] = {
      {"stand: a required state leads", kStand, 99, kMoodAttack, true, true, kFar, kJaw, kRoar, 0, 32768, 0, kRoar, kRoar, 0},
      {"stand: a touch lunges", kStand, 99, kMoodBored, false, false, kFar, kJaw, 0, 0, 32768, 0, kLunge, 0, 0},
      {"stand: harmless meshes do not count", kStand, 99, kMoodBored, false, false, kFar, kTail, 0, 0, 32768, 0, kWalk, 0, 0},
      {"stand: very close lunges", kStand, 99, kMoodAttack, true, true, kLunge2, 0, 0, 0, 32768, 0, kLunge, 0, 0},
      {"stand: close bites", kStand, 99, kMoodAttack, true, true, kBite2, 0, 0, 0, 32768, 0, kBite, 0, 0},
      {"stand: awake runs", kStand, 99, kMoodStalk, true, false, kBite2, 0, 0, 0, 32768, 0, kRun, 0, 0},
      {"walk: awake stands", kWalk, 99, kMoodAttack, true, false, kFar, 0, 0, 0, 32768, 0, kStand, 0, 0},
      {"walk: bored roars now and then", kWalk, 99, kMoodBored, true, false, kFar, 0, 0, 0, 256, 1, kStand, kRoar, 0},
      {"walk: bored walks on", kWalk, 99, kMoodBored, true, false, kFar, 0, 0, 256, 32768, 1, 99, 0, 0},
      {"walk: bored, behind, no number", kWalk, 99, kMoodBored, false, false, kFar, 0, 0, 0, 32768, 0, 99, 0, 0},
      {"run: a touch stops", kRun, kRun, kMoodAttack, true, true, kFar, kJaw, 0, 0, 32768, 0, kStand, 0, 0},
      {"run: close stops now and then", kRun, kRun, kMoodAttack, true, true, kBite2, 0, 0, 0, 8192, 1, kStand, 0, 0},
      {"run: close bites running", kRun, kRun, kMoodAttack, true, true, kBite2, 0, 0, 8192, 32768, 1, kRunBite, 0, 0},
      {"run: a chosen bite stays", kRun, kRunBite, kMoodAttack, true, true, kBite2, 0, 0, 0, 32768, 0, kRunBite, 0, 0},
      {"run: roars now and then", kRun, kRun, kMoodAttack, true, false, kFar, 0, 0, 0, 256, 1, kStand, kRoar, 0},
      {"run: fleeing, no roar", kRun, kRun, kMoodEscape, true, false, kFar, 0, 0, 0, 32768, 0, kRun, 0, 0},
      {"run: bored stops", kRun, kRun, kMoodBored, false, false, kFar, 0, 0, 0, 32768, 0, kStand, 0, 0},
      {"bite: ahead and touching hurts", kBite, kBite, kMoodAttack, true, true, kBite2, kJaw, 0, 0, 32768, 0, kBite, kStand, 100},
      {"bite: not ahead, no harm", kBite, kBite, kMoodAttack, false, true, kBite2, kJaw, 0, 0, 32768, 0, kBite, 0, 0},
      {"bite: once a playing", kBite, kBite, kMoodAttack, true, true, kBite2, kJaw, kStand, 0, 32768, 0, kBite, kStand, 0},
      {"running bite runs on", kRunBite, kRunBite, kMoodAttack, true, true, kBite2, kJaw, 0, 0, 32768, 0, kRunBite, kRun, 100},
      {"lunge: a touch hurts from any side", kLunge, kLunge, kMoodAttack, false, false, kBite2, kJaw, 0, 0, 32768, 0, kLunge, kStand, 100},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    Pose(c.state, c.required, c.touch, c.mood, c.goal_before);
    const Item& beast = creature();
    CreatureFrame frame = View(c.ahead, c.distance, c.bite);
    // Seeded after the pose and the view are ready, so that only numbers drawn by the switch are
    // counted.
    const int32_t seed = SeedNextDraw(c.low, c.high);
    Switch(kTiltingBeast, &frame);
    EXPECT_EQ(DrawsSince(seed), c.draws);
    EXPECT_EQ(beast.goal_anim_state, c.goal);
    EXPECT_EQ(beast.required_anim_state, c.required_after);
    // Measured from 1000 hit points, so the player must be back at full health at the start of
    // each row, or an earlier bite of 100 would show up here.
    EXPECT_EQ(1000 - PlayerItem->hit_points, c.damage);
    EXPECT_EQ(EffectCount(kBloodObject), c.damage != 0 ? 1 : 0) << "every blow bleeds";
    // The tilt follows from the state alone: run, both bites and the lunge lean, and the two
    // others must leave it at zero.
    const bool leans = c.state != kStand && c.state != kWalk;
    EXPECT_EQ(frame.tilt, leans ? 301 : 0);
  }
}

// r / 16200 picks the death: 0 and 1 alike, 2 only from 32400 up; a figure without that
// third death stops the game, naming the kind, only when the top numbers come.
TEST_F(TiltingBeast, Deaths) {
  EXPECT_EQ(ObjectTypeTable[19].control, TiltingBeastControl);
  struct {
    // 32400 / 16200 is 2, so only the 368 values from 32400 to 32767 reach the third death, about
    // one draw in 89.
    int32_t low, high;
    int offset;
  } const cases[] = {{0, 16200, 9}, {16200, 32400, 10}, {32400, 32768, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    SetUp();
    creature().hit_points = 0;
    const int32_t seed = SeedNextDraw(c.low, c.high);
    TiltingBeastControl(item_);
    EXPECT_EQ(DrawsSince(seed), 1);
    EXPECT_EQ(creature().current_anim_state, kDeath);
    EXPECT_EQ(creature().anim_number, ObjectTypeTable[19].anim_index + c.offset);
  }
  Load(BoxPlan{{".", ".", "."}}, TiltingFigure(2), 0, 2, -32768);
  Wake();
  creature().hit_points = 0;
  // Without this seed the missing animation would seldom be asked for, and the exit expected below
  // would hardly ever come.
  SeedNextDraw(32400, 32768);
  EXPECT_EXIT(TiltingBeastControl(item_), testing::ExitedWithCode(1),
              "Tilting beast: animation 11 missing");
}

}  // namespace
