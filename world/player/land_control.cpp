// The land frame and the control routines of the land states: they read the input word and
// steer (goal state, turn, lean, look, camera); the collision routines react afterwards.
#include <algorithm>
#include <cstdio>

#include "platform/game_system.h"
#include "platform/input.h"
#include "world/camera.h"
#include "world/effects.h"
#include "world/item_collision.h"
#include "world/level_data.h"
#include "world/player/land_collision.h"
#include "world/player/player_states.h"
#include "world/player/water_modes.h"
#include "world/player/weapons.h"
#include "world/sound_effects.h"
#include "world/triggers.h"

namespace {

// Angles are 16-bit with 65536 to a full turn, so 409 is about 2.25 degrees. The caps bound the
// turn rate before LandControl eases it and adds it to the heading, so the heading moves by less
// than the cap in a frame.
constexpr int16_t kTurnStep = 409;
constexpr int16_t kWalkTurnCap = 728;
constexpr int16_t kHopBackTurnCap = 1092;
constexpr int16_t kFastTurnCap = 1456;
constexpr int16_t kJumpTurnCap = 546;
constexpr int16_t kLeanStep = 273;
constexpr int16_t kLeanCap = 2002;
constexpr int16_t kTurnEase = 364;
constexpr int16_t kLeanEase = 182;
constexpr int16_t kHeadEaseFloor = 364;
constexpr int16_t kLookStep = 364;
// The three look limits are whole multiples of kLookStep: 22, 21 and 11 steps. StopControl tests
// the limit before it steps, so a head that starts at 0 stops exactly on it; a step that did not
// divide the limits would overshoot.
constexpr int16_t kLookYawLimit = 8008;
constexpr int16_t kLookUpLimit = -7644;
constexpr int16_t kLookDownLimit = 4004;
// AnimatePlayer adds 6 to the fall speed per frame below 128 and 1 from there on. A drop from 0
// therefore passes this threshold on frame 22, at 132, and reaches kScreamSpeed 22 frames later.
constexpr int16_t kFastFallSpeed = 131;
constexpr int16_t kScreamSpeed = 154;
constexpr int16_t kScream = 30;
constexpr int32_t kCrouchJumpReach = 256;
// Heights grow downward, so a negative value lies above the player.
constexpr int32_t kCrouchJumpRise = -384;
constexpr int32_t kPlayerRadius = 100;
constexpr int16_t kHangElevation = -10920;
constexpr int16_t kUseElevation = -4550;
constexpr int32_t kUseDistance = 1024;
// A mask of body slots, here bits 10 and 13, in the same form as Player.mesh_effects.
constexpr uint16_t kHandSlots = 0x2400;

// True when at least one bit of the mask is down, which lets callers pass two keys that mean the
// same thing.
bool Held(int32_t input) {
  return (InputFlags & input) != 0;
}

bool Dead(const Item* item) {
  return item->hit_points <= 0;
}

bool HandsFree() {
  return Player.gun_status == kHandsFree;
}

// Left subtracts and right adds a step, within the cap either way.
void Turn(int16_t cap) {
  // Left wins when both keys are down. The sum is formed as an int and capped before it is
  // narrowed, so it cannot wrap.
  if (Held(kInputLeft)) {
    Player.turn_rate = static_cast<int16_t>(std::max(Player.turn_rate - kTurnStep, -cap));
  } else if (Held(kInputRight)) {
    Player.turn_rate = static_cast<int16_t>(std::min(Player.turn_rate + kTurnStep, +cap));
  }
}

// Takes off an eighth per call and snaps to zero inside the floor: 800 goes to 700, 613, 537, 470,
// 412, 361 and then 0. Without the floor the head would never straighten, because the division
// yields 0 for values below 8.
int16_t EaseHead(int16_t value) {
  if (value > -kHeadEaseFloor && value < kHeadEaseFloor) return 0;
  return static_cast<int16_t>(value - value / 8);
}

// LandControl sets both flags again before each control routine runs, so clearing them lasts for
// the current frame only.
void ClearReactions(CollisionRecord* coll) {
  coll->flags &= static_cast<uint16_t>(~(kEnableBaddiePush | kEnableSpaz));
}

// Callers that run this after their own choice of goal let the fast fall override that choice.
void FastFallAbove(Item* item) {
  if (item->fall_speed > kFastFallSpeed) item->goal_anim_state = kStateFastFall;
}

// Starts the roll at once instead of asking for it through the goal state. The current state is
// written together with the animation because the routine tables are indexed by it; the goal then
// asks for standing afterwards.
void Roll(Item* item) {
  SetPlayerAnim(item, kAnimRoll);
  item->current_anim_state = kStateRoll;
  item->goal_anim_state = kStateStop;
}

void MoveGoal(Item* item) {
  item->goal_anim_state = Held(kInputWalk) ? kStateWalk : kStateRun;
}

void CameraUse(int16_t angle, int16_t elevation, int32_t distance) {
  Camera.target_angle = angle;
  Camera.target_elevation = elevation;
  Camera.target_distance = distance;
}

void ClearReactionControl(Item*, CollisionRecord* coll) {
  ClearReactions(coll);
}

// Later tests overwrite the goal set by earlier ones, so the order is the priority: turning beats
// side-stepping, and jump, forward or back beat both. Death, roll and look return early and shut
// out the rest.
void StopControl(Item* item, CollisionRecord* coll) {
  if (Dead(item)) {
    item->goal_anim_state = kStateDeath;
    return;
  }
  if (Held(kInputRoll)) {
    Roll(item);
    return;
  }
  item->goal_anim_state = kStateStop;
  // Looking holds the player in place, since this branch returns before any movement key is read.
  // The torso copies the head on both axes.
  if (Held(kInputLook)) {
    Camera.type = kCameraLook;
    if (Held(kInputLeft) && Player.head_rot_y > -kLookYawLimit) {
      Player.head_rot_y = static_cast<int16_t>(Player.head_rot_y - kLookStep);
    } else if (Held(kInputRight) && Player.head_rot_y < kLookYawLimit) {
      Player.head_rot_y = static_cast<int16_t>(Player.head_rot_y + kLookStep);
    }
    Player.torso_rot_y = Player.head_rot_y;
    if (Held(kInputForward) && Player.head_rot_x > kLookUpLimit) {
      Player.head_rot_x = static_cast<int16_t>(Player.head_rot_x - kLookStep);
    } else if (Held(kInputBack) && Player.head_rot_x < kLookDownLimit) {
      Player.head_rot_x = static_cast<int16_t>(Player.head_rot_x + kLookStep);
    }
    Player.torso_rot_x = Player.head_rot_x;
    return;
  }
  // Leaving look mode also lets LandControl ease the head back to centre, which it does not do
  // while the camera is in look mode.
  if (Camera.type == kCameraLook) Camera.type = kCameraFollow;
  if (Held(kInputStepLeft)) {
    item->goal_anim_state = kStateStepLeft;
  } else if (Held(kInputStepRight)) {
    item->goal_anim_state = kStateStepRight;
  }
  if (Held(kInputLeft)) {
    item->goal_anim_state = kStateTurnLeft;
  } else if (Held(kInputRight)) {
    item->goal_anim_state = kStateTurnRight;
  }
  // Forward and walking back call the control routine of the state they lead to, so steering
  // starts in this same frame rather than after the state has changed.
  if (Held(kInputJump)) {
    item->goal_anim_state = kStateJumpCrouch;
  } else if (Held(kInputForward)) {
    (Held(kInputWalk) ? WalkControl : RunControl)(item, coll);
  } else if (Held(kInputBack)) {
    if (Held(kInputWalk)) {
      WalkBackControl(item, coll);
    } else {
      item->goal_anim_state = kStateHopBack;
    }
  }
}

void ForwardJumpControl(Item* item, CollisionRecord*) {
  // A dive or reach asked for in an earlier frame is withdrawn here and must be earned again from
  // the keys, so letting go of the key before the animation changes cancels it.
  if (item->goal_anim_state == kStateSwanDive || item->goal_anim_state == kStateReach) {
    item->goal_anim_state = kStateForwardJump;
  }
  // A goal of death or stop is final for this jump; no key or fall speed may replace it.
  if (item->goal_anim_state != kStateDeath && item->goal_anim_state != kStateStop) {
    if (Held(kInputAction) && HandsFree()) item->goal_anim_state = kStateReach;
    // Tested after the reach, so holding both keys gives the dive. The fast fall comes last and
    // overrides both.
    if (Held(kInputWalk) && HandsFree()) item->goal_anim_state = kStateSwanDive;
    FastFallAbove(item);
  }
  Turn(kJumpTurnCap);
}

void HopBackControl(Item* item, CollisionRecord*) {
  item->goal_anim_state = kStateStop;
  Turn(kHopBackTurnCap);
}

// The turns on the spot; `sign` is -1 for left and +1 for right.
void TurnOnTheSpot(Item* item, int sign, int32_t turn_key) {
  // Stopping first is enough for a dead player: StopControl then sets the death goal on a later
  // frame.
  if (Dead(item)) {
    item->goal_anim_state = kStateStop;
    return;
  }
  // There is no cap on this line. The tests below either clamp the rate to the walking cap or move
  // on to the fast turn.
  Player.turn_rate = static_cast<int16_t>(Player.turn_rate + sign * kTurnStep);
  if (Player.gun_status == kGunReady) {
    // Multiplying by the sign makes one comparison serve both directions: a left rate of -400
    // becomes -809, which compares as 809 against 728 and asks for the fast turn unless the walk
    // key holds it at -728.
    item->goal_anim_state = kStateFastTurn;
  } else if (sign * Player.turn_rate > kWalkTurnCap) {
    if (Held(kInputWalk)) {
      Player.turn_rate = static_cast<int16_t>(sign * kWalkTurnCap);
    } else {
      item->goal_anim_state = kStateFastTurn;
    }
  }
  // Runs after the choice of turn speed, so forward, or a released turn key, replaces a fast turn
  // requested just above.
  if (Held(kInputForward)) {
    MoveGoal(item);
  } else if (!Held(turn_key)) {
    item->goal_anim_state = kStateStop;
  }
}

void TurnRightControl(Item* item, CollisionRecord*) {
  TurnOnTheSpot(item, +1, kInputRight);
}

void TurnLeftControl(Item* item, CollisionRecord*) {
  TurnOnTheSpot(item, -1, kInputLeft);
}

void FastFallControl(Item* item, CollisionRecord*) {
  // Loses about a twentieth of the forward speed per frame, rounded down: 50 becomes 47, then 44.
  // The fall speed is left alone.
  item->speed = static_cast<int16_t>(item->speed * 95 / 100);
  if (item->fall_speed >= kScreamSpeed) PlaySoundEffect(kScream, &item->pos, 0);
}

void HangCamera(CollisionRecord* coll) {
  ClearReactions(coll);
  Camera.target_elevation = kHangElevation;
  Camera.target_angle = 0;
}

void HangControl(Item* item, CollisionRecord* coll) {
  HangCamera(coll);
  // Either the turn key or the side-step key starts the shimmy, and left is tested first.
  if (Held(kInputLeft | kInputStepLeft)) {
    item->goal_anim_state = kStateHangLeft;
  } else if (Held(kInputRight | kInputStepRight)) {
    item->goal_anim_state = kStateHangRight;
  }
}

void ReachControl(Item* item, CollisionRecord*) {
  Camera.target_angle = 15470;
  FastFallAbove(item);
}

void JumpCrouchControl(Item* item, CollisionRecord*) {
  struct Direction {
    int32_t input;
    int16_t goal;
    uint16_t turn;
  };
  // The order matters when several keys are down: the first direction that is held and has room
  // wins, and a blocked one gives way to the next.
  static constexpr Direction kDirections[] = {
      {kInputForward, kStateForwardJump, 0},
      {kInputLeft, kStateLeftJump, 0xC000},
      {kInputRight, kStateRightJump, 0x4000},
      {kInputBack, kStateBackJump, 0x8000},
  };
  for (const Direction& d : kDirections) {
    if (!Held(d.input)) continue;
    // The sum is cut to 16 bits so that it wraps round the circle: facing 0x8000 and jumping left,
    // 0x8000 + 0xC000 gives 0x4000.
    const uint16_t angle = static_cast<uint16_t>(item->pos.y_rot + d.turn);
    // The jump is refused when the floor 256 units that way rises by more than 384. If no
    // direction passes, the goal and the move angle stay as they were.
    if (FloorAhead(item, angle, kCrouchJumpReach) >= kCrouchJumpRise) {
      item->goal_anim_state = d.goal;
      // AnimatePlayer moves along move_angle, not along the facing, so the player can leap
      // sideways or backwards without turning.
      Player.move_angle = angle;
      break;
    }
  }
  FastFallAbove(item);
}

void FastTurnControl(Item* item, CollisionRecord*) {
  if (Dead(item)) {
    item->goal_anim_state = kStateStop;
    return;
  }
  // The sign of the rate left by the slow turn tells which way to go; zero counts as right.
  // Setting the full rate each frame undoes the easing done in LandControl.
  if (Player.turn_rate < 0) {
    Player.turn_rate = -kFastTurnCap;
    if (!Held(kInputLeft)) item->goal_anim_state = kStateStop;
  } else {
    Player.turn_rate = kFastTurnCap;
    if (!Held(kInputRight)) item->goal_anim_state = kStateStop;
  }
}

void StepControl(Item* item, int32_t step_key) {
  // Side-stepping lasts only while its key is held, and turning remains possible during it.
  if (Dead(item) || !Held(step_key)) item->goal_anim_state = kStateStop;
  Turn(kWalkTurnCap);
}

void StepRightControl(Item* item, CollisionRecord*) {
  StepControl(item, kInputStepRight);
}

void StepLeftControl(Item* item, CollisionRecord*) {
  StepControl(item, kInputStepLeft);
}

void SlideControl(Item* item, CollisionRecord*) {
  Camera.flags = kCameraFlagKeepSlopes;
  Camera.target_elevation = -8190;
  if (Held(kInputJump)) item->goal_anim_state = kStateForwardJump;
}

void BackJumpControl(Item* item, CollisionRecord*) {
  Camera.target_angle = 24570;
  FastFallAbove(item);
}

void SideOrUpJumpControl(Item* item, CollisionRecord*) {
  FastFallAbove(item);
}

void FallBackControl(Item* item, CollisionRecord*) {
  FastFallAbove(item);
  // Comes after the fast-fall test, so here a reach overrides a fast fall, the reverse of
  // ForwardJumpControl.
  if (Held(kInputAction) && HandsFree()) item->goal_anim_state = kStateReach;
}

void ShimmyControl(Item* item, CollisionRecord* coll, int32_t keys) {
  HangCamera(coll);
  // The shimmy goes on while either of its two keys is down and falls back to hanging once both
  // are up.
  if (!Held(keys)) item->goal_anim_state = kStateHang;
}

void HangLeftControl(Item* item, CollisionRecord* coll) {
  ShimmyControl(item, coll, kInputLeft | kInputStepLeft);
}

void HangRightControl(Item* item, CollisionRecord* coll) {
  ShimmyControl(item, coll, kInputRight | kInputStepRight);
}

void SlideBackControl(Item* item, CollisionRecord*) {
  if (Held(kInputJump)) item->goal_anim_state = kStateBackJump;
}

void PushBlockControl(Item*, CollisionRecord* coll) {
  ClearReactions(coll);
  Camera.flags = kCameraFlagLookAtBounds;
  Camera.target_elevation = kUseElevation;
  Camera.target_angle = 6370;
}

void PushPullReadyControl(Item* item, CollisionRecord* coll) {
  ClearReactions(coll);
  Camera.target_angle = 13650;
  // The grip on the block depends on the action key being held; letting go asks for standing.
  if (!Held(kInputAction)) item->goal_anim_state = kStateStop;
}

void PickUpControl(Item*, CollisionRecord* coll) {
  ClearReactions(coll);
  CameraUse(-23660, -2730, kUseDistance);
}

void UseSwitchControl(Item*, CollisionRecord* coll) {
  ClearReactions(coll);
  CameraUse(14560, kUseElevation, kUseDistance);
}

void UseKeyControl(Item*, CollisionRecord* coll) {
  ClearReactions(coll);
  CameraUse(-14560, kUseElevation, kUseDistance);
}

void SpecialDeathControl(Item*, CollisionRecord*) {
  Camera.flags = kCameraFlagLookAtBounds;
  Camera.target_elevation = kUseElevation;
  Camera.target_angle = 30940;
}

void TransmuteItemControl(Item* item, CollisionRecord* coll) {
  ClearReactions(coll);
  SpawnSparkles(item, kHandSlots);
}

// Frames into the transformation at which body slots turn into the alternate body.
struct Transformation {
  // Counted from the first frame of the animation. The entries together cover slots 0 to 14, each
  // once.
  int16_t frame;
  uint32_t slots;
};
constexpr Transformation kTransformation[] = {
    {5, 1u << 3 | 1u << 6},   {70, 1u << 2},  {90, 1u << 1},   {100, 1u << 5},
    {120, 1u << 0 | 1u << 4}, {135, 1u << 7}, {150, 1u << 11}, {163, 1u << 12},
    {174, 1u << 13},          {186, 1u << 8}, {195, 1u << 9},  {218, 1u << 10},
    {225, 1u << 14},
};

void TransformDeathControl(Item* item, CollisionRecord* coll) {
  // Without this flag AnimatePlayer takes its ground branch, so the player neither gains fall
  // speed nor drops while the change plays.
  item->status &= static_cast<uint16_t>(~kStatusGravity);
  ClearReactions(coll);
  const int32_t into = item->frame_number - Anims[item->anim_number].first_frame;
  for (const Transformation& t : kTransformation) {
    // An exact match suffices because AnimatePlayer advances one frame per call. A step that
    // skipped a frame would leave that entry's slots unchanged.
    if (t.frame != into) continue;
    TakePlayerMeshes(kAlternateBodyObject, t.slots);
    Player.mesh_effects |= t.slots;
  }
  // The sparkles cover all the slots changed so far, since mesh_effects gathers them from frame to
  // frame.
  SpawnSparkles(item, Player.mesh_effects);
}

// Clears both reactions and puts the push back, so only kEnableSpaz stays off during a dive.
void DiveFlags(CollisionRecord* coll) {
  ClearReactions(coll);
  coll->flags |= kEnableBaddiePush;
}

void SwanDiveControl(Item* item, CollisionRecord* coll) {
  DiveFlags(coll);
  // Asks for the fast dive rather than the fast fall, which keeps the player head first and lets
  // EnterWater choose the steeper angle.
  if (item->fall_speed > kFastFallSpeed) item->goal_anim_state = kStateFastDive;
}

void FastDiveControl(Item* item, CollisionRecord* coll) {
  DiveFlags(coll);
  item->speed = static_cast<int16_t>(item->speed * 95 / 100);
}

void WaterOutControl(Item*, CollisionRecord* coll) {
  ClearReactions(coll);
  Camera.flags = kCameraFlagLookAtBounds;
}

}  // namespace

