/*
 * Moves the player under water and on the surface, with one frame routine for each mode. Both
 * frames run in the same order: set the collision limits and save the old position, run the
 * current state's control routine, apply any water current, animate, move, then run the state's
 * collision routine and finish with room, guns and triggers. Control routines read the keys and
 * set speed, angles and the goal state, while collision routines probe the level and correct the
 * result. The fall speed serves as swimming speed in both modes. A dive or a climb out changes the
 * water status and starts the matching animation.
 */
#include "world/player/water_modes.h"

#include <algorithm>
#include <cstdlib>

#include "base/fixed_point.h"
#include "platform/input.h"
#include "world/camera.h"
#include "world/collision.h"
#include "world/creatures/creature_ai.h"
#include "world/floor.h"
#include "world/item_collision.h"
#include "world/player/player_states.h"
#include "world/player/weapons.h"
#include "world/triggers.h"

namespace {

// Heights grow downward, so a negative step-up limit means upward. This step-down limit is so
// large that deep water ahead never counts as a drop to stop at.
constexpr int32_t kNoStepDown = 32512;
constexpr int32_t kSwimStepUp = -400;
constexpr int32_t kSwimCeiling = 400;
constexpr int32_t kSwimRadius = 300;
constexpr int32_t kSwimProbeDrop = 200;
constexpr int32_t kSwimProbeHeight = 400;
constexpr int32_t kSurfaceStepUp = -100;
constexpr int32_t kSurfaceCeiling = 100;
constexpr int32_t kSurfaceRadius = 100;
constexpr int32_t kSurfaceProbeDepth = 700;
constexpr uint16_t kWaterFlagsCleared =
    kSlopesAreWalls | kSlopesArePits | kLavaIsPit | kEnableBaddiePush | kEnableSpaz;

// Angles are 16-bit with 65536 to the full turn, so this is about 100 degrees: the swimmer can tip
// a little past the vertical at 16384, which SwimCollision allows for.
constexpr int16_t kPitchLimit = 18200;
constexpr int16_t kRollLimit = 4004;
constexpr int16_t kRollEase = 364;
constexpr int16_t kPitchStep = 364;
constexpr int16_t kDivePitchStep = 182;
constexpr int16_t kSwimTurn = 1092;
constexpr int16_t kSwimLean = 546;
constexpr int16_t kSwimAccel = 8;
constexpr int16_t kSwimTopSpeed = 200;
constexpr int16_t kSwimDrag = 6;
constexpr int16_t kGlideStopSpeed = 133;
constexpr int16_t kDeathDrag = 8;
constexpr int16_t kSteepPitch = 6370;
constexpr int16_t kTopContactPitch = -8190;
constexpr int16_t kWallGlance = 910;
constexpr int32_t kDeadBodyRise = 5;
constexpr int32_t kDeadBodyFloat = 100;

constexpr int16_t kTreadDrag = 4;
constexpr int16_t kTreadTurn = 728;
constexpr int16_t kSideTurn = 364;
constexpr int16_t kSurfaceAccel = 8;
constexpr int16_t kSurfaceTopSpeed = 60;
constexpr int16_t kSurfaceCameraElevation = -4004;
constexpr int16_t kHeadEaseDead = 545;
constexpr int16_t kLookStep = 546;
constexpr int16_t kLookYawLimit = 9100;
constexpr int16_t kLookPitchLimit = 7280;
constexpr int16_t kDiveAfter = 10;
constexpr int16_t kDivePitch = -8190;
constexpr int16_t kDiveSpeed = 80;
constexpr int32_t kSurfaceOverhead = -100;
constexpr int32_t kSurfaceRoomOffset = 100;

constexpr int32_t kSideFloorsApart = 60;
constexpr int32_t kClimbHeadRoom = -384;
constexpr int32_t kClimbHighest = -512;
constexpr int32_t kClimbLowest = 100;
constexpr int32_t kClimbAboveLedge = -5;
constexpr int32_t kHeadRoom = -381;
constexpr int32_t kSquareMask = ~1023;
constexpr int32_t kOverEdgeAhead = 1124;
constexpr int32_t kOverEdgeBehind = -100;

bool Held(int32_t input) {
  return (InputFlags & input) != 0;
}

bool Dead(const Item* item) {
  return item->hit_points <= 0;
}

int16_t Pitch(const Item* item) {
  return static_cast<int16_t>(item->pos.x_rot);
}

void AddPitch(Item* item, int32_t by) {
  item->pos.x_rot = static_cast<uint16_t>(item->pos.x_rot + by);
}

void AddHeading(Item* item, int32_t by) {
  item->pos.y_rot = static_cast<uint16_t>(item->pos.y_rot + by);
}

// Angles are stored unsigned, so the value is read as signed before clamping. With limit 4004, a
// stored 61440 is -4096, is clamped to -4004 and goes back as 61532.
void ClampRotation(uint16_t& angle, int16_t limit) {
  angle = static_cast<uint16_t>(std::clamp<int32_t>(static_cast<int16_t>(angle), -limit, limit));
}

void Slow(Item* item, int16_t by) {
  item->fall_speed = static_cast<int16_t>(std::max(item->fall_speed - by, 0));
}

// The cap also applies to a speed already above it: at 100 with a cap of 60 the speed becomes 60
// in one frame.
void Speed(Item* item, int16_t by, int16_t cap) {
  item->fall_speed = static_cast<int16_t>(std::min(item->fall_speed + by, static_cast<int>(cap)));
}

// Must run before anything moves the player, since the old position saved here is what the
// collision step returns to or compares with. The trigger is cleared so that a frame whose probes
// find none does not pass on a stale one.
void WaterLimits(CollisionRecord* coll, int32_t step_up, int32_t ceiling, int32_t radius,
                 const Item* item) {
  coll->step_down_limit = kNoStepDown;
  coll->step_up_limit = step_up;
  coll->ceiling_limit = ceiling;
  coll->old_x = item->pos.x;
  coll->old_y = item->pos.y;
  coll->old_z = item->pos.z;
  coll->radius = radius;
  coll->trigger = nullptr;
  coll->flags &= static_cast<uint16_t>(~kWaterFlagsCleared);
}

// Pitch and heading steer under water; turning leans the body into the turn.
void SwimSteer(Item* item) {
  if (Held(kInputForward)) {
    AddPitch(item, -kPitchStep);
  } else if (Held(kInputBack)) {
    AddPitch(item, kPitchStep);
  }
  if (Held(kInputLeft)) {
    AddHeading(item, -kSwimTurn);
    // UnderwaterControl eases the roll back by 364 in the same frame, so holding a turn gains 546
    // - 364 = 182 a frame and reaches the limit of 4004 after 22 frames.
    item->pos.z_rot = static_cast<uint16_t>(item->pos.z_rot - kSwimLean);
  } else if (Held(kInputRight)) {
    AddHeading(item, kSwimTurn);
    item->pos.z_rot = static_cast<uint16_t>(item->pos.z_rot + kSwimLean);
  }
}

// The probe point lies `drop` below the item's origin, so the floor and ceiling heights it reports
// are relative to that lowered point and not to the item itself.
void ProbeAt(Item* item, CollisionRecord* coll, int32_t drop, int32_t height) {
  ProbeCollision(coll, item->pos.x, item->pos.y + drop, item->pos.z, item->room_number, height);
}

// The swimmer's answer to what the probe met; false when it is clamped and a swim
// reaction ends there. A current's push tilts down at any ceiling and is never clamped.
bool SwimReaction(Item* item, const CollisionRecord* coll, bool current) {
  switch (coll->coll_type) {
    case kCollideFront:
      // A steep swimmer is turned further the way it already leans, so it slides up or down along
      // the wall. Within 6370 of level, about 35 degrees, there is no such way out and it stops.
      if (Pitch(item) > kSteepPitch) {
        AddPitch(item, kPitchStep);
      } else if (Pitch(item) < -kSteepPitch) {
        AddPitch(item, -kPitchStep);
      } else {
        item->fall_speed = 0;
      }
      break;
    case kCollideTop:
      if (current || Pitch(item) >= kTopContactPitch) AddPitch(item, -kPitchStep);
      break;
    case kCollideTopFront:
      item->fall_speed = 0;
      break;
    case kCollideLeft:
      AddHeading(item, kWallGlance);
      break;
    case kCollideRight:
      AddHeading(item, -kWallGlance);
      break;
    case kCollideClamp:
      if (current) break;
      item->fall_speed = 0;
      return false;
    default:
      break;
  }
  return true;
}

// A probe point under the floor lifts the body onto it and tilts it up. A point inside a
// wall has no floor to stand on: the shift has already taken the body back out of it.
void KeepAboveFloor(Item* item, const CollisionRecord* coll) {
  // A mid floor of -40 means the point is 40 below the floor, and adding it raises the body by 40.
  // The no-height value has to be excluded first because it is negative too and would throw the
  // body far upward.
  if (coll->mid_floor >= 0 || coll->mid_floor == kNoHeight) return;
  item->pos.y += coll->mid_floor;
  AddPitch(item, kPitchStep);
}

// One axis of the current's pull: all the way within reach, else the strength toward it.
int32_t PullToward(int32_t from, int32_t to, int32_t strength) {
  const int32_t d = to - from;
  if (std::abs(d) <= strength) return to;
  return from + (d > 0 ? strength : -strength);
}

// Sets the state, the nose-down pitch and a starting speed together, so the next underwater frame
// already moves downward. The control routine may call this in mid-frame, in which case the rest
// of that surface frame runs with the dive state.
void DiveFromSurface(Item* item) {
  SetPlayerAnim(item, kAnimSurfaceDive);
  item->goal_anim_state = kStateSwim;
  item->current_anim_state = kStateDive;
  item->pos.x_rot = static_cast<uint16_t>(kDivePitch);
  item->fall_speed = kDiveSpeed;
  Player.water_status = kUnderWater;
}

int16_t EaseHead(int16_t value) {
  // The snap to 0 is needed because value / 8 is 0 for anything below 8, which would leave the
  // head slightly turned for good. Outside it an eighth goes each frame: 8000 becomes 7000.
  if (value >= -kHeadEaseDead && value <= kHeadEaseDead) return 0;
  return static_cast<int16_t>(value - value / 8);
}

// The back and side strokes: held key keeps the stroke, gentle turns.
void SurfaceStrokeControl(Item* item, int32_t stroke_key) {
  if (Dead(item)) {
    item->goal_anim_state = kStateUnderwaterDeath;
    return;
  }
  // Clearing the count makes every dive start from a fresh run of jump frames in the tread state.
  Player.dive_count = 0;
  if (Held(kInputLeft)) {
    AddHeading(item, -kSideTurn);
  } else if (Held(kInputRight)) {
    AddHeading(item, kSideTurn);
  }
  if (!Held(stroke_key)) item->goal_anim_state = kStateSurfaceTread;
  Speed(item, kSurfaceAccel, kSurfaceTopSpeed);
}

void SurfaceCollisionAlong(Item* item, CollisionRecord* coll, int32_t turn) {
  Player.move_angle = static_cast<uint16_t>(item->pos.y_rot + turn);
  SurfaceCollisionCommon(item, coll);
}

}  // namespace

