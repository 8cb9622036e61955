// The stalking beast: asleep at the start, its switch on a table of views of the player with
// the numbers drawn, the rules by which the player's facing makes it run, creep or leap, its
// bites, and its three deaths.
#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "platform/program_variant.h"
#include "tests/world/creatures/beast_cases.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::BoxPlan;
using testsupport::DrawsSince;
using testsupport::PlanMiddle;
using testsupport::SeedNextDraw;
using testsupport::SwitchCase;

// Drives one creature of object type 7 through its state choices and through whole control calls.
// StalkerFigure lists the animations, the fixture loads them into a fresh level and wakes the
// creature, and the tests then read the goal, required and current states from the item. Two tests
// pass rows to RunSwitchCases; the facing and death tests set up the item themselves and call
// StalkingBeastControl. Where chance decides, the generator is seeded just before the call, so the
// order is load, wake, set up, seed, control.
constexpr int16_t kStand = 1, kWalk = 2, kRun = 3, kCreep = 5, kLeap = 6, kHowl = 7, kSleep = 8,
                  kCrouch = 9, kDeath = 11, kBite = 12;
// Touch masks carry one bit for a mesh, so kJaw is 64 and kTail is 2048. A touch by kTail alone
// must count as no touch.
constexpr uint32_t kJaw = 1u << 6;
constexpr uint32_t kTail = 1u << 11;  // between the hurting meshes, harmless

// An entry's place in this list is its offset from the kind's anim_index. The facing test relies
// on that: its animation 3 is the run and 4 the creep, so an entry inserted ahead of them would
// make it play something else.
tools::CreatureFigure StalkerFigure(int deaths = 3) {
  // It starts in frame 96 of its sleep.
  std::vector<tools::KindAnim> anims = {{kSleep, 0, 100}, {kStand},        {kWalk, 10},
                                        {kRun, 40},        {kCreep, 8},     {kLeap, 40, 6, 3},
                                        {kHowl, 0, 4, 0},  {kCrouch},       {kBite, 0, 6, 7}};
  while (anims.size() < 20) anims.push_back({kStand});
  // Nine named entries are padded with stands up to 20, which puts the deaths at offsets 20, 21
  // and 22. With deaths = 2 the list ends at 21, so the third death has no animation to play.
  for (int k = 0; k < deaths; ++k) anims.push_back({kDeath, 0, 8, -1, true});
  // The 7 is the object type, and must agree with the ObjectTypeTable[7] lookups in the tests.
  return tools::KindFigure(7, 15, anims);
}

class StalkingBeast : public testsupport::BeastKindTest {
 protected:
  // Also called by hand inside the loops of the facing and death tests, so that no goal, required
  // state or position is carried from one case into the next.
  void SetUp() override {
    // The plan has six cells in a row and 5 is the index of the last; the three-cell plan in
    // Deaths passes 2 in the same place. The angle -32768 is half a turn.
    Load(BoxPlan{{".", ".", ".", ".", ".", "."}}, StalkerFigure(), 0, 5, -32768);
    // StartsAsleep looks at the creature after this call and still expects frame 96, so waking it
    // must leave its animation alone.
    Wake();
  }
};

TEST_F(StalkingBeast, StartsAsleep) {
  EXPECT_EQ(ObjectTypeTable[7].initialise, InitStalkingBeast);
  EXPECT_EQ(ObjectTypeTable[7].control, StalkingBeastControl);
  EXPECT_EQ(creature().frame_number, 96);
  // The sleep is entry 0 of the figure, so its number is the kind's first animation with nothing
  // added.
  EXPECT_EQ(creature().anim_number, ObjectTypeTable[7].anim_index);
  EXPECT_EQ(creature().current_anim_state, kSleep);
}

