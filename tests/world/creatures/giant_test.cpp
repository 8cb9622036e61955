// The giant: its switch on a table of views of the player with the numbers drawn, the
// trampling touch, the seize that leaves the player in its kill with -1 hit points and -1
// air, and its fall.
#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/world/creatures/beast_cases.h"
#include "world/camera.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/player/player_states.h"

namespace {

using testsupport::BoxPlan;
using testsupport::SwitchCase;

constexpr int16_t kStand = 1, kWalk = 2, kRun = 3, kDeath = 5, kRoar = 6, kGrab = 7, kKill = 8;
// An index into the animation list of GiantFigure, not a state: entry 5 of that list, counted from
// 0, has the state kGrab, which is 7.
constexpr int kGrabAnim = 5;
// Touch bits, one per mesh. In the grab state the hand bit brings on the seize, while the foot bit
// alone only tramples.
constexpr uint32_t kHand = 1u << 13;
constexpr uint32_t kFoot = 1u << 2;
// The head value expected by the cases in the table below: half of what it was before the switch
// ran.
constexpr int16_t kHalf = testsupport::kHeadBefore / 2;

// The order of the list fixes the animation numbers that the tests pass to PlayAnim: 0 stands, 1
// walks, 2 runs, 5 grabs. They differ from the state numbers, so a new entry belongs at the end,
// or those calls pick another animation.
tools::CreatureFigure GiantFigure() {
  return tools::KindFigure(18, 14,
                           {{kStand},
                            {kWalk, 10},
                            {kRun, 40},
                            {kDeath, 0, 8, -1, true},
                            {kRoar, 0, 4, 0},
                            {kGrab, 0, 6, 0},
                            {kKill}});
}

// The player's scenes: the seize plays the second.
tools::CreatureFigure AlternateBody(int anims) {
  // The animations share one state, so a test can tell which scene plays only by the animation
  // number. The count decides whether the second scene exists: 2 gives numbers 0 and 1, while 1
  // leaves number 1 out.
  std::vector<tools::KindAnim> list(static_cast<size_t>(anims), tools::KindAnim{kStateSpecialDeath});
  return tools::KindFigure(kAlternateBodyObject, kPlayerMeshSlots, list);
}

class Giant : public testsupport::BeastKindTest {
 protected:
  void SetUp() override {
    // Six open squares in a row with the player on the first and the giant on the last, so no wall
    // stands between them.
    Load(BoxPlan{{".", ".", ".", ".", ".", "."}}, GiantFigure(), 0, 5, -32768);
    Wake();
  }
};

TEST_F(Giant, StateSwitch) {
  // The table below works on kGiant directly, so the control routine registered for object 18 is
  // checked here on its own.
  EXPECT_EQ(ObjectTypeTable[18].control, GiantControl);
  // Distances are given squared, as the views carry them. From a stand, 1400 in front is near
  // enough to grab and 3000 is not; a run stops at 4500 in front; 6000 lies beyond these.
  constexpr int32_t kReach = 1400 * 1400, kMiddle = 3000 * 3000, kStop = 4500 * 4500,
                    kFar = 6000 * 6000;
  // About 165 degrees, as 65536 units make a full turn. It alone separates the case that runs from
  // a stand from the one that walks because its back is watched.
  constexpr int16_t kAway = -30000;  // the player looks away from it
  // Many neighbouring cases differ in one or two fields, which shows what decides the goal. Draw
  // ranges leave out their upper end: 511 brings a roar and 512 does not, a chance of 1 in 64. The
  // turn is 364 in the walk and 728 in the run, about 2 and 4 degrees. flags_after is 1 only where
  // the player is 3000 off in front or watches its back, and never when it flees.
  const std::vector<SwitchCase> cases = {
      {.what = "stand: the required state leads", .state = kStand, .required = kRoar, .mood = kMoodAttack, .ahead = true, .distance = kFar, .goal = kRoar, .required_after = kRoar, .head = kHalf, .flags_after = 0},
      {.what = "stand: within reach in front, grabs", .state = kStand, .mood = kMoodAttack, .ahead = true, .bite = true, .distance = kReach, .goal = kGrab, .head = kHalf, .flags_after = 0},
      {.what = "stand: bored walks", .state = kStand, .mood = kMoodBored, .ahead = true, .distance = kFar, .goal = kWalk, .head = kHalf, .flags_after = 0},
      {.what = "stand: the player looking at its back, walks", .state = kStand, .mood = kMoodAttack, .distance = kFar, .goal = kWalk, .head = kHalf, .flags_after = 1},
      {.what = "stand: the player a little way off in front, walks", .state = kStand, .mood = kMoodAttack, .ahead = true, .bite = true, .distance = kMiddle, .goal = kWalk, .head = kHalf, .flags_after = 1},
      {.what = "stand: else runs", .state = kStand, .mood = kMoodAttack, .distance = kFar, .facing = kAway, .goal = kRun, .head = kHalf, .flags_after = 0},
      {.what = "stand: fleeing, its back watched, runs", .state = kStand, .mood = kMoodEscape, .distance = kFar, .goal = kRun, .head = kHalf, .flags_after = 0},
      {.what = "stand: a touch tramples, 1 a frame, plain", .state = kStand, .required = kWalk, .mood = kMoodAttack, .ahead = true, .distance = kFar, .touch = kFoot, .goal = kWalk, .required_after = kWalk, .damage = 1, .unmarked = true, .head = kHalf, .flags_after = 0},
      {.what = "walk: awake stands", .state = kWalk, .mood = kMoodAttack, .distance = kFar, .goal = kStand, .turn = 364, .head = kHalf, .flags_after = 1},
      {.what = "walk: bored, nothing to creep up on, stands", .state = kWalk, .mood = kMoodBored, .ahead = true, .distance = kFar, .goal = kStand, .turn = 364, .head = kHalf, .flags_after = 0},
      {.what = "walk: bored behind the player, walks on", .state = kWalk, .mood = kMoodBored, .distance = kFar, .turn = 364, .head = kHalf, .flags_after = 1},
      {.what = "walk: bored, the player in sight, roars now and then", .state = kWalk, .mood = kMoodBored, .ahead = true, .bite = true, .distance = kMiddle, .draws = {{0, 512}}, .goal = kStand, .required_after = kRoar, .turn = 364, .head = kHalf, .flags_after = 1},
      {.what = "walk: or walks on", .state = kWalk, .mood = kMoodBored, .ahead = true, .bite = true, .distance = kMiddle, .draws = {{512, 32768}}, .turn = 364, .head = kHalf, .flags_after = 1},
      {.what = "run: near in front, stops", .state = kRun, .mood = kMoodAttack, .ahead = true, .bite = true, .distance = kStop, .goal = kStand, .turn = 728, .head = kHalf, .flags_after = 0},
      {.what = "run: its back watched, stops", .state = kRun, .mood = kMoodAttack, .distance = kFar, .goal = kStand, .turn = 728, .head = kHalf, .flags_after = 1},
      {.what = "run: attacking, roars now and then", .state = kRun, .mood = kMoodAttack, .ahead = true, .distance = kFar, .draws = {{0, 512}}, .goal = kStand, .required_after = kRoar, .turn = 728, .head = kHalf, .flags_after = 0},
      {.what = "run: attacking, runs on", .state = kRun, .mood = kMoodAttack, .ahead = true, .distance = kFar, .draws = {{512, 32768}}, .turn = 728, .head = kHalf, .flags_after = 0},
      {.what = "run: fleeing, runs on", .state = kRun, .mood = kMoodEscape, .ahead = true, .distance = kFar, .turn = 728, .head = kHalf, .flags_after = 0},
      {.what = "run: bored stops", .state = kRun, .mood = kMoodBored, .ahead = true, .distance = kFar, .draws = {{512, 32768}}, .goal = kStand, .turn = 728, .head = kHalf, .flags_after = 0},
      {.what = "run: a touch tramples, 10 a frame, plain", .state = kRun, .mood = kMoodEscape, .ahead = true, .distance = kFar, .touch = kFoot, .damage = 10, .unmarked = true, .turn = 728, .head = kHalf, .flags_after = 0},
      {.what = "grab: missed, walks off", .state = kGrab, .mood = kMoodAttack, .ahead = true, .distance = kFar, .required_after = kWalk, .head = kHalf, .flags_after = 0},
      {.what = "grab: not with its hands, only trampled", .state = kGrab, .mood = kMoodAttack, .ahead = true, .distance = kFar, .touch = kFoot, .required_after = kWalk, .damage = 1, .unmarked = true, .head = kHalf, .flags_after = 0},
  };
  RunSwitchCases(kGiant, cases);
}

// Dead, it straightens up and then falls.
TEST_F(Giant, FallsFromItsStand) {
  // The first number is an animation, not a state. Killed in the run (2) it must first aim for the
  // stand; killed in the stand (0) it may go straight to its death.
  for (const auto& [anim, goal] : {std::pair{2, kStand}, std::pair{0, kDeath}}) {
    // Loads the level afresh, so the second case does not begin with the giant already dead.
    SetUp();
    PlayAnim(anim);
    creature().hit_points = 0;
    GiantControl(item_);
    EXPECT_EQ(creature().goal_anim_state, goal) << anim;
  }
}

// The neck turns with the head, and the body stays solid however the move leaves it.
TEST_F(Giant, NeckFollowsTheHeadAndTheBodyStaysSolid) {
  creature().pos.y_rot = 32768;
  // The two rotations are compared after the control routine, so the test holds however far the
  // head itself turns in that frame.
  slot().head_rotation = 3000;
  // Cleared beforehand, so the check below passes only if GiantControl sets the bit again.
  creature().status &= static_cast<uint16_t>(~kStatusCollidable);
  GiantControl(item_);
  EXPECT_EQ(slot().neck_rotation, slot().head_rotation);
  EXPECT_NE(creature().status & kStatusCollidable, 0);
  // Otherwise it moves as every creature does: walking along a wall it is pushed its radius
  // off it, turns by the frame's angle once more and does not lean.
  PlayAnim(1);  // the walk, along +z
  // 100 from the wall at 2048 is closer than the radius of 341, so the move must push it from 1948
  // back to 1707.
  creature().pos.x = 2048 - 100;
  creature().pos.y_rot = 0;
  creature().pos.z_rot = 0;
  // Calls the move directly, so no turn chosen by the switch mixes with the angle of 500 passed
  // here.
  kGiant.move(item_, 500, 0);
  EXPECT_EQ(creature().pos.x, 2048 - 341);  // its radius from the wall
  EXPECT_EQ(creature().pos.y_rot, 500);
  EXPECT_EQ(creature().pos.z_rot, 0);
}

// The seize needs a second figure, the player's alternate body. Each test calls Start itself,
// because the number of scenes in that body is what the tests vary.
class GiantSeize : public testsupport::BeastKindTest {
 protected:
  void Start(int alternate_anims) {
    LoadKinds(BoxPlan{{".", ".", "."}}, {GiantFigure(), AlternateBody(alternate_anims)}, 18, 0, 2);
    Wake();
    n_ = item_;
    PlayAnim(kGrabAnim);
    // A heading other than zero, so that the later comparison with the player's heading does not
    // rest on two zeros.
    creature().pos.y_rot = 16384;
    // Set by hand, so the seize does not depend on the meshes really meeting: the two start two
    // squares apart.
    creature().touch_bits = kHand;
    PlayerItem->hit_points = 1000;
    // The tilt, gravity, gun status and gun type set from here on all differ from what the seize
    // must leave, so a value it failed to change would show.
    PlayerItem->pos.x_rot = 300;
    PlayerItem->pos.z_rot = 400;
    PlayerItem->status |= kStatusGravity;
    Player.gun_status = kGunReady;
    Player.gun_type = 2;
  }
  int16_t n_ = -1;
};

TEST_F(GiantSeize, LeavesThePlayerInTheKill) {
  Start(2);
  const Item& giant = Items[n_];
  // One call is enough: the hit points go from 1000 to -1 in a single frame.
  GiantControl(n_);
  EXPECT_EQ(PlayerItem->hit_points, -1);
  EXPECT_EQ(Player.air, -1);
  EXPECT_NE(PlayerItem->status & kStatusHit, 0);
  EXPECT_EQ(giant.goal_anim_state, kKill);
  // The walk is also what a missed grab asks for; here the kill is the goal and the walk is kept
  // as the required state.
  EXPECT_EQ(giant.required_anim_state, kWalk);
  EXPECT_EQ(PlayerItem->pos.x, giant.pos.x);
  EXPECT_EQ(PlayerItem->pos.z, giant.pos.z);
  EXPECT_EQ(PlayerItem->pos.y, giant.pos.y);
  EXPECT_EQ(PlayerItem->pos.y_rot, giant.pos.y_rot);
  EXPECT_EQ(PlayerItem->pos.x_rot, 0);
  EXPECT_EQ(PlayerItem->pos.z_rot, 0);
  // The number is what proves the second scene, since both scenes have the same state.
  EXPECT_EQ(PlayerItem->anim_number, ObjectTypeTable[kAlternateBodyObject].anim_index + 1);
  EXPECT_EQ(PlayerItem->current_anim_state, kStateSpecialDeath);
  EXPECT_EQ(PlayerItem->goal_anim_state, kStateSpecialDeath);
  EXPECT_EQ(PlayerItem->status & kStatusGravity, 0);
  EXPECT_EQ(Player.gun_status, kHandsBusy);
  EXPECT_EQ(Player.gun_type, 0);
  EXPECT_EQ(Camera.flags, kCameraFlagLookAtBounds);
  // At about 182 units to a degree, this is 170 degrees round, and the elevation below is 25
  // degrees on the negative side.
  EXPECT_EQ(Camera.target_angle, 30940);
  EXPECT_EQ(Camera.target_elevation, -4550);
  const ObjectType& body = ObjectTypeTable[kAlternateBodyObject];
  // The player's mesh slots must now point at the alternate body's meshes, taken in order from its
  // first.
  for (int slot = 0; slot < kPlayerMeshSlots; ++slot) {
    EXPECT_EQ(Player.meshes[slot], MeshPointers[body.first_mesh + slot]) << slot;
  }
}

// A level whose alternate body lacks the kill stops the game rather than play another
// object's animation.
TEST_F(GiantSeize, AMissingKillStopsTheGame) {
  // With one scene loaded, only animation 0 exists, and the seize asks for animation 1.
  Start(1);
  // The statement runs in a child process, so the exit does not end the test program; both the
  // exit code and the message on the error stream must match.
  EXPECT_EXIT(GiantControl(n_), testing::ExitedWithCode(1), "Player: scene animation 1 missing");
}

}  // namespace