void WalkControl(Item* item, CollisionRecord*) {
  // Goes through the stop state, whose control routine asks for death; RunControl asks for it
  // directly.
  if (Dead(item)) {
    item->goal_anim_state = kStateStop;
    return;
  }
  Turn(kWalkTurnCap);
  if (Held(kInputForward)) {
    MoveGoal(item);
  } else {
    item->goal_anim_state = kStateStop;
  }
}

void RunControl(Item* item, CollisionRecord*) {
  if (Dead(item)) {
    item->goal_anim_state = kStateDeath;
    return;
  }
  if (Held(kInputRoll)) {
    Roll(item);
    return;
  }
  if (Held(kInputLeft)) {
    Player.turn_rate = static_cast<int16_t>(std::max(Player.turn_rate - kTurnStep, -kFastTurnCap));
    // The lean is stored unsigned but must be compared as signed. Leaning right from 65400, which
    // is -136, should give 137; unsigned arithmetic would jump straight to the cap of 2002.
    item->pos.z_rot = static_cast<uint16_t>(
        std::max(static_cast<int16_t>(item->pos.z_rot) - kLeanStep, -kLeanCap));
  } else if (Held(kInputRight)) {
    Player.turn_rate = static_cast<int16_t>(std::min(Player.turn_rate + kTurnStep, +kFastTurnCap));
    item->pos.z_rot = static_cast<uint16_t>(
        std::min(static_cast<int16_t>(item->pos.z_rot) + kLeanStep, +kLeanCap));
  }
  // No jump starts while the item is already under gravity; the keys are then read as if jump were
  // up.
  if (Held(kInputJump) && !(item->status & kStatusGravity)) {
    item->goal_anim_state = kStateForwardJump;
  } else if (Held(kInputForward)) {
    MoveGoal(item);
  } else {
    item->goal_anim_state = kStateStop;
  }
}

