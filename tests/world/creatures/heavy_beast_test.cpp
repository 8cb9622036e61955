// The heavy beast: its switch on a table of views of the player with the numbers drawn, the
// mark a wound leaves, and its death: a body that slumps from all fours, or falls from its
// hind legs onto the player once.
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

// Tests the beast by single steps of its state switch, by its dying and by whole frames of
// pursuit. The figure lists its animations in the order of these state numbers, so an index given
// to PlayAnim is also a state: 4 is kRear and 2 is kRearWalk. The whole-frame tests write the
// touch bits themselves before the control runs and read the harm from the player's lost health.
// The beast passes between all fours and its hind legs through kStand and kRear, with the required
// state carrying the next step.
constexpr int16_t kWalk = 0, kStand = 1, kRearWalk = 2, kRun = 3, kRear = 4, kRoar = 5,
                  kCharge = 6, kSwipe = 7, kFeed = 8, kFall = 9;
// Each bit of touch_bits marks one mesh in contact. The swipe, the charge and the falling body all
// count this one as a blow.
constexpr uint32_t kPaw = 1u << 14;
constexpr uint32_t kFlank = 1u << 10;  // harmless

tools::CreatureFigure HeavyFigure() {
  // Keep this order, since the dying tests choose their starting posture by index. The last number
  // of the roar and the charge is 1, the stand, while the swipe's is 4, the rear; this agrees with
  // the required states that the blows set, kStand after a charge and kRear after a swipe.
  return tools::KindFigure(8, 18,
                           {{kWalk, 10},
                            {kStand},
                            {kRearWalk, 10},
                            {kRun, 40},
                            {kRear},
                            {kRoar, 0, 4, 1},
                            {kCharge, 40, 6, 1},
                            {kSwipe, 0, 6, 4},
                            {kFeed},
                            {kFall, 0, 8, -1, true}});
}

class HeavyBeast : public testsupport::BeastKindTest {
 protected:
  // The crushing test calls this again for each row, so it must build a complete level with a
  // living beast every time, not just on first use.
  void SetUp() override {
    Load(BoxPlan{{".", ".", ".", ".", "."}}, HeavyFigure(), 0, 4, -32768);
    Wake();
  }
};

