// The tests and reactions the land collision routines share: ceilings and walls, glancing
// off walls in the air, vaults, ledge grabs, hanging, slides, the floor ahead and landing
// damage.
#include <cstdlib>

#include "platform/input.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "world/floor.h"
#include "world/player/player_states.h"
#include "world/triggers.h"

// Direction of the last slide started by TestSlide. The starting 1 equals none of the four
// directions used there, so the first slide is taken as new.
int16_t LastSlideAngle = 1;

namespace {

// About 5 degrees, with a full turn being 65536.
constexpr int16_t kGlance = 910;
constexpr int32_t kSideFloorsApart = 60;
constexpr int16_t kClampPushBack = 100;
constexpr int16_t kClampFallSpeed = 16;
constexpr int32_t kFreeHangReach = 256;
constexpr int32_t kFreeHangHeadRoom = -400;
constexpr int32_t kHangEdgeReach = 256;
constexpr int32_t kHangGround = 200;
constexpr int32_t kGrabHeadRoom = -384;
constexpr int32_t kGrabDrop = 200;
constexpr int16_t kSafeFallSpeed = 140;
// At exactly this much over the safe speed the damage formula gives 1000; beyond it
// TestLandingDamage skips the formula.
constexpr int16_t kDeadlyExtra = 14;
constexpr int8_t kFlatTilt = 2;

bool Held(int32_t input) {
  return (InputFlags & input) != 0;
}

bool HandsFree() {
  return Player.gun_status == kHandsFree;
}

// Floors left and right must differ by less than 60, so a ledge running at a slant is not taken
// for one to climb or hang from.
bool SideFloorsLevel(const CollisionRecord* coll) {
  return std::abs(coll->left_floor - coll->right_floor) < kSideFloorsApart;
}

bool FrontBlocked(const CollisionRecord* coll) {
  return coll->coll_type == kCollideFront;
}

// Heights grow downwards, so a gap exists when the floor's number is at least the ceiling's.
bool Fits(int32_t floor, int32_t ceiling) {
  return floor - ceiling >= 0;
}

bool BodyFitsAhead(const CollisionRecord* coll) {
  return Fits(coll->front_floor, coll->front_ceiling) &&
         Fits(coll->left_floor, coll->left_ceiling) && Fits(coll->right_floor, coll->right_ceiling);
}

// The top of the current animation frame relative to the item's position. It changes with the
// animation, so a value read before SetPlayerAnim does not describe the new pose.
int16_t BoundsTop(const Item* item) {
  return GetFrameBounds(item)[2];
}

void ClampBack(Item* item, CollisionRecord* coll) {
  // Moves the item 100 units back against the facing of the collision, out of the gap it is wedged
  // in.
  item->pos.x -= FracMul(FixedSin(coll->facing), kClampPushBack);
  item->pos.z -= FracMul(FixedCos(coll->facing), kClampPushBack);
  item->speed = 0;
  coll->mid_floor = 0;
  // Turns a rise or a standstill into a fall; a fall already under way keeps its speed.
  if (item->fall_speed <= 0) item->fall_speed = kClampFallSpeed;
}

void AtLeastFalling(Item* item) {
  // Ends a rise under a ceiling by making the speed downward at once.
  if (item->fall_speed <= 0) item->fall_speed = 1;
}

void Turn(Item* item, int16_t by) {
  item->pos.y_rot = static_cast<uint16_t>(item->pos.y_rot + by);
}

// Side glances of the air reactions; 1 when the kind was one of them.
bool Glance(Item* item, const CollisionRecord* coll) {
  if (coll->coll_type == kCollideLeft) {
    // Contact on the left turns the heading to the right, and the other way round, so the item
    // glances away from the wall.
    Turn(item, kGlance);
  } else if (coll->coll_type == kCollideRight) {
    Turn(item, -kGlance);
  } else {
    return false;
  }
  return true;
}

void StartVault(Item* item, PlayerAnimEntry anim, int32_t rise) {
  SetPlayerAnim(item, anim);
  item->current_anim_state = kStateClimbUp;
  item->goal_anim_state = kStateStop;
  item->pos.y += rise;
  Player.gun_status = kHandsBusy;
}

// TestGrab and TestGrabUp: the grab while reaching from a jump or fall, and the grab at the
// top of an upward jump.
int Grab(Item* item, CollisionRecord* coll, bool from_up_jump) {
  if (!FrontBlocked(coll) || !Held(kInputAction) || !HandsFree() || !SideFloorsLevel(coll) ||
      coll->front_ceiling > 0 || coll->mid_ceiling > kGrabHeadRoom) {
    return 0;
  }
  // A reaching grab needs at least 200 units of drop under the player; an upward jump starts from
  // the ground and is spared this test.
  if (!from_up_jump && coll->mid_floor < kGrabDrop) return 0;
  // The grab works only in the frame in which the top of the body passes the ledge. Falling at 30
  // with an edge of -20 gives 10, a change of sign, so it holds; an edge of -40 gives -10 and is
  // refused. An edge of 0 passes both tests.
  const int32_t edge = coll->front_floor - BoundsTop(item);
  if (edge < 0 && edge + item->fall_speed < 0) return 0;
  if (edge > 0 && edge + item->fall_speed > 0) return 0;
  const int32_t angle = SnapHeading(item->pos.y_rot, kGrabBands);
  // Nothing has been changed up to here, so a refused grab leaves the jump or fall as it was.
  if (angle < 0) return 0;

  if (from_up_jump) {
    SetPlayerAnim(item, kAnimGrabFromUpJump);
  } else {
    SetPlayerAnim(item,
                  TestFreeHang(item, static_cast<uint16_t>(angle)) ? kAnimGrabFree : kAnimGrabWall);
  }
  item->current_anim_state = item->goal_anim_state = kStateHang;
  // After an upward jump the top is measured again in the new hanging pose; a reaching grab uses
  // the distance found before the animation changed.
  item->pos.y += from_up_jump ? coll->front_floor - BoundsTop(item) : edge;
  item->pos.x += coll->shift_x;
  item->pos.z += coll->shift_z;
  item->speed = 0;
  item->fall_speed = 0;
  item->status &= static_cast<uint16_t>(~kStatusGravity);
  item->pos.y_rot = static_cast<uint16_t>(angle);
  Player.gun_status = kHandsBusy;
  return 1;
}

}  // namespace

