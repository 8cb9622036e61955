// Collision routines of the land states: after the animation step each probes the room around
// the player and reacts (keep the feet on the floor, stop at walls, fall off edges, step up
// and down, vault, grab, hang, land).
#include "world/player/land_collision.h"

#include <algorithm>

#include "platform/input.h"
#include "world/player/player_states.h"
#include "world/sound_effects.h"

namespace {

// Heights are relative to the feet with down positive: a mid_floor of 200 is a floor 200 below,
// -200 one 200 above. A walking player follows -128 to 128 with no step animation, gets one for
// larger steps, and falls when the drop is over 384.
constexpr int32_t kStepDownFall = 384;
constexpr int32_t kStepDown = 128;
constexpr int32_t kStepUpLow = -384;
constexpr int32_t kStepUpHigh = -129;
constexpr int32_t kStandFall = 100;
constexpr int32_t kRollFall = 200;
constexpr int32_t kSplatRise = -640;
constexpr int32_t kRunDescent = 50;
constexpr int32_t kCrouchHeadRoom = -100;
constexpr int32_t kClimbLow = -850, kClimbHigh = -650;
constexpr int32_t kUpJumpHeight = 870;
constexpr int32_t kDeathRadius = 400;
constexpr int16_t kFastDiveDeadly = 133;
constexpr int16_t kScream = 30;

bool Held(int32_t input) {
  return (InputFlags & input) != 0;
}

bool Within(int32_t value, FrameRange range) {
  return value >= range.first && value <= range.last;
}

// Undoes the gravity bit that LeaveEdge sets, along with the speed gained in the fall.
void OnGround(Item* item) {
  item->fall_speed = 0;
  item->status &= static_cast<uint16_t>(~kStatusGravity);
}

// The probe looks along Player.move_angle, so Face has to run first. Routines that don't call it,
// such as FastFallCollision, use the direction set earlier.
void Probe(Item* item, CollisionRecord* coll, int32_t height = kPlayerHeight) {
  coll->facing = Player.move_angle;
  ProbeCollision(coll, item->pos.x, item->pos.y, item->pos.z, item->room_number, height);
}

// The turn is relative to the body: 0 is ahead, 0x4000 right, 0x8000 behind and -0x4000 left. The
// cast wraps the sum, so 0xC000 + 0x8000 gives 0x4000.
void Face(int32_t turn) {
  Player.move_angle = static_cast<uint16_t>(PlayerItem->pos.y_rot + turn);
}

// A square with no floor gives no height to follow; the probe has already pushed back.
void FollowFloor(Item* item, const CollisionRecord* coll, int32_t most_down = INT32_MAX) {
  if (coll->mid_floor == kNoHeight) return;
  // The cap works downwards alone. With most_down at 50, a floor 200 below lowers the player by 50
  // in this call, while one 200 above raises the player the whole 200.
  item->pos.y += std::min(coll->mid_floor, most_down);
}

// Current and goal state are set together, so the player is in the fall at once, and the cleared
// fall_speed starts it from rest.
void LeaveEdge(Item* item, PlayerAnimEntry anim, int16_t state) {
  SetPlayerAnim(item, anim);
  item->current_anim_state = item->goal_anim_state = state;
  item->fall_speed = 0;
  item->status |= kStatusGravity;
}

void FallForward(Item* item) {
  LeaveEdge(item, kAnimFallForward, kStateForwardJump);
}

void FallBackward(Item* item) {
  LeaveEdge(item, kAnimFallBackward, kStateFallBack);
}

// The speed must be downwards: a player still rising past a floor does not land on it.
bool Landed(const Item* item, const CollisionRecord* coll) {
  return item->fall_speed > 0 && coll->mid_floor <= 0;
}

int16_t LandingGoal(Item* item) {
  return TestLandingDamage(item) ? kStateDeath : kStateStop;
}

void Touchdown(Item* item, const CollisionRecord* coll) {
  item->fall_speed = 0;
  FollowFloor(item, coll);
  item->status &= static_cast<uint16_t>(~kStatusGravity);
}

// The airborne routines that land with a landing-damage test and nothing else.
void LandAfterJump(Item* item, CollisionRecord* coll) {
  if (!Landed(item, coll)) return;
  // The goal is chosen before Touchdown, while the item still has the speed and height it came
  // down with.
  item->goal_anim_state = LandingGoal(item);
  Touchdown(item, coll);
}

void StopAtEdge(Item* item) {
  item->current_anim_state = item->goal_anim_state = kStateStop;
  SetPlayerAnim(item, kAnimStandStill);
}

// A blocked step switches to standing but does not return, so the slide test and the floor still
// apply to it.
void StepCollision(Item* item, CollisionRecord* coll, int32_t turn) {
  OnGround(item);
  Face(turn);
  SetLimits(coll, Limits::kSideStep);
  Probe(item, coll);
  if (TestHitCeiling(item, coll)) return;
  if (DeflectEdge(item, coll)) StopAtEdge(item);
  if (TestSlide(item, coll)) return;
  FollowFloor(item, coll);
}

// The turn also picks the fall: 0 falls forwards, and the 0x8000 of a back roll falls backwards. A
// drop of exactly 200 is still followed.
void RollCommon(Item* item, CollisionRecord* coll, int32_t turn) {
  OnGround(item);
  Face(turn);
  SetLimits(coll, Limits::kRun);
  Probe(item, coll);
  if (TestHitCeiling(item, coll) || TestSlide(item, coll)) return;
  if (coll->mid_floor > kRollFall) {
    turn == 0 ? FallForward(item) : FallBackward(item);
    return;
  }
  ApplyCollisionShift(item, coll);
  FollowFloor(item, coll);
}

void DiveCollision(Item* item, CollisionRecord* coll, int16_t deadly_fall) {
  Face(0);
  SetLimits(coll, Limits::kAir);
  Probe(item, coll);
  DeflectEdgeJump(item, coll);
  if (!Landed(item, coll)) return;
  // The speed has to be compared before Touchdown clears it. The limit itself is survived: in a
  // fast dive 133 stops and 134 kills.
  item->goal_anim_state = item->fall_speed > deadly_fall ? kStateDeath : kStateStop;
  Touchdown(item, coll);
}

void ShimmyCollision(Item* item, CollisionRecord* coll, int32_t turn) {
  Face(turn);
  TestHang(item, coll);
  // Set again so that move_angle points along the ledge afterwards, whatever TestHang has left in
  // it.
  Face(turn);
}

}  // namespace