// The state is looked up again for the collision table, so a state change made by the control
// routine or the animation step takes effect within the same frame.
void UnderwaterControl(Item* item, CollisionRecord* coll) {
  WaterLimits(coll, kSwimStepUp, kSwimCeiling, kSwimRadius, item);
  RunPlayerStateRoutine(PlayerControlTable, item, coll);

  item->pos.z_rot = static_cast<uint16_t>(
      EaseToZero(static_cast<int16_t>(item->pos.z_rot), kRollEase, kRollEase));
  // Clamping comes after steering and before the motion below, so the sines never see a pitch
  // beyond the limit.
  ClampRotation(item->pos.x_rot, kPitchLimit);
  ClampRotation(item->pos.z_rot, kRollLimit);
  if (Player.current_strength != 0) ApplyWaterCurrent(coll);
  AnimatePlayer(item);

  const int32_t pitch_sin = FixedSin(item->pos.x_rot), pitch_cos = FixedCos(item->pos.x_rot);
  const int32_t s = item->fall_speed;
  // A positive pitch is nose up and lowers y, which is upward. The pitch cosine scales the
  // horizontal part, and past the vertical it turns negative, carrying the body against its
  // heading.
  item->pos.y -= (pitch_sin * s) >> 16;
  item->pos.x += (pitch_cos * ((FixedSin(item->pos.y_rot) * s) >> 16)) >> kFracShift;
  item->pos.z += (pitch_cos * ((FixedCos(item->pos.y_rot) * s) >> 16)) >> kFracShift;

  PlayerItemCollision(item, coll);
  RunPlayerStateRoutine(PlayerCollisionTable, item, coll);
  UpdatePlayerRoom(item, 0);
  GunControl();
  ProcessTriggers(coll->trigger, 0);
}