int32_t SnapHeading(uint16_t heading, const SnapBands& b) {
  // Read as signed, 0xC000 becomes -0x4000, so the left bands are the right ones mirrored and the
  // band behind lies at both ends of the range. A heading between bands gives -1.
  const int16_t a = static_cast<int16_t>(heading);
  if (a >= -b.ahead && a <= b.ahead) return 0;
  if (a >= b.side_low && a <= b.side_high) return 0x4000;
  if (a >= b.behind || a <= -b.behind) return 0x8000;
  if (a >= -b.side_high && a <= -b.side_low) return 0xC000;
  return -1;
}

int TestHitCeiling(Item* item, CollisionRecord* coll) {
  if (coll->coll_type != kCollideTop && coll->coll_type != kCollideClamp) return 0;
  // Going back to the position before the move takes the player out of the ceiling, whatever shift
  // the collision proposed.
  item->pos.x = coll->old_x;
  item->pos.y = coll->old_y;
  item->pos.z = coll->old_z;
  item->current_anim_state = item->goal_anim_state = kStateStop;
  SetPlayerAnim(item, kAnimStandStill);
  item->speed = 0;
  item->fall_speed = 0;
  item->status &= static_cast<uint16_t>(~kStatusGravity);
  return 1;
}

int DeflectEdge(Item* item, CollisionRecord* coll) {
  switch (coll->coll_type) {
    case kCollideFront:
    case kCollideTopFront:
      ApplyCollisionShift(item, coll);
      item->current_anim_state = item->goal_anim_state = kStateStop;
      item->speed = 0;
      item->status &= static_cast<uint16_t>(~kStatusGravity);
      // Only a frontal hit stops the player and returns 1; a side contact shifts and turns the
      // player but returns 0, as the movement goes on.
      return 1;
    case kCollideLeft:
    case kCollideRight:
      ApplyCollisionShift(item, coll);
      Glance(item, coll);
      return 0;
    default:
      return 0;
  }
}