// The enum's value is the row number, so the rows must stay in the order of Limits. The three
// limits are overwritten, but the flags are added to those already in the record; a caller that
// wants some off has to clear them after this call, as DeathCollision does.
void SetLimits(CollisionRecord* coll, Limits limits) {
  struct Set {
    int32_t down, up, ceiling;
    uint16_t flags;
  };
  constexpr int32_t kNone = 32512;
  constexpr uint16_t kWalls = kSlopesAreWalls, kPits = kSlopesArePits;
  static constexpr Set kSets[] = {
      {384, -384, 0, kWalls | kPits},               // ground
      {384, -384, 0, kWalls | kPits | kLavaIsPit},  // ground and lava
      {kNone, -384, 0, kWalls},                     // run
      {kNone, -384, 0, kWalls | kPits},             // back
      {128, -128, 0, kWalls | kPits},               // side step
      {kNone, -384, 192, 0},                        // air
      {kNone, 0, 192, 0},                           // reach
      {kNone, -512, 0, 0},                          // slide
      {kNone, -kNone, 0, 0},                        // compress
  };
  const Set& set = kSets[static_cast<int>(limits)];
  coll->step_down_limit = set.down;
  coll->step_up_limit = set.up;
  coll->ceiling_limit = set.ceiling;
  coll->flags |= set.flags;
}

void ProbePlayer(Item* item, CollisionRecord* coll) {
  Probe(item, coll);
}

void WalkCollision(Item* item, CollisionRecord* coll) {
  OnGround(item);
  Face(0);
  SetLimits(coll, Limits::kGroundLava);
  Probe(item, coll);
  if (TestHitCeiling(item, coll) || TestVault(item, coll)) return;
  // Kept from before the SetPlayerAnim calls below, so the step animations are still picked by the
  // walk's own frame even after a stop animation has been set.
  const int16_t frame = item->frame_number;
  if (DeflectEdge(item, coll)) {
    if (Within(frame, kWalkStopLongFrames)) {
      SetPlayerAnim(item, kAnimWalkStopLong);
    } else if (Within(frame, kWalkStopShortFrames[0]) || Within(frame, kWalkStopShortFrames[1])) {
      SetPlayerAnim(item, kAnimWalkStopShort);
    } else {
      SetPlayerAnim(item, kAnimStandStill);
    }
  }
  // The larger drop is tested first: 500 falls and returns, 200 gets a step-down animation, and
  // 100 is followed without one.
  if (coll->mid_floor > kStepDownFall) {
    FallForward(item);
    return;
  }
  if (coll->mid_floor > kStepDown) {
    SetPlayerAnim(item, Within(frame, kWalkStepDownLateFrames) ? kAnimWalkStepDownLate
                                                               : kAnimWalkStepDownEarly);
  }
  if (coll->mid_floor >= kStepUpLow && coll->mid_floor <= kStepUpHigh) {
    SetPlayerAnim(
        item, Within(frame, kWalkStepUpLateFrames) ? kAnimWalkStepUpLate : kAnimWalkStepUpEarly);
  }
  if (TestSlide(item, coll)) return;
  FollowFloor(item, coll);
}