void WalkBackControl(Item* item, CollisionRecord*) {
  if (Dead(item)) {
    item->goal_anim_state = kStateStop;
    return;
  }
  // Both keys are needed to keep walking backwards. Letting go of either one asks for standing.
  item->goal_anim_state = Held(kInputBack) && Held(kInputWalk) ? kStateWalkBack : kStateStop;
  Turn(kWalkTurnCap);
}

// Indexed by current_anim_state, so the order must follow the state numbers and
// PlayerCollisionTable must keep the same order. A null entry marks a state that reads no input.
// The swimming states are included because the water modes share the numbering.
PlayerRoutine PlayerControlTable[kPlayerStates] = {
    WalkControl,
    RunControl,
    StopControl,
    ForwardJumpControl,
    nullptr,
    HopBackControl,
    TurnRightControl,
    TurnLeftControl,
    ClearReactionControl,
    FastFallControl,
    HangControl,
    ReachControl,
    nullptr,
    UnderwaterStopControl,
    nullptr,
    JumpCrouchControl,
    WalkBackControl,
    SwimControl,
    GlideControl,
    ClearReactionControl,
    FastTurnControl,
    StepRightControl,
    StepLeftControl,
    nullptr,
    SlideControl,
    BackJumpControl,
    SideOrUpJumpControl,
    SideOrUpJumpControl,
    SideOrUpJumpControl,
    FallBackControl,
    HangLeftControl,
    HangRightControl,
    SlideBackControl,
    SurfaceTreadControl,
    SurfaceSwimControl,
    DiveControl,
    PushBlockControl,
    PushBlockControl,
    PushPullReadyControl,
    PickUpControl,
    UseSwitchControl,
    UseSwitchControl,
    UseKeyControl,
    UseKeyControl,
    UnderwaterDeathControl,
    nullptr,
    SpecialDeathControl,
    SurfaceBackControl,
    SurfaceLeftControl,
    SurfaceRightControl,
    TransmuteItemControl,
    TransformDeathControl,
    SwanDiveControl,
    FastDiveControl,
    ClearReactionControl,
    WaterOutControl,
};