void DeflectEdgeJump(Item* item, CollisionRecord* coll) {
  ApplyCollisionShift(item, coll);
  if (Glance(item, coll)) return;
  switch (coll->coll_type) {
    case kCollideFront:
    case kCollideTopFront:
      // Off the wall and back the way the jump came.
      item->speed = static_cast<int16_t>(item->speed / 4);
      item->current_anim_state = item->goal_anim_state = kStateFastFall;
      SetPlayerAnim(item, kAnimFastFall);
      // Only the direction of travel is reversed; the heading stays, so the player falls backwards
      // with a quarter of the speed.
      Player.move_angle = static_cast<uint16_t>(Player.move_angle + 0x8000);
      AtLeastFalling(item);
      break;
    case kCollideTop:
      AtLeastFalling(item);
      break;
    case kCollideClamp:
      ClampBack(item, coll);
      break;
    default:
      break;
  }
}

void DeflectEdgeFall(Item* item, CollisionRecord* coll) {
  ApplyCollisionShift(item, coll);
  if (Glance(item, coll)) return;
  // Unlike in a jump, a plain frontal hit gets only the shift, and a hit on top and front together
  // counts as one on top.
  if (coll->coll_type == kCollideTop || coll->coll_type == kCollideTopFront) {
    AtLeastFalling(item);
  } else if (coll->coll_type == kCollideClamp) {
    ClampBack(item, coll);
  }
}

int TestVault(Item* item, CollisionRecord* coll) {
  if (!FrontBlocked(coll) || !Held(kInputAction) || !HandsFree() || !SideFloorsLevel(coll)) {
    return 0;
  }
  const int32_t angle = SnapHeading(item->pos.y_rot, kVaultBands);
  if (angle < 0) return 0;
  const int32_t front = coll->front_floor;
  // Negative heights lie above the feet. The three ranges meet without a gap, from 384 to 1920
  // units up; lower or higher ledges give 0.
  if (front >= -640 && front <= -384) {
    if (!BodyFitsAhead(coll)) return 0;
    // The item is first moved by what the ledge differs from 512: a front of -600 gives -88,
    // raising the player 88 so that 512 remain for the animation. The next range does the same
    // with 768.
    StartVault(item, kAnimVaultTwoClicks, front + 512);
  } else if (front >= -896 && front <= -641) {
    if (!BodyFitsAhead(coll)) return 0;
    StartVault(item, kAnimVaultThreeClicks, front + 768);
  } else if (front >= -1920 && front <= -897) {
    // Jump straight up with just the speed that reaches the ledge.
    item->current_anim_state = kStateStop;
    SetPlayerAnim(item, kAnimStandStill);
    item->goal_anim_state = kStateUpJump;
    // A front of -1100 is 300 beyond 800, 12 times that is 3600 with a root of 60, and the speed
    // becomes -63. In this range front + 800 is negative, so the root's argument stays positive.
    Player.pending_fall_speed = static_cast<int16_t>(
        -(static_cast<int32_t>(IntSqrt(static_cast<uint32_t>(-12 * (front + 800)))) + 3));
    // Stepped at once, so the change from standing towards the jump begins in this frame.
    AnimatePlayer(item);
  } else {
    return 0;
  }
  item->pos.y_rot = static_cast<uint16_t>(angle);
  ApplyCollisionShift(item, coll);
  return 1;
}