TEST_F(StalkingBeast, StateSwitch) {
  // Distances are squared and chosen to fall on either side of a limit. kClose (90000) is inside
  // the bite limit of 119025. kNear and kMiddle lie on either side of the range where it leaps
  // even at a player looking away. kMiddle and 2500 squared do so for creeping in attack, kOff and
  // kFar for creeping while stalking.
  constexpr int32_t kClose = 300 * 300, kNear = 1000 * 1000, kMiddle = 1300 * 1300,
                    kOff = 2000 * 2000, kFar = 3100 * 3100;
  // Angles run 65536 to a turn: 1000 is about 5.5 degrees off, so the player has the beast in
  // view, while -30000 is about 165 degrees off.
  constexpr int16_t kLooks = 1000, kLooksAway = -30000;
  // The rows below expect what the switch does with this flag at 0, so a program with it set stops
  // here and does not fail row by row.
  ASSERT_EQ(ThisProgram.stalking_wake_goal_only, 0);
  // Draw ranges include the low end and leave out the high one: a draw of 31 stirs the sleeper and
  // 32 lets it sleep on. In the leap the required state also records that the blow has landed. A
  // first touch costs 50 and sets kRun as required; a row that begins with kRun required gets the
  // same touch and expects no damage.
  const std::vector<SwitchCase> cases = {
      {.what = "asleep: the player in its zone wakes it into the crouch", .state = kSleep, .mood = kMoodBored, .same_zone = true, .goal = kStand, .required_after = kCrouch, .head = 0},
      {.what = "asleep: fleeing wakes it", .state = kSleep, .mood = kMoodEscape, .goal = kStand, .required_after = kCrouch, .head = 0},
      {.what = "asleep: stirs now and then", .state = kSleep, .mood = kMoodStalk, .draws = {{0, 32}}, .goal = kStand, .required_after = kWalk, .head = 0},
      {.what = "asleep: sleeps on", .state = kSleep, .mood = kMoodAttack, .draws = {{32, 32768}}, .head = 0},
      {.what = "stand: the required state leads", .state = kStand, .required = kCrouch, .goal = kCrouch, .required_after = kCrouch},
      {.what = "stand: else walks", .state = kStand, .goal = kWalk},
      {.what = "walk: awake creeps", .state = kWalk, .required = kHowl, .mood = kMoodStalk, .goal = kCreep, .turn = 364},
      {.what = "walk: bored lies down now and then", .state = kWalk, .mood = kMoodBored, .draws = {{0, 32}}, .goal = kStand, .required_after = kSleep, .turn = 364},
      {.what = "walk: bored walks on", .state = kWalk, .mood = kMoodBored, .draws = {{32, 32768}}, .turn = 364},
      {.what = "crouch: the required state leads", .state = kCrouch, .required = kHowl, .mood = kMoodEscape, .goal = kHowl, .required_after = kHowl},
      {.what = "crouch: fleeing runs", .state = kCrouch, .mood = kMoodEscape, .ahead = true, .bite = true, .distance = kClose, .goal = kRun},
      {.what = "crouch: close in front bites", .state = kCrouch, .mood = kMoodBored, .ahead = true, .bite = true, .distance = kClose, .goal = kBite},
      {.what = "crouch: stalking creeps", .state = kCrouch, .mood = kMoodStalk, .distance = kClose, .goal = kCreep},
      {.what = "crouch: bored stands", .state = kCrouch, .mood = kMoodBored, .goal = kStand},
      {.what = "crouch: attacking runs", .state = kCrouch, .mood = kMoodAttack, .ahead = true, .distance = kNear, .goal = kRun},
      {.what = "creep: fleeing runs", .state = kCreep, .mood = kMoodEscape, .goal = kRun, .turn = 364},
      {.what = "creep: close in front bites", .state = kCreep, .mood = kMoodStalk, .ahead = true, .bite = true, .distance = kClose, .goal = kBite, .turn = 364},
      {.what = "creep: far off runs", .state = kCreep, .mood = kMoodStalk, .distance = kFar, .goal = kRun, .turn = 364},
      {.what = "creep: attacking, the player looks at it: runs", .state = kCreep, .mood = kMoodAttack, .ahead = true, .distance = kMiddle, .facing = kLooks, .goal = kRun, .turn = 364},
      {.what = "creep: attacking, the player looks away: creeps on", .state = kCreep, .mood = kMoodAttack, .ahead = true, .distance = kMiddle, .facing = kLooksAway, .turn = 364},
      {.what = "creep: attacking, the player behind it: runs", .state = kCreep, .mood = kMoodAttack, .ahead = false, .distance = kMiddle, .facing = kLooksAway, .goal = kRun, .turn = 364},
      {.what = "creep: attacking, out of creeping range: runs", .state = kCreep, .mood = kMoodAttack, .ahead = true, .distance = 2500 * 2500, .facing = kLooksAway, .goal = kRun, .turn = 364},
      {.what = "creep: stalking howls now and then", .state = kCreep, .mood = kMoodStalk, .distance = kOff, .draws = {{0, 384}}, .goal = kCrouch, .required_after = kHowl, .turn = 364},
      {.what = "creep: stalking creeps on", .state = kCreep, .mood = kMoodStalk, .distance = kOff, .draws = {{384, 32768}}, .turn = 364},
      {.what = "creep: bored crouches", .state = kCreep, .mood = kMoodBored, .distance = kOff, .draws = {{384, 32768}}, .goal = kCrouch, .turn = 364},
      {.what = "run: a player looking away beyond leaping range is crept up on", .state = kRun, .mood = kMoodAttack, .ahead = true, .distance = kMiddle, .facing = kLooksAway, .goal = kCrouch, .required_after = kCreep, .turn = 910, .leans = true},
      {.what = "run: a player looking at it is leapt at", .state = kRun, .required = kCreep, .mood = kMoodAttack, .ahead = true, .distance = kMiddle, .facing = kLooks, .goal = kLeap, .turn = 910, .leans = true},
      {.what = "run: within leaping range it leaps anyway", .state = kRun, .mood = kMoodAttack, .ahead = true, .distance = kNear, .facing = kLooksAway, .goal = kLeap, .turn = 910, .leans = true},
      {.what = "run: stalking, within range, creeps", .state = kRun, .mood = kMoodStalk, .distance = kOff, .goal = kCrouch, .required_after = kCreep, .turn = 910, .leans = true},
      {.what = "run: bored crouches", .state = kRun, .mood = kMoodBored, .distance = kFar, .goal = kCrouch, .turn = 910, .leans = true},
      {.what = "run: attacking from behind runs on", .state = kRun, .mood = kMoodAttack, .distance = kNear, .turn = 910, .leans = true},
      {.what = "leap: a touch hurts", .state = kLeap, .mood = kMoodAttack, .ahead = true, .distance = kClose, .touch = kJaw, .goal = kRun, .required_after = kRun, .damage = 50, .blood = true, .leans = true},
      {.what = "leap: once a playing", .state = kLeap, .required = kRun, .mood = kMoodAttack, .touch = kJaw, .goal = kRun, .required_after = kRun, .leans = true},
      {.what = "leap: harmless meshes do not count", .state = kLeap, .mood = kMoodAttack, .touch = kTail, .goal = kRun, .leans = true},
      {.what = "bite: touching in front hurts", .state = kBite, .mood = kMoodAttack, .ahead = true, .touch = kJaw, .required_after = kCrouch, .damage = 100, .blood = true},
      {.what = "bite: not in front, no harm", .state = kBite, .mood = kMoodAttack, .touch = kJaw},
  };
  RunSwitchCases(kStalkingBeast, cases);
}