// Several states share one routine here, and the special death state alone has none.
PlayerRoutine PlayerCollisionTable[kPlayerStates] = {
    WalkCollision,
    RunCollision,
    StopCollision,
    ForwardJumpCollision,
    StopCollision,
    HopBackCollision,
    TurnCollision,
    TurnCollision,
    DeathCollision,
    FastFallCollision,
    HangCollision,
    ReachCollision,
    WallBumpCollision,
    SwimCollision,
    StopCollision,
    JumpCrouchCollision,
    WalkBackCollision,
    SwimCollision,
    SwimCollision,
    StandCollision,
    StopCollision,
    StepRightCollision,
    StepLeftCollision,
    BackRollCollision,
    SlideCollision,
    BackJumpCollision,
    RightJumpCollision,
    LeftJumpCollision,
    UpJumpCollision,
    FallBackCollision,
    HangLeftCollision,
    HangRightCollision,
    SlideBackCollision,
    SurfaceTreadCollision,
    SurfaceSwimCollision,
    SwimCollision,
    StandCollision,
    StandCollision,
    StandCollision,
    StandCollision,
    StandCollision,
    StandCollision,
    StandCollision,
    StandCollision,
    UnderwaterDeathCollision,
    RollCollision,
    nullptr,
    SurfaceBackCollision,
    SurfaceLeftCollision,
    SurfaceRightCollision,
    StandCollision,
    StandCollision,
    SwanDiveCollision,
    FastDiveCollision,
    StandCollision,
    StandCollision,
};