// Draws the player toward the next point on the path to the current's sink, then resolves
// collisions for that pull alone. It works on PlayerItem and not on a passed item.
void ApplyWaterCurrent(CollisionRecord* coll) {
  Item* item = PlayerItem;
  int16_t room = item->room_number;
  const Sector* sector = FindSector(item->pos.x, item->pos.y, item->pos.z, &room);
  // The path search starts from the item's box, so it has to be brought up to date with the
  // current position first.
  item->box_number = sector->box;

  PathPoint target;
  // With no target the strength is left as it is, so the pull is tried again next frame. After a
  // successful pull it is cleared below, and the current must be set again to go on pulling.
  if (FindPathTarget(&target, item, &Player.path) == 0) return;
  const int32_t strength = Player.current_strength;
  item->pos.x = PullToward(item->pos.x, target.x, strength);
  item->pos.z = PullToward(item->pos.z, target.z, strength);
  item->pos.y = PullToward(item->pos.y, target.y, strength);
  Player.current_strength = 0;

  // The probe has to look along the way the current moved the body, which can differ from the way
  // the player faces.
  coll->facing =
      static_cast<uint16_t>(FixedAtan2(item->pos.z - coll->old_z, item->pos.x - coll->old_x));
  ProbeAt(item, coll, kSwimProbeDrop, kSwimProbeHeight);
  SwimReaction(item, coll, true);
  KeepAboveFloor(item, coll);
  ApplyCollisionShift(item, coll);
  // The pulled position becomes the new old position, so a later collision that restores it undoes
  // only the player's own movement and not the current's.
  coll->old_x = item->pos.x;
  coll->old_y = item->pos.y;
  coll->old_z = item->pos.z;
}