TEST_F(HeavyBeast, StateSwitch) {
  EXPECT_EQ(ObjectTypeTable[8].control, HeavyBeastControl);
  // Squared distances, one for each band of behaviour: at 250000 it can swipe or feed, at 810000 a
  // run may turn into a charge, at 3240000 it is near enough to rear up, and at 9000000 it keeps
  // running.
  constexpr int32_t kSwipeReach = 500 * 500, kChargeReach = 900 * 900, kRearReach = 1800 * 1800,
                    kFar = 3000 * 3000;
  // Each entry in draws is the band of one control number, in the order taken. Walking upright and
  // attacking at 810000, a first number under 80 brings a roar. From 80 on a second number is
  // taken: under 1536 it goes to kRear and then kStand, otherwise it walks on. At 9000000 the
  // first number is enough, because the distance alone then brings it down.
  const std::vector<SwitchCase> cases = {
      {.what = "stand: over the dead player within reach, feeds", .state = kStand, .mood = kMoodBored, .ahead = true, .bite = true, .distance = kSwipeReach, .player_hit_points = 0, .goal = kFeed},
      {.what = "stand: the dead player farther, walks", .state = kStand, .required = kRun, .mood = kMoodBored, .ahead = true, .bite = true, .distance = kFar, .player_hit_points = 0, .goal = kWalk, .required_after = kRun},
      {.what = "stand: the required state leads", .state = kStand, .required = kRear, .mood = kMoodAttack, .goal = kRear, .required_after = kRear},
      {.what = "stand: bored walks", .state = kStand, .mood = kMoodBored, .goal = kWalk},
      {.what = "stand: awake runs", .state = kStand, .mood = kMoodAttack, .goal = kRun},
      {.what = "walk: at the dead player touching it stands", .state = kWalk, .mood = kMoodBored, .ahead = true, .touch = kPaw, .player_hit_points = 0, .goal = kStand, .turn = 364},
      {.what = "walk: awake stands, keeping its plan", .state = kWalk, .required = kRoar, .mood = kMoodAttack, .goal = kStand, .required_after = kRoar, .turn = 364},
      {.what = "walk: fleeing stands and drops its plan", .state = kWalk, .required = kRoar, .mood = kMoodEscape, .goal = kStand, .turn = 364},
      {.what = "walk: bored roars now and then", .state = kWalk, .mood = kMoodBored, .draws = {{0, 80}}, .goal = kStand, .required_after = kRoar, .turn = 364},
      {.what = "walk: bored walks on", .state = kWalk, .mood = kMoodBored, .draws = {{80, 32768}}, .turn = 364},
      {.what = "run: the running body bumps the player, plain", .state = kRun, .mood = kMoodAttack, .distance = kFar, .touch = kFlank | kPaw, .damage = 3, .turn = 910},
      {.what = "run: bored stands", .state = kRun, .mood = kMoodBored, .goal = kStand, .turn = 910},
      {.what = "run: the player dead, stands", .state = kRun, .mood = kMoodAttack, .player_hit_points = 0, .goal = kStand, .turn = 910},
      {.what = "run: unhurt and near, rears up now and then", .state = kRun, .mood = kMoodAttack, .ahead = true, .distance = kRearReach, .draws = {{0, 768}}, .goal = kStand, .required_after = kRear, .turn = 910},
      {.what = "run: unhurt and close, charges otherwise", .state = kRun, .mood = kMoodAttack, .ahead = true, .distance = kChargeReach, .draws = {{768, 32768}}, .goal = kCharge, .turn = 910},
      {.what = "run: hurt, it charges without a number", .state = kRun, .mood = kMoodAttack, .ahead = true, .distance = kChargeReach, .flags = 1, .goal = kCharge, .turn = 910},
      {.what = "run: far off, runs on", .state = kRun, .mood = kMoodAttack, .ahead = true, .distance = kFar, .turn = 910},
      {.what = "run: a plan made, runs on", .state = kRun, .required = kRear, .mood = kMoodAttack, .ahead = true, .distance = kChargeReach, .required_after = kRear, .turn = 910},
      {.what = "rear: hurt, it drops to all fours", .state = kRear, .required = kRearWalk, .mood = kMoodAttack, .flags = 1, .goal = kStand},
      {.what = "rear: the required state leads", .state = kRear, .required = kSwipe, .mood = kMoodAttack, .goal = kSwipe, .required_after = kSwipe},
      {.what = "rear: bored drops", .state = kRear, .mood = kMoodBored, .goal = kStand},
      {.what = "rear: fleeing drops", .state = kRear, .mood = kMoodEscape, .goal = kStand},
      {.what = "rear: within reach in front, swipes", .state = kRear, .mood = kMoodAttack, .ahead = true, .bite = true, .distance = kSwipeReach, .goal = kSwipe},
      {.what = "rear: else walks upright", .state = kRear, .mood = kMoodAttack, .ahead = true, .distance = kChargeReach, .goal = kRearWalk},
      {.what = "upright: hurt, stops and drops its plan", .state = kRearWalk, .required = kStand, .mood = kMoodAttack, .flags = 1, .goal = kRear},
      {.what = "upright: touching in front, stops", .state = kRearWalk, .mood = kMoodAttack, .ahead = true, .touch = kPaw, .goal = kRear},
      {.what = "upright: fleeing, stops", .state = kRearWalk, .required = kStand, .mood = kMoodEscape, .goal = kRear},
      {.what = "upright: bored roars", .state = kRearWalk, .mood = kMoodBored, .goal = kRear, .required_after = kRoar},
      {.what = "upright: roars now and then", .state = kRearWalk, .mood = kMoodAttack, .distance = kChargeReach, .draws = {{0, 80}}, .goal = kRear, .required_after = kRoar},
      {.what = "upright: far off, drops to run", .state = kRearWalk, .mood = kMoodAttack, .distance = kFar, .draws = {{80, 32768}}, .goal = kRear, .required_after = kStand},
      {.what = "upright: drops now and then", .state = kRearWalk, .mood = kMoodAttack, .distance = kChargeReach, .draws = {{80, 32768}, {0, 1536}}, .goal = kRear, .required_after = kStand},
      {.what = "upright: walks on", .state = kRearWalk, .mood = kMoodAttack, .distance = kChargeReach, .draws = {{80, 32768}, {1536, 32768}}},
      {.what = "swipe: a touch hurts, plain", .state = kSwipe, .mood = kMoodAttack, .touch = kPaw, .required_after = kRear, .damage = 400},
      {.what = "swipe: once a playing", .state = kSwipe, .required = kRear, .mood = kMoodAttack, .touch = kPaw, .required_after = kRear},
      {.what = "charge: a touch bites", .state = kCharge, .mood = kMoodAttack, .touch = kPaw, .required_after = kStand, .damage = 200, .blood = true},
      {.what = "charge: harmless meshes do not count", .state = kCharge, .mood = kMoodAttack, .touch = kFlank},
      {.what = "a wound marks it for good", .state = kCharge, .mood = kMoodAttack, .shot = true, .flags_after = 1},
  };
  // Two marks carry over between calls. A shot sets flags to 1, and the rows that start with 1
  // show the effect: a running beast no longer draws the number that could rear it up but charges
  // at once, and an upright one comes down. The swipe sets the required state to kRear as it takes
  // its 400, and the row that starts with kRear already set does no harm.
  RunSwitchCases(kHeavyBeast, cases);
}