void RunCollision(Item* item, CollisionRecord* coll) {
  Face(0);
  SetLimits(coll, Limits::kRun);
  Probe(item, coll);
  if (TestHitCeiling(item, coll) || TestVault(item, coll)) return;
  const int16_t frame = item->frame_number;
  if (DeflectEdge(item, coll)) {
    item->pos.z_rot = 0;
    // A bump needs a front floor more than 640 above the feet and a frame in one of the two
    // ranges. Otherwise the run ends in the standing animation.
    if (coll->front_type == 0 && coll->front_floor < kSplatRise) {
      item->current_anim_state = kStateWallBump;
      if (Within(frame, kWallBumpEarlyFrames)) {
        SetPlayerAnim(item, kAnimWallBumpEarly);
        return;
      }
      if (Within(frame, kWallBumpLateFrames)) {
        SetPlayerAnim(item, kAnimWallBumpLate);
        return;
      }
    }
    SetPlayerAnim(item, kAnimStandStill);
  }
  if (coll->mid_floor > kStepDownFall) {
    FallForward(item);
    return;
  }
  if (coll->mid_floor >= kStepUpLow && coll->mid_floor <= kStepUpHigh) {
    SetPlayerAnim(item,
                  Within(frame, kRunStepUpEarlyFrames) ? kAnimRunStepUpEarly : kAnimRunStepUpLate);
  }
  if (TestSlide(item, coll)) return;
  // A run has no step-down animation, so the descent is spread out instead: a drop of 256 to level
  // ground takes five frames of 50 and one of 6. Steps up are taken whole.
  FollowFloor(item, coll, kRunDescent);
}

void StopCollision(Item* item, CollisionRecord* coll) {
  OnGround(item);
  Face(0);
  SetLimits(coll, Limits::kGround);
  Probe(item, coll);
  if (TestHitCeiling(item, coll)) return;
  // A standing player falls from a drop of more than 100, while a walk or run allows 384.
  if (coll->mid_floor > kStandFall) {
    FallForward(item);
    return;
  }
  if (TestSlide(item, coll)) return;
  ApplyCollisionShift(item, coll);
  FollowFloor(item, coll);
}

// Differs from LandAfterJump in that holding forward without walk lands in a run. The goal has to
// be set before AnimatePlayer, so that the extra animation step already works towards it.
void ForwardJumpCollision(Item* item, CollisionRecord* coll) {
  Face(0);
  SetLimits(coll, Limits::kAir);
  Probe(item, coll);
  DeflectEdgeJump(item, coll);
  if (!Landed(item, coll)) return;
  if (TestLandingDamage(item)) {
    item->goal_anim_state = kStateDeath;
  } else if (Held(kInputForward) && !Held(kInputWalk)) {
    item->goal_anim_state = kStateRun;
  } else {
    item->goal_anim_state = kStateStop;
  }
  OnGround(item);
  item->speed = 0;
  FollowFloor(item, coll);
  // The landing animation starts in the landing frame.
  AnimatePlayer(item);
}

void HopBackCollision(Item* item, CollisionRecord* coll) {
  OnGround(item);
  // The hop moves backwards, so the probe has to look behind the player.
  Face(0x8000);
  SetLimits(coll, Limits::kBack);
  Probe(item, coll);
  if (TestHitCeiling(item, coll)) return;
  if (coll->mid_floor > kRollFall) {
    FallBackward(item);
    return;
  }
  if (DeflectEdge(item, coll)) SetPlayerAnim(item, kAnimStandStill);
  FollowFloor(item, coll);
}