void SwimControl(Item* item, CollisionRecord*) {
  if (Dead(item)) {
    item->goal_anim_state = kStateUnderwaterDeath;
    return;
  }
  SwimSteer(item);
  Speed(item, kSwimAccel, kSwimTopSpeed);
  // Releasing jump only requests the glide; the speed gained here, 8 a frame up to 200, carries
  // over and is worn down there.
  if (!Held(kInputJump)) item->goal_anim_state = kStateGlide;
}

void GlideControl(Item* item, CollisionRecord*) {
  if (Dead(item)) {
    item->goal_anim_state = kStateUnderwaterDeath;
    return;
  }
  SwimSteer(item);
  if (Held(kInputJump)) item->goal_anim_state = kStateSwim;
  Slow(item, kSwimDrag);
  // This test comes last, so at 133 or less the stop goal replaces a swim goal set above. From 200
  // at 6 a frame that takes 12 frames, ending at 128.
  if (item->fall_speed <= kGlideStopSpeed) item->goal_anim_state = kStateUnderwaterStop;
}

void UnderwaterStopControl(Item* item, CollisionRecord*) {
  if (Dead(item)) {
    item->goal_anim_state = kStateUnderwaterDeath;
    return;
  }
  SwimSteer(item);
  if (Held(kInputJump)) item->goal_anim_state = kStateSwim;
  Slow(item, kSwimDrag);
}

void DiveControl(Item* item, CollisionRecord*) {
  // Holding forward steepens the dive at half the rate of normal swimming; no other key steers
  // here.
  if (Held(kInputForward)) AddPitch(item, -kDivePitchStep);
}