// Killed, it comes down by way of its stand or its rear: from all fours it slumps without
// harm, from its hind legs (or walking upright) its body falls on a player under it once,
// however long the player stays there.
TEST_F(HeavyBeast, TheFallingBodyCrushesOnce) {
  // By index these are kRear and kRearWalk, which crush for 200, then kStand, kRun and kWalk,
  // which do not.
  struct {
    int anim;
    int32_t damage;
  } const cases[] = {{4, 200}, {2, 200}, {1, 0}, {3, 0}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.anim);
    // The row before ends with the beast dead and no creature slot in use, while the loop below
    // runs only as long as one is.
    SetUp();
    PlayAnim(c.anim);
    // Killed after its animation is chosen, so that the control finds it dying in the posture
    // under test.
    creature().hit_points = 0;
    PlayerItem->hit_points = 1000;
    bool fell = false;
    // Stops when the death gives up the slot; the limit of 40 frames keeps a beast that never
    // finishes from hanging the test.
    for (int frame = 0; frame < 40 && CreatureSlotsInUse != 0; ++frame) {
      // Set again every frame, as if the player never moved away. A fall that hurt on each frame
      // of contact would take several times 200.
      creature().touch_bits = kPaw;
      HeavyBeastControl(item_);
      // Remembered across frames, because the loop may end in a later frame than the one that
      // first shows the fall.
      fell = fell || creature().current_anim_state == kFall;
    }
    EXPECT_TRUE(fell);
    EXPECT_EQ(1000 - PlayerItem->hit_points, c.damage);
    EXPECT_EQ(CreatureSlotsInUse, 0) << "the fall ends it";
  }
}

// Dying, it turns toward its walk-to point at 182 a frame, not at its living rate.
TEST_F(HeavyBeast, TurnsSlowlyAsItDies) {
  PlayAnim(0);  // walking
  creature().speed = 10;
  creature().pos.y_rot = 0;
  // The living limit of a run. If death did not replace it, the beast could turn by up to 910 in
  // this one frame.
  slot().maximum_turn = 910;
  // Straight to one side, 4000 along x and level in z, so the turn it wants is far larger than the
  // limit and the result shows the limit itself.
  slot().target = {creature().pos.x + 4000, creature().pos.y, creature().pos.z};
  creature().hit_points = 0;
  HeavyBeastControl(item_);
  // Exactly one frame's turn from a heading of 0: a fifth of the running limit and half the
  // walking one of 364.
  EXPECT_EQ(creature().pos.y_rot, 182);
}

// Whole frames: the beast at the far end of a corridor notices the player, closes in and
// hurts it only with its own blows, while the player stands within its reach.
TEST_F(HeavyBeast, NoticesClosesInAndHurts) {
  const int32_t start = std::abs(PlayerItem->pos.z - creature().pos.z);
  int blows = 0;
  // Three blows are enough; the frame limit turns a beast that never arrives into a failed count.
  for (int frame = 0; frame < 400 && blows < 3; ++frame) {
    const bool reach = std::abs(PlayerItem->pos.z - creature().pos.z) < 1500;
    // The test decides contact by distance along the corridor. Outside 1500 no mesh touches, so
    // harm there would mean a blow that ignored the touch bits.
    creature().touch_bits = reach ? kPaw : 0;
    const int16_t before = PlayerItem->hit_points;
    HeavyBeastControl(item_);
    const int blow = before - PlayerItem->hit_points;
    if (blow != 0) {
      ++blows;
      // The bump of a running body takes 3, the charge 200 and the swipe 400. Any other loss, such
      // as two blows landing in one frame, fails here.
      EXPECT_TRUE(blow == 3 || blow == 200 || blow == 400) << blow;
      EXPECT_TRUE(reach);
    }
  }
  EXPECT_EQ(slot().mood, kMoodAttack);
  EXPECT_EQ(blows, 3);
  // Compared with the distance at the start, so the blows must come from a beast that moved
  // nearer, not from one that hurt from where it stood.
  EXPECT_LT(std::abs(PlayerItem->pos.z - creature().pos.z), start);
}

}  // namespace