int TestGrab(Item* item, CollisionRecord* coll) {
  return Grab(item, coll, false);
}

int TestGrabUp(Item* item, CollisionRecord* coll) {
  return Grab(item, coll, true);
}

int TestFreeHang(Item* item, uint16_t angle) {
  int32_t x = item->pos.x, z = item->pos.z;
  switch (angle) {
    case 0:
      z += kFreeHangReach;
      break;
    case 0x4000:
      x += kFreeHangReach;
      break;
    case 0x8000:
      z -= kFreeHangReach;
      break;
    default:
      x -= kFreeHangReach;
      break;
  }
  const int32_t y = item->pos.y;
  int16_t room = item->room_number;
  const Sector* sector = FindSector(x, y, z, &room);
  const int16_t floor = GetHeight(sector, x, y, z);
  const int16_t ceiling = GetCeiling(sector, x, y, z);
  // The body hangs free when the square ahead has its floor below the item's position and its
  // ceiling more than 400 units above it; a solid square fails at the first test.
  return floor != kNoHeight && floor - y > 0 && ceiling - y < kFreeHangHeadRoom;
}

void TestHang(Item* item, CollisionRecord* coll) {
  constexpr int32_t kNone = 32512;
  // The first probe runs with the step limits wide open and before the lean, to learn whether
  // ground lies within 200 units below; the second probe overwrites its results.
  coll->step_down_limit = kNone;
  coll->step_up_limit = -kNone;
  coll->ceiling_limit = 0;
  ProbePlayer(item, coll);
  const bool ground_near = coll->front_floor < kHangGround;

  item->fall_speed = 0;
  item->status &= static_cast<uint16_t>(~kStatusGravity);
  Player.move_angle = item->pos.y_rot;
  // Lean into the wall so the probe finds it.
  switch (static_cast<uint16_t>(item->pos.y_rot + 0x2000) >> 14) {
    case 0:
      item->pos.z += 2;
      break;
    case 1:
      item->pos.x += 2;
      break;
    case 2:
      item->pos.z -= 2;
      break;
    default:
      item->pos.x -= 2;
      break;
  }
  coll->step_up_limit = -384;
  ProbePlayer(item, coll);

  // A player without hit points lets go even while action is held.
  if (!Held(kInputAction) || item->hit_points <= 0) {
    item->current_anim_state = item->goal_anim_state = kStateUpJump;
    SetPlayerAnim(item, kAnimLetGo);
    // Measured after the letting-go animation is set, and 2 units lower, so the top of the body
    // starts just under the ledge.
    item->pos.y += coll->front_floor - BoundsTop(item) + 2;
    item->pos.x += coll->shift_x;
    item->pos.z += coll->shift_z;
    item->speed = 2;
    item->fall_speed = 1;
    item->status |= kStatusGravity;
    Player.gun_status = kHandsFree;
    return;
  }
  if (SideFloorsLevel(coll) && coll->mid_ceiling < 0 && FrontBlocked(coll) && !ground_near) {
    // Only the axis facing the wall is corrected; shifting the other would disturb a sideways move
    // along the ledge.
    if (coll->quadrant == 1 || coll->quadrant == 3) {
      item->pos.x += coll->shift_x;
    } else {
      item->pos.z += coll->shift_z;
    }
    const int32_t edge = coll->front_floor - BoundsTop(item);
    // A difference of more than 256 units is not followed, so the player does not jump to a ledge
    // at quite another height.
    if (edge >= -kHangEdgeReach && edge <= kHangEdgeReach) item->pos.y += edge;
    return;
  }
  // No usable ledge here: the last position is restored, and a sideways move ends in hanging
  // still.
  item->pos.x = coll->old_x;
  item->pos.y = coll->old_y;
  item->pos.z = coll->old_z;
  if (item->current_anim_state == kStateHangLeft || item->current_anim_state == kStateHangRight) {
    item->current_anim_state = item->goal_anim_state = kStateHang;
    SetPlayerAnim(item, kAnimHangStill);
  }
}