// Reads the state afresh on each call. LandControl calls it twice per frame, and the state may
// change in between.
void RunPlayerStateRoutine(PlayerRoutine const* table, Item* item, CollisionRecord* coll) {
  const int16_t state = item->current_anim_state;
  // The bounds are checked before the table is touched; a null entry inside them is legal and does
  // nothing.
  if (state < 0 || state >= kPlayerStates) {
    static char message[64];
    std::snprintf(message, sizeof(message), "Player: state %d has no routine", state);
    FatalExit(message);
  }
  if (table[state]) table[state](item, coll);
}

// The order is the contract of a land frame: control chooses goals and turn rate, the animation
// moves the item, and the collision passes react to where it ended up. Room, guns and triggers
// then see the settled position.
void LandControl(Item* item, CollisionRecord* coll) {
  // Taken before the animation moves the item, so the collision code has the frame's starting
  // point to compare with.
  coll->old_x = item->pos.x;
  coll->old_y = item->pos.y;
  coll->old_z = item->pos.z;
  coll->radius = kPlayerRadius;
  coll->trigger = nullptr;
  // Both reactions are switched on by default, and the state's control routine may then clear
  // them. The slope and lava flags start off.
  coll->flags &= static_cast<uint16_t>(
      ~(kSlopesAreWalls | kSlopesArePits | kLavaIsPit | kEnableBaddiePush | kEnableSpaz));
  coll->flags |= kEnableBaddiePush | kEnableSpaz;

  RunPlayerStateRoutine(PlayerControlTable, item, coll);

  // In look mode the head belongs to StopControl; easing it here would pull against the player's
  // keys.
  if (Camera.type != kCameraLook) {
    Player.head_rot_x = EaseHead(Player.head_rot_x);
    Player.torso_rot_x = Player.head_rot_x;
    Player.head_rot_y = EaseHead(Player.head_rot_y);
    Player.torso_rot_y = Player.head_rot_y;
  }
  item->pos.z_rot = static_cast<uint16_t>(
      EaseToZero(static_cast<int16_t>(item->pos.z_rot), kLeanEase, kLeanEase));
  // The easing works on whatever rate the control routine left, and must come before the heading
  // is changed by it.
  Player.turn_rate = static_cast<int16_t>(EaseToZero(Player.turn_rate, kTurnEase, kTurnEase));
  item->pos.y_rot = static_cast<uint16_t>(item->pos.y_rot + Player.turn_rate);

  AnimatePlayer(item);
  PlayerItemCollision(item, coll);
  // The animation may have entered a new state, so this can run the collision routine of a
  // different state from the one whose control ran above.
  RunPlayerStateRoutine(PlayerCollisionTable, item, coll);
  UpdatePlayerRoom(item, -381);
  GunControl();
  // Comes last because coll->trigger was cleared at the start and is only useful once collision
  // has had its chance to fill it.
  ProcessTriggers(coll->trigger, 0);
}