void UnderwaterDeathControl(Item* item, CollisionRecord*) {
  // The drag and the easing to level run together: a body at 200 stops after 25 frames, and its
  // pitch loses 364 a frame.
  Slow(item, kDeathDrag);
  item->pos.x_rot = static_cast<uint16_t>(
      EaseToZero(static_cast<int16_t>(item->pos.x_rot), kPitchStep, kPitchStep));
}

void SwimCollision(Item* item, CollisionRecord* coll) {
  const int16_t pitch = Pitch(item);
  // Past the vertical the player swims on its back, along the reversed heading.
  Player.move_angle = static_cast<uint16_t>(
      pitch >= -0x4000 && pitch <= 0x4000 ? item->pos.y_rot : item->pos.y_rot + 0x8000);
  coll->facing = Player.move_angle;
  ProbeAt(item, coll, kSwimProbeDrop, kSwimProbeHeight);
  // The shift is applied before the reaction, so a clamped swimmer is still moved out of the wall
  // although the floor test is skipped.
  ApplyCollisionShift(item, coll);
  if (!SwimReaction(item, coll, false)) return;
  KeepAboveFloor(item, coll);
}

void UnderwaterDeathCollision(Item* item, CollisionRecord* coll) {
  // Written again each frame of the death state, so health and air stay below zero and the hands
  // stay busy while the body drifts.
  item->hit_points = -1;
  Player.air = -1;
  Player.gun_status = kHandsBusy;
  const int16_t surface = GetWaterSurface(item->pos.x, item->pos.y, item->pos.z, item->room_number);
  // The body rises 5 a frame until the surface is no more than 100 above it. The no-height value
  // must be ruled out because it lies above everything and would keep the body rising.
  if (surface != kNoHeight && surface < item->pos.y - kDeadBodyFloat) {
    item->pos.y -= kDeadBodyRise;
  }
  SwimCollision(item, coll);
}

void SurfaceControl(Item* item, CollisionRecord* coll) {
  WaterLimits(coll, kSurfaceStepUp, kSurfaceCeiling, kSurfaceRadius, item);
  Camera.target_elevation = kSurfaceCameraElevation;
  RunPlayerStateRoutine(PlayerControlTable, item, coll);

  item->pos.z_rot = static_cast<uint16_t>(
      EaseToZero(static_cast<int16_t>(item->pos.z_rot), kRollEase, kRollEase));
  // Outside the look camera the head drifts back to centre. While looking, the angles set by the
  // tread routine must stay, so the easing is skipped.
  if (Camera.type != kCameraLook) {
    Player.head_rot_y = EaseHead(Player.head_rot_y);
    Player.torso_rot_y = static_cast<int16_t>(Player.head_rot_y / 2);
    Player.head_rot_x = EaseHead(Player.head_rot_x);
    Player.torso_rot_x = 0;
  }
  if (Player.current_strength != 0) ApplyWaterCurrent(coll);
  AnimatePlayer(item);

  // Only x and z move, so the player stays at its height on the surface. The move angle is read
  // before this frame's surface collision routine sets it, so a change of stroke alters the
  // direction one frame later.
  item->pos.x += (FixedSin(Player.move_angle) * item->fall_speed) >> 16;
  item->pos.z += (FixedCos(Player.move_angle) * item->fall_speed) >> 16;

  PlayerItemCollision(item, coll);
  RunPlayerStateRoutine(PlayerCollisionTable, item, coll);
  UpdatePlayerRoom(item, kSurfaceRoomOffset);
  GunControl();
  ProcessTriggers(coll->trigger, 0);
}