int TestSlide(Item* item, CollisionRecord* coll) {
  const int32_t tx = coll->slope_x, tz = coll->slope_z;
  // Tilts of up to 2 either way count as flat ground, on which the player stands.
  if (std::abs(tx) <= kFlatTilt && std::abs(tz) <= kFlatTilt) return 0;
  int16_t direction = 0;
  if (tx > kFlatTilt) {
    direction = -0x4000;
  } else if (tx < -kFlatTilt) {
    direction = 0x4000;
  }
  // The z tilt wins only when it is strictly steeper: tilts of 3 in x and 4 in z slide along z,
  // while 4 and 4 keep the x direction.
  if (tz > kFlatTilt && tz > std::abs(tx)) {
    direction = static_cast<int16_t>(0x8000);
  } else if (tz < -kFlatTilt && -tz > std::abs(tx)) {
    direction = 0;
  }
  ApplyCollisionShift(item, coll);
  const int16_t d = static_cast<int16_t>(direction - item->pos.y_rot);
  // Signed wrapping gives the shorter way round. Up to a quarter turn from the slope's direction
  // the player slides facing down it, beyond that backwards.
  if (d >= -0x4000 && d <= 0x4000) {
    // A slide already running in this direction is left alone; setting its animation each frame
    // would hold it at the start.
    if (item->current_anim_state == kStateSlide && direction == LastSlideAngle) return 1;
    SetPlayerAnim(item, kAnimSlide);
    item->current_anim_state = item->goal_anim_state = kStateSlide;
    Player.move_angle = item->pos.y_rot = static_cast<uint16_t>(direction);
  } else {
    if (item->current_anim_state == kStateSlideBack && direction == LastSlideAngle) return 1;
    SetPlayerAnim(item, kAnimSlideBack);
    item->current_anim_state = item->goal_anim_state = kStateSlideBack;
    Player.move_angle = static_cast<uint16_t>(direction);
    item->pos.y_rot = static_cast<uint16_t>(direction + 0x8000);
  }
  LastSlideAngle = direction;
  return 1;
}

int32_t FloorAhead(Item* item, int32_t angle, int32_t distance) {
  const int32_t x = item->pos.x + FracMul(FixedSin(angle), distance);
  const int32_t y = item->pos.y - kPlayerHeight;
  const int32_t z = item->pos.z + FracMul(FixedCos(angle), distance);
  int16_t room = item->room_number;
  const int16_t height = GetHeight(FindSector(x, y, z, &room), x, y, z);
  // The result is relative to the feet, negative for a step up. The no-height value is passed on
  // as it is, since subtracting from it would hide it from a comparison.
  return height == kNoHeight ? kNoHeight : height - item->pos.y;
}

int TestLandingDamage(Item* item) {
  int16_t room = item->room_number;
  const Sector* sector = FindSector(item->pos.x, item->pos.y, item->pos.z, &room);
  const int32_t feet = item->pos.y;
  // The floor's triggers see the player standing on it.
  item->floor = item->pos.y =
      GetHeight(sector, item->pos.x, item->pos.y - kPlayerHeight, item->pos.z);
  // The entry comes from the GetHeight call just before, so no other floor lookup may come
  // between.
  ProcessTriggers(LastTriggerEntry, 0);
  // The feet go back to where they were, while the item's floor keeps the new height.
  item->pos.y = feet;
  const int32_t s = item->fall_speed - kSafeFallSpeed;
  if (s <= 0) return 0;
  if (s > kDeadlyExtra) {
    item->hit_points = -1;
  } else {
    // Damage grows with the square of the excess: a fall speed of 147 is 7 over, 1000 * 49 / 196
    // takes 250 points, and 154 takes 1000. Multiplying first keeps the fraction from being lost.
    item->hit_points = static_cast<int16_t>(item->hit_points - 1000 * s * s / 196);
  }
  return item->hit_points <= 0;
}