// Like StopCollision, but without the ceiling test and the collision shift.
void TurnCollision(Item* item, CollisionRecord* coll) {
  OnGround(item);
  Face(0);
  SetLimits(coll, Limits::kGround);
  Probe(item, coll);
  if (coll->mid_floor > kStandFall) {
    FallForward(item);
    return;
  }
  if (TestSlide(item, coll)) return;
  FollowFloor(item, coll);
}

void DeathCollision(Item* item, CollisionRecord* coll) {
  Face(0);
  SetLimits(coll, Limits::kGround);
  // Must come after SetLimits, which has just added the wall and pit flags for slopes.
  coll->flags &= static_cast<uint16_t>(~(kSlopesAreWalls | kSlopesArePits | kLavaIsPit));
  coll->radius = kDeathRadius;
  Probe(item, coll);
  ApplyCollisionShift(item, coll);
  // Health here and air below are set to -1 on each call, so both stay negative while the player
  // is in this state.
  item->hit_points = -1;
  FollowFloor(item, coll);
  Player.air = -1;
}

void FastFallCollision(Item* item, CollisionRecord* coll) {
  item->status |= kStatusGravity;
  SetLimits(coll, Limits::kAir);
  Probe(item, coll);
  DeflectEdgeFall(item, coll);
  // Goes by the floor alone, without the fall speed that Landed also asks for.
  if (coll->mid_floor > 0) return;
  if (TestLandingDamage(item)) {
    item->goal_anim_state = kStateDeath;
  } else {
    item->current_anim_state = item->goal_anim_state = kStateStop;
    SetPlayerAnim(item, kAnimFastFallLand);
  }
  // Both kinds of landing, deadly or not, cut the scream off.
  StopSoundEffect(kScream, nullptr);
  FollowFloor(item, coll);
  OnGround(item);
}

void HangCollision(Item* item, CollisionRecord* coll) {
  TestHang(item, coll);
  // TestHang runs first because it can change the goal; a climb is considered just when the goal
  // is still to hang.
  if (item->goal_anim_state != kStateHang || !Held(kInputForward)) return;
  const auto fits = [](int32_t floor, int32_t ceiling) { return floor - ceiling >= 0; };
  // The ledge must be between 650 and 850 up, bounds excluded, with no negative gap in front, left
  // or right. A floor of -700 under a ceiling of -900 leaves 200 and fits; under a ceiling of -600
  // it leaves -100 and does not.
  if (coll->front_floor > kClimbLow && coll->front_floor < kClimbHigh &&
      fits(coll->front_floor, coll->front_ceiling) && fits(coll->left_floor, coll->left_ceiling) &&
      fits(coll->right_floor, coll->right_ceiling) && !coll->hit_static) {
    item->goal_anim_state = Held(kInputWalk) ? kStateHandstand : kStateClimbUp;
  }
}

void ReachCollision(Item* item, CollisionRecord* coll) {
  item->status |= kStatusGravity;
  Face(0);
  SetLimits(coll, Limits::kReach);
  Probe(item, coll);
  // The grab is tried before the deflection and the landing, so a caught ledge ends the routine
  // before either can act on the player.
  if (TestGrab(item, coll)) return;
  DeflectEdgeFall(item, coll);
  LandAfterJump(item, coll);
}

// Applies just the probe's push away from the wall; the states and the height are left alone.
void WallBumpCollision(Item* item, CollisionRecord* coll) {
  Face(0);
  SetLimits(coll, Limits::kGround);
  Probe(item, coll);
  ApplyCollisionShift(item, coll);
}

void JumpCrouchCollision(Item* item, CollisionRecord* coll) {
  OnGround(item);
  SetLimits(coll, Limits::kCompress);
  Probe(item, coll);
  // More negative means more room: -150 lets the crouch go on, while -60 calls it off, stands the
  // player up and restores the old position held in the record.
  if (coll->mid_ceiling <= kCrouchHeadRoom) return;
  StopAtEdge(item);
  item->speed = 0;
  OnGround(item);
  item->pos.x = coll->old_x;
  item->pos.y = coll->old_y;
  item->pos.z = coll->old_z;
}

void WalkBackCollision(Item* item, CollisionRecord* coll) {
  OnGround(item);
  Face(0x8000);
  SetLimits(coll, Limits::kGround);
  Probe(item, coll);
  if (TestHitCeiling(item, coll)) return;
  if (DeflectEdge(item, coll)) SetPlayerAnim(item, kAnimStandStill);
  // Strict at both ends, so a floor 129 to 383 below gets a step-down animation. Other heights go
  // straight on to the slide test and FollowFloor.
  if (coll->mid_floor > kStepDown && coll->mid_floor < kStepDownFall) {
    SetPlayerAnim(item, Within(item->frame_number, kBackStepDownLateFrames)
                            ? kAnimBackStepDownLate
                            : kAnimBackStepDownEarly);
  }
  if (TestSlide(item, coll)) return;
  FollowFloor(item, coll);
}