void SurfaceTreadControl(Item* item, CollisionRecord*) {
  // Drag comes before the death check so that a dead body loses its speed as well.
  Slow(item, kTreadDrag);
  if (Dead(item)) {
    item->goal_anim_state = kStateUnderwaterDeath;
    return;
  }
  if (Held(kInputLook)) {
    Camera.type = kCameraLook;
    // The limit is tested before the step, so the head can pass it by less than one step: from 0
    // the yaw reaches 16 * 546 = 8736, still below 9100, and ends at 9282.
    if (Held(kInputLeft) && Player.head_rot_y > -kLookYawLimit) {
      Player.head_rot_y = static_cast<int16_t>(Player.head_rot_y - kLookStep);
    } else if (Held(kInputRight) && Player.head_rot_y < kLookYawLimit) {
      Player.head_rot_y = static_cast<int16_t>(Player.head_rot_y + kLookStep);
    }
    Player.torso_rot_y = static_cast<int16_t>(Player.head_rot_y / 2);
    if (Held(kInputForward) && Player.head_rot_x > -kLookPitchLimit) {
      Player.head_rot_x = static_cast<int16_t>(Player.head_rot_x - kLookStep);
    } else if (Held(kInputBack) && Player.head_rot_x < kLookPitchLimit) {
      Player.head_rot_x = static_cast<int16_t>(Player.head_rot_x + kLookStep);
    }
    Player.torso_rot_x = 0;
    // Looking returns before the dive count is touched, so the count neither grows nor resets
    // until the look key is released.
    return;
  }
  if (Camera.type == kCameraLook) Camera.type = kCameraFollow;
  if (Held(kInputLeft)) {
    AddHeading(item, -kTreadTurn);
  } else if (Held(kInputRight)) {
    AddHeading(item, kTreadTurn);
  }
  if (Held(kInputForward)) {
    item->goal_anim_state = kStateSurfaceSwim;
  } else if (Held(kInputBack)) {
    item->goal_anim_state = kStateSurfaceBack;
  }
  // Tested after forward and back, so a side step held together with one of them wins.
  if (Held(kInputStepLeft)) {
    item->goal_anim_state = kStateSurfaceLeft;
  } else if (Held(kInputStepRight)) {
    item->goal_anim_state = kStateSurfaceRight;
  }
  if (!Held(kInputJump)) {
    Player.dive_count = 0;
    return;
  }
  // Only a count reaching exactly ten dives: surfacing sets it past that, so a jump held
  // through the surfacing must be let go first.
  if (++Player.dive_count == kDiveAfter) DiveFromSurface(item);
}

void SurfaceSwimControl(Item* item, CollisionRecord*) {
  if (Dead(item)) {
    item->goal_anim_state = kStateUnderwaterDeath;
    return;
  }
  Player.dive_count = 0;
  if (Held(kInputLeft)) {
    AddHeading(item, -kTreadTurn);
  } else if (Held(kInputRight)) {
    AddHeading(item, kTreadTurn);
  }
  // Jump ends the stroke even with forward held, because the dive is counted only in the tread
  // state. The count starts from 0 there.
  if (!Held(kInputForward) || Held(kInputJump)) item->goal_anim_state = kStateSurfaceTread;
  Speed(item, kSurfaceAccel, kSurfaceTopSpeed);
}

void SurfaceBackControl(Item* item, CollisionRecord*) {
  SurfaceStrokeControl(item, kInputBack);
}

void SurfaceLeftControl(Item* item, CollisionRecord*) {
  SurfaceStrokeControl(item, kInputStepLeft);
}

void SurfaceRightControl(Item* item, CollisionRecord*) {
  SurfaceStrokeControl(item, kInputStepRight);
}

void SurfaceTreadCollision(Item* item, CollisionRecord* coll) {
  SurfaceCollisionAlong(item, coll, 0);
}

void SurfaceSwimCollision(Item* item, CollisionRecord* coll) {
  SurfaceCollisionAlong(item, coll, 0);
}

void SurfaceBackCollision(Item* item, CollisionRecord* coll) {
  // Half a turn from the heading; the side strokes use a quarter turn either way. The angle set
  // here steers both the probe and the next frame's motion.
  SurfaceCollisionAlong(item, coll, 0x8000);
}

void SurfaceLeftCollision(Item* item, CollisionRecord* coll) {
  SurfaceCollisionAlong(item, coll, -0x4000);
}

void SurfaceRightCollision(Item* item, CollisionRecord* coll) {
  SurfaceCollisionAlong(item, coll, 0x4000);
}