// Whole frames: the beast in attack mood facing the player 1300 units off runs at a player
// who looks at it and creeps on toward one who looks away; running at that distance it leaps
// at a player who looks and crouches to creep on one who does not.
TEST_F(StalkingBeast, ThePlayersFacingDecides) {
  struct {
    int anim;
    bool looks;
    int16_t goal, required;
  } const cases[] = {{4, true, kRun, 0},
                     {4, false, kCreep, 0},
                     {3, true, kLeap, 0},
                     {3, false, kCrouch, kCreep}};
  // Each case runs one full control call, so the distance and facing come from the positions of
  // the two items and not from a prepared view.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "animation " << c.anim << (c.looks ? " looked at" : " looked away from"));
    SetUp();
    // Its pivot 1300 from the player, along the line it faces.
    creature().pos.x = PlayerItem->pos.x;
    // The pivot lies 375 ahead of the item's position. The beast stands at z + 1675 and faces back
    // along z, so its pivot is at z + 1300, and 1300 squared is the kMiddle of the switch table.
    creature().pos.z = PlayerItem->pos.z + 1300 + 375;
    creature().pos.y_rot = 32768;
    // Heading 0 looks along +z, where the beast stands; half a turn puts the beast behind the
    // player.
    PlayerItem->pos.y_rot = c.looks ? 0 : 32768;
    PlayAnim(c.anim);
    slot().mood = kMoodAttack;
    StalkingBeastControl(item_);
    // If the control call had changed the mood, the goals below would come from another branch, so
    // this check shows that the attack rules were the ones tested.
    EXPECT_EQ(slot().mood, kMoodAttack);
    EXPECT_EQ(creature().goal_anim_state, c.goal);
    EXPECT_EQ(creature().required_anim_state, c.required);
  }
}