// Probes without reacting, leaving the result in coll for later use.
void StandCollision(Item* item, CollisionRecord* coll) {
  Face(0);
  SetLimits(coll, Limits::kGround);
  ProbePlayer(item, coll);
}

void StepRightCollision(Item* item, CollisionRecord* coll) {
  StepCollision(item, coll, 0x4000);
}

void StepLeftCollision(Item* item, CollisionRecord* coll) {
  StepCollision(item, coll, -0x4000);
}

void BackRollCollision(Item* item, CollisionRecord* coll) {
  RollCommon(item, coll, 0x8000);
}

void RollCollision(Item* item, CollisionRecord* coll) {
  RollCommon(item, coll, 0);
}

void SlideCollision(Item* item, CollisionRecord* coll) {
  Face(0);
  SlideCollisionCommon(item, coll);
}

void SlideBackCollision(Item* item, CollisionRecord* coll) {
  Face(0x8000);
  SlideCollisionCommon(item, coll);
}

void BackJumpCollision(Item* item, CollisionRecord* coll) {
  Face(0x8000);
  JumpCollisionCommon(item, coll);
}

void RightJumpCollision(Item* item, CollisionRecord* coll) {
  Face(0x4000);
  JumpCollisionCommon(item, coll);
}

void LeftJumpCollision(Item* item, CollisionRecord* coll) {
  Face(-0x4000);
  JumpCollisionCommon(item, coll);
}

void UpJumpCollision(Item* item, CollisionRecord* coll) {
  Face(0);
  SetLimits(coll, Limits::kAir);
  // Probes with 870 in place of the default player height, ahead of the overhead grab test.
  Probe(item, coll, kUpJumpHeight);
  if (TestGrabUp(item, coll)) return;
  DeflectEdgeFall(item, coll);
  LandAfterJump(item, coll);
}

void FallBackCollision(Item* item, CollisionRecord* coll) {
  Face(0x8000);
  SetLimits(coll, Limits::kAir);
  Probe(item, coll);
  DeflectEdgeJump(item, coll);
  LandAfterJump(item, coll);
}

void HangLeftCollision(Item* item, CollisionRecord* coll) {
  ShimmyCollision(item, coll, -0x4000);
}

void HangRightCollision(Item* item, CollisionRecord* coll) {
  ShimmyCollision(item, coll, 0x4000);
}

void SwanDiveCollision(Item* item, CollisionRecord* coll) {
  // No fall is deep enough to hurt a swan dive.
  DiveCollision(item, coll, INT16_MAX);
}

void FastDiveCollision(Item* item, CollisionRecord* coll) {
  DiveCollision(item, coll, kFastDiveDeadly);
}

// Shared by the back and side jumps. It does not call Face, so each caller sets its direction
// first.
void JumpCollisionCommon(Item* item, CollisionRecord* coll) {
  SetLimits(coll, Limits::kAir);
  Probe(item, coll);
  DeflectEdgeJump(item, coll);
  LandAfterJump(item, coll);
}

// Both slides call Face and then come here, where the current state tells a forward fall from a
// backward one. A drop over 200 leaves the slope before the slide test is reached.
void SlideCollisionCommon(Item* item, CollisionRecord* coll) {
  SetLimits(coll, Limits::kSlide);
  Probe(item, coll);
  if (TestHitCeiling(item, coll)) return;
  DeflectEdge(item, coll);
  if (coll->mid_floor > kRollFall) {
    item->current_anim_state == kStateSlide ? FallForward(item) : FallBackward(item);
    return;
  }
  // The result is not used: the floor is followed whether or not the player is still sliding.
  TestSlide(item, coll);
  FollowFloor(item, coll);
  // The slide ends when the slope is at most 2 either way on both axes; a slope_x of 3 keeps it
  // going. Just the goal is set, so the current state stays as it is here.
  if (coll->slope_x >= -2 && coll->slope_x <= 2 && coll->slope_z >= -2 && coll->slope_z <= 2) {
    item->goal_anim_state = kStateStop;
  }
}