void SurfaceCollisionCommon(Item* item, CollisionRecord* coll) {
  coll->facing = Player.move_angle;
  ProbeAt(item, coll, kSurfaceProbeDepth, kSurfaceProbeDepth);
  ApplyCollisionShift(item, coll);

  const int16_t type = coll->coll_type;
  // When blocked, the whole move is dropped along with the shift just applied. A negative mid
  // floor counts as blocked too, since the bottom is then less than 700 below the player, too
  // shallow to swim over.
  if (type == kCollideFront || type == kCollideTop || type == kCollideTopFront ||
      type == kCollideClamp || coll->mid_floor < 0) {
    item->fall_speed = 0;
    item->pos.x = coll->old_x;
    item->pos.y = coll->old_y;
    item->pos.z = coll->old_z;
  } else if (type == kCollideLeft) {
    AddHeading(item, kWallGlance);
  } else if (type == kCollideRight) {
    AddHeading(item, -kWallGlance);
  }

  // No surface reads as the no-height value, far above anything: the player dives then too.
  const int32_t surface = GetWaterSurface(item->pos.x, item->pos.y, item->pos.z, item->room_number);
  // With the player at 5000 and the surface at 4900 the difference is -100, so the dive starts;
  // the climb test is skipped in that frame.
  if (surface - item->pos.y <= kSurfaceOverhead) {
    DiveFromSurface(item);
    return;
  }
  TestWaterClimbOut(item, coll);
}

int TestWaterClimbOut(Item* item, CollisionRecord* coll) {
  // The move angle equals the heading only for treading and swimming forward, so the back and side
  // strokes cannot climb out. The two side floors must differ by less than 60, which rules out a
  // ledge sloping across the player.
  if (Player.move_angle != item->pos.y_rot || coll->coll_type != kCollideFront ||
      !Held(kInputAction) || std::abs(coll->left_floor - coll->right_floor) >= kSideFloorsApart ||
      coll->front_ceiling > 0 || coll->mid_ceiling > kClimbHeadRoom) {
    return 0;
  }
  // The probe sat at the depth below the player: this is the ledge against the player.
  const int32_t ledge = coll->front_floor + kSurfaceProbeDepth;
  // The ledge must be less than 512 above the player and at most 100 below. A front floor of -750
  // gives -750 + 700 = -50, a ledge 50 above, which passes.
  if (ledge <= kClimbHighest || ledge > kClimbLowest) return 0;
  const int32_t angle = SnapHeading(item->pos.y_rot, kGrabBands);
  // A heading between the bands has no clear edge to face. Nothing has been changed up to this
  // point, so the caller's state stays intact.
  if (angle < 0) return 0;

  // A ledge at -50 moves the player by -55, which leaves it 5 above the ledge.
  item->pos.y += ledge + kClimbAboveLedge;
  UpdatePlayerRoom(item, kHeadRoom);
  // Just over the edge: from the start of the square the player is in.
  switch (angle) {
    case 0:
      // The mask gives the start of the 1024-wide square: z 5000 becomes 4096, and adding 1124
      // gives 5220, 100 into the next square. Facing the other way, 4096 - 100 = 3996 is 100 into
      // the previous one.
      item->pos.z = (item->pos.z & kSquareMask) + kOverEdgeAhead;
      break;
    case 0x4000:
      item->pos.x = (item->pos.x & kSquareMask) + kOverEdgeAhead;
      break;
    case 0x8000:
      item->pos.z = (item->pos.z & kSquareMask) + kOverEdgeBehind;
      break;
    default:
      item->pos.x = (item->pos.x & kSquareMask) + kOverEdgeBehind;
      break;
  }

  SetPlayerAnim(item, kAnimClimbOut);
  item->current_anim_state = kStateWaterOut;
  item->goal_anim_state = kStateStop;
  // Tilt and speed left from swimming are cleared and the heading is set square to the edge, so
  // the climb animation starts upright and still.
  item->pos.z_rot = item->pos.x_rot = 0;
  item->speed = item->fall_speed = 0;
  item->pos.y_rot = static_cast<uint16_t>(angle);
  Player.gun_status = kHandsBusy;
  item->status &= static_cast<uint16_t>(~kStatusGravity);
  Player.water_status = kOnLand;
  return 1;
}