// r / 11000 picks one of three deaths; a figure without the third stops the game, naming
// the kind, only when the top numbers come.
TEST_F(StalkingBeast, Deaths) {
  struct {
    // Worked through: 10999 / 11000 is 0, 11000 / 11000 is 1, and 32767, the top draw, gives 2.
    // The offset is 20 plus that quotient.
    int32_t low, high;
    int offset;
  } const cases[] = {{0, 11000, 20}, {11000, 22000, 21}, {22000, 32768, 22}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offset);
    SetUp();
    creature().hit_points = 0;
    const int32_t seed = SeedNextDraw(c.low, c.high);
    StalkingBeastControl(item_);
    // Exactly one number may be drawn. A second draw in the same call would shift the random
    // sequence for whatever draws next.
    EXPECT_EQ(DrawsSince(seed), 1);
    EXPECT_EQ(creature().current_anim_state, kDeath);
    EXPECT_EQ(creature().anim_number, ObjectTypeTable[7].anim_index + c.offset);
  }
  Load(BoxPlan{{".", ".", "."}}, StalkerFigure(2), 0, 2, -32768);
  Wake();
  creature().hit_points = 0;
  SeedNextDraw(22000, 32768);
  // EXPECT_EXIT runs the call in a child process, so the test itself survives the exit. Both the
  // exit code and the text on stderr must match; the 22 in it is the offset within the kind, 20 +
  // 2.
  EXPECT_EXIT(StalkingBeastControl(item_), testing::ExitedWithCode(1),
              "Stalking beast: animation 22 missing");
}

// It bites a player ahead strictly within a squared distance of 119025 (345 squared), from
// the crouch and from the creep alike.
TEST_F(StalkingBeast, BiteRangeEndsAt119025) {
  std::vector<SwitchCase> cases;
  // Both states share one limit, so a change to the range in only one of them fails here.
  for (const int16_t state : {kCrouch, kCreep}) {
    cases.push_back({.what = "just within", .state = state, .mood = kMoodAttack, .ahead = true,
                     .bite = true, .distance = 119024, .goal = kBite});
    // At equality the bite is refused and the attack mood decides instead, hence a run and not an
    // unchanged goal.
    cases.push_back({.what = "on the edge", .state = state, .mood = kMoodAttack, .ahead = true,
                     .bite = true, .distance = 119025, .goal = kRun});
  }
  RunSwitchCases(kStalkingBeast, cases);
}

}  // namespace
