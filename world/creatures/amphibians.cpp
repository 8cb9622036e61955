/*
 * Runs two kinds of creature that live both on land and in water, each as a pair of objects with
 * its own states, animations and control routine. A control routine hands CreatureControl a kind,
 * whose handlers choose the next animation state, bite the player and move the body. The handlers
 * also test for water and swap the item to the other form in mid-frame, so object number,
 * animation and states have to change together. The beast swaps its path limits too, which live in
 * the creature slot. A dead swimmer has a handler of its own, which turns it into the land body if
 * the water goes.
 */
#include <cstdio>

#include "frontend/level_sequence.h"
#include "platform/game_system.h"
#include "world/control.h"
#include "world/creatures/creature_frame.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/spheres.h"

namespace {

// The two forms of a kind are separate objects, 10 with 11 and 16 with 17. A creature changes form
// by taking the other object number, and its item stays the same one.
constexpr int16_t kAmphibiousLandObject = 10;
constexpr int16_t kAmphibiousWaterObject = 11;
constexpr int16_t kSmallLandObject = 16;
constexpr int16_t kSmallWaterObject = 17;
// What is left of a body that has played out.
constexpr int16_t kSpentHitPoints = -16384;
// The level whose small amphibian bodies stay on the active list.
constexpr int32_t kBodiesStayLevel = 8;

// Angles are 16-bit with 65536 to the full circle, so 16384 is a quarter turn. Exactly 90 degrees
// to either side counts as outside.
bool Inside90(int16_t angle) {
  return angle > -16384 && angle < 16384;
}

// Gives kNoHeight where there is no water, so the result has to be tested before it is used as a
// height. Heights grow downward: a smaller y is higher up.
int16_t WaterSurfaceAt(const Item* item) {
  return GetWaterSurface(item->pos.x, item->pos.y, item->pos.z, item->room_number);
}

// The item takes the other form's object and its animation `offset`. A level with one form
// and not the other stops the game naming the kind, rather than run on an empty row.
void ChangeForm(Item* item, int16_t object, int offset, const char* name) {
  if (!(ObjectTypeTable[object].flags & kObjectLoaded)) {
    static char message[kMessageBufferSize];
    std::snprintf(message, sizeof message, "%s: other form missing", name);
    FatalExit(message);
  }
  // The object number goes in first, because the offset counts among the new object's animations
  // and not the old one's.
  item->object_number = object;
  SetCreatureAnim(item, offset, name);
}

// Into the other form's first animation, in that animation's state.
void ChangeFormAlive(Item* item, int16_t object, const char* name) {
  ChangeForm(item, object, 0, name);
  // The two forms number their states differently: 2 is a run for the land beast and a bite for
  // the swimmer. Current and goal state both come from the new animation, or an old goal would be
  // read as some other state of the new form.
  item->current_anim_state = item->goal_anim_state = Anims[item->anim_number].state;
}

void SetPathValues(Item* item, int16_t step, int16_t fly) {
  // A body without a slot has no path to set, and the call then does nothing. The drop limit is
  // the step negated, so 256 gives -256 and 20480 gives -20480.
  if (CreatureSlot* creature = CreatureSlotOf(item)) {
    creature->path.step = step;
    creature->path.drop = static_cast<int16_t>(-step);
    creature->path.fly = fly;
  }
}

// A body in the water needs no slot to float or sink: one put off waiting for a slot goes on
// without, rather than take a slot back from a living creature.
void ResumeDeadBody(int16_t item_number) {
  // Has to run before CreatureControl sees the item. A living creature that is still waiting keeps
  // its status and goes on waiting.
  Item& item = Items[item_number];
  if (item.hit_points <= 0 && ItemStatusField(item) == kItemInvisible) {
    SetItemStatusField(item, kItemActive);
  }
}

// --- The amphibious beast ---------------------------------------------------------------

constexpr int16_t kLandStand = 1;
constexpr int16_t kLandRun = 2;
constexpr int16_t kLandWalk = 3;
constexpr int16_t kLandTurn = 4;
constexpr int16_t kLandBite = 5;
constexpr int16_t kLandDeath = 7;
// Played by a beast that dies on land, and also by a swimmer's body when its pool has run dry.
constexpr int kLandDeathAnim = 11;
constexpr int16_t kSwim = 1;
constexpr int16_t kSwimBite = 2;
constexpr int16_t kSwimDeath = 3;
constexpr int kSwimDeathAnim = 4;
constexpr uint32_t kLandTouch = 0x3fc;  // meshes 2-9
// Shared by the bites of both forms, so it has to suit the meshes of both objects.
constexpr JointOffset kAmphibiousBitePoint{5, -21, 467, 9};
// Distances in the AI info are squared, so the ranges are kept squared as well and no root is
// needed.
constexpr int32_t kLandBiteRange = 189225;  // 435 squared
constexpr int32_t kLandFar = 9437184;       // 3072 squared
constexpr uint16_t kLandTurnRate = 1092;
constexpr int32_t kSwimDepth = 256;  // it keeps this far under the surface
// Vertical travel a frame, shared by the beast's floating body and the living small amphibian.
constexpr int32_t kFloatRate = 32;
constexpr int16_t kWalkerStep = 256;
constexpr int16_t kSwimmerStep = 20480;
constexpr int16_t kSwimmerFly = 16;

// Standing is the hub: the bite and the turn are chosen only there, so walk and run go back to it
// once they touch a player ahead. A bored beast that already stands matches no branch and keeps
// the goal it has.
void AmphibiousLandStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const uint8_t mood = creature->mood;
  const bool touch = TouchesPlayer(item, kLandTouch);
  switch (item->current_anim_state) {
    case kLandStand:
      if (info.bite && info.distance < kLandBiteRange) {
        item->goal_anim_state = kLandBite;
      } else if (mood == kMoodEscape) {
        item->goal_anim_state = kLandRun;
      } else if (mood == kMoodAttack) {
        // Far off and behind it, it swings round first.
        item->goal_anim_state =
            !Inside90(info.angle) && info.distance > kLandFar ? kLandTurn : kLandRun;
      } else if (mood == kMoodStalk) {
        item->goal_anim_state = kLandWalk;
      }
      break;
    case kLandWalk:
      if (info.ahead && touch) {
        item->goal_anim_state = kLandStand;
      } else if (mood == kMoodAttack || mood == kMoodEscape) {
        item->goal_anim_state = kLandRun;
      } else if (mood == kMoodBored) {
        item->goal_anim_state = kLandStand;
      }
      break;
    case kLandTurn:
      // A turn on the spot at its own rate, not toward the walk-to point.
      item->pos.y_rot = static_cast<uint16_t>(item->pos.y_rot - frame->angle + kLandTurnRate);
      // The line above takes the steering turn out of the facing, and clearing the angle keeps the
      // move from using it. At 1092, about 6 degrees a frame, a still player straight behind comes
      // inside 90 degrees after 16 frames.
      frame->angle = 0;
      if (Inside90(info.angle)) item->goal_anim_state = kLandWalk;
      break;
    case kLandRun:
      if (info.ahead && touch) {
        item->goal_anim_state = kLandStand;
      } else if (mood == kMoodStalk) {
        item->goal_anim_state = kLandWalk;
      } else if (mood == kMoodBored) {
        item->goal_anim_state = kLandStand;
      } else if (mood == kMoodAttack && info.distance > kLandFar && !Inside90(info.angle)) {
        // A running beast can't go straight into the turn. It stops here, standing picks the turn,
        // the turn ends in a walk, and the walk becomes a run again.
        item->goal_anim_state = kLandStand;
      }
      break;
    case kLandBite:
      // No contact is tested here, unlike the bite in the water: once the latch is granted, the
      // bite counts.
      if (TakeAttackLatch(item, kLandStand)) BitePlayer(item, &kAmphibiousBitePoint, 100);
      break;
    default:
      break;
  }
}

// Into a water room, alive or dead, it takes to the water; a body without a slot only plays
// its animation out.
int AmphibiousLandMove(int16_t item_number, int16_t angle, int16_t tilt) {
  Item* item = &Items[item_number];
  // The swap comes before the move, so this same frame already moves with the swimmer's step, drop
  // and fly values.
  if (Rooms[item->room_number].flags & kRoomUnderWater) {
    ChangeFormAlive(item, kAmphibiousWaterObject, kAmphibiousBeastLand.name);
    SetPathValues(item, kSwimmerStep, kSwimmerFly);
  }
  if (CreatureSlotOf(item) != nullptr) return MoveCreature(item_number, angle, tilt);
  AnimateItem(item);
  return 1;
}

void AmphibiousWaterStates(Item* item, CreatureSlot*, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  // Contact with any mesh counts in the water, where the land form looks only at meshes 2 to 9.
  const bool touch = item->touch_bits != 0;
  switch (item->current_anim_state) {
    case kSwim:
      if (info.bite && touch) item->goal_anim_state = kSwimBite;
      break;
    case kSwimBite:
      // A bite that repeats without leaving its state starts each pass with no required state left
      // over from the pass before.
      if (item->frame_number == Anims[item->anim_number].first_frame) {
        item->required_anim_state = 0;
      }
      if (info.bite && touch) {
        if (TakeAttackLatch(item, kSwim)) BitePlayer(item, &kAmphibiousBitePoint, 100);
      } else {
        item->goal_anim_state = kSwim;
      }
      break;
    default:
      break;
  }
  // Done after the states, so a form change here overwrites the goal chosen just above, which
  // belonged to the water form.
  const int16_t surface = WaterSurfaceAt(item);
  if (surface == kNoHeight) {
    // The pool has drained: it walks on.
    ChangeFormAlive(item, kAmphibiousLandObject, kAmphibiousBeastWater.name);
    item->pos.x_rot = 0;
    item->pos.y = item->floor;
    SetPathValues(item, kWalkerStep, 0);
  } else if (item->pos.y < surface + kSwimDepth) {
    // With the surface at -1024 the limit is -768: a swimmer at -900 is pushed down to -768, and
    // one at -500 is left where it is.
    item->pos.y = surface + kSwimDepth;
  }
}

// The body floats up and rests at the surface, where it lets its slot go; on dry ground it
// lies as the land form's body.
void AmphibiousWaterDead(Item* item) {
  const int16_t item_number = static_cast<int16_t>(item - Items);
  // Runs once for a body, since the state set here keeps the death animation from starting again
  // on the next frame.
  if (item->current_anim_state != kSwimDeath) {
    SetCreatureAnim(item, kSwimDeathAnim, kAmphibiousBeastWater.name);
    item->current_anim_state = kSwimDeath;
    item->hit_points = kSpentHitPoints;
  }
  const int16_t surface = WaterSurfaceAt(item);
  if (surface == kNoHeight) {
    ChangeForm(item, kAmphibiousLandObject, kLandDeathAnim, kAmphibiousBeastWater.name);
    item->current_anim_state = item->goal_anim_state = kLandDeath;
    // FindSector gets a copy of the room number, as it can write through the pointer. The item's
    // own room is left to FollowFloor below.
    int16_t room = item->room_number;
    const Sector* sector = FindSector(item->pos.x, item->pos.y, item->pos.z, &room);
    item->pos.y = GetHeight(sector, item->pos.x, item->pos.y, item->pos.z);
    item->pos.x_rot = 0;
  } else if (item->pos.y > surface + kFloatRate) {
    // Up is toward smaller y. A body 100 below the surface goes to 68, 36 and 4 below, and then
    // this branch stops because no more than 32 is left.
    item->pos.y -= kFloatRate;
  } else if (item->pos.y < surface) {
    item->pos.y = surface;
    DisableCreatureAI(item_number);
  }
  // Comes after any change of form, so the land body's death starts to play in this same frame.
  AnimateItem(item);
  FollowFloor(item_number);
}

// A living swimmer moves as a flier; a body has already moved.
int WaterFormMove(int16_t item_number, int16_t angle, int16_t tilt) {
  if (Items[item_number].hit_points <= 0) return 1;
  return MoveCreature(item_number, angle, tilt);
}

// --- The small amphibian ----------------------------------------------------------------

constexpr int16_t kSmallStand = 1;
constexpr int16_t kSmallLunge = 2;
constexpr int16_t kSmallWalk = 3;
constexpr int16_t kSmallBite = 4;
constexpr int16_t kSmallDeath = 5;
constexpr int16_t kSmallIdle = 6;
constexpr int kSmallDeathAnim = 8;
constexpr int16_t kSmallSwimRest = 0;
constexpr int16_t kSmallSwim = 1;
constexpr int16_t kSmallSwimBite = 2;
constexpr int16_t kSmallSwimDeath = 3;
constexpr int kSmallSwimDeathAnim = 2;
constexpr uint32_t kSmallTouch = 0x0300018f;  // meshes 0-3, 7, 8, 24, 25
constexpr JointOffset kSmallBitePoint{0, -11, 108, 3};
constexpr int32_t kSmallBiteRange = 116281;    // 341 squared
constexpr int32_t kSmallLungeRange = 2359296;  // 1536 squared

void SmallLandStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const bool touch = TouchesPlayer(item, kSmallTouch);
  switch (item->current_anim_state) {
    case kSmallStand:
      // The walk leaves a required state here because it reaches idling only by way of standing.
      // It outranks even a bite.
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else if (info.bite && info.distance < kSmallBiteRange) {
        item->goal_anim_state = kSmallBite;
      } else {
        item->goal_anim_state = kSmallWalk;
      }
      break;
    case kSmallWalk:
      if (info.ahead && touch) {
        item->goal_anim_state = kSmallStand;
      } else if (info.bite && info.distance < kSmallLungeRange) {
        item->goal_anim_state = kSmallLunge;
      } else if (info.ahead && NextControlRandom() < 256) {
        // NextControlRandom gives 0 to 32767, so 256 is 1 chance in 128 a frame, or about once in
        // four seconds of walking with the player ahead.
        item->required_anim_state = kSmallIdle;
        item->goal_anim_state = kSmallStand;
      }
      break;
    case kSmallBite:
      // The latch is asked for last, so that a frame without contact doesn't take it and waste the
      // attack.
      if (info.ahead && touch && TakeAttackLatch(item, kSmallStand)) {
        BitePlayer(item, &kSmallBitePoint, 20);
      }
      break;
    case kSmallLunge:
      if (info.ahead && touch && TakeAttackLatch(item, kSmallWalk)) {
        BitePlayer(item, &kSmallBitePoint, 20);
      }
      break;
    case kSmallIdle:
      if (creature->mood != kMoodBored || NextControlRandom() < 256) {
        item->goal_anim_state = kSmallStand;
      }
      break;
    default:
      break;
  }
  // Any water at its position makes it a swimmer at the surface, where the beast waits until it is
  // in an underwater room. No path values change for this kind.
  const int16_t surface = WaterSurfaceAt(item);
  if (surface != kNoHeight) {
    ChangeFormAlive(item, kSmallWaterObject, kSmallAmphibianLand.name);
    item->pos.y = surface;
  }
}

void SmallWaterStates(Item* item, CreatureSlot*, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const bool touch = TouchesPlayer(item, kSmallTouch);
  switch (item->current_anim_state) {
    case kSmallSwim:
      if (info.ahead && touch) item->goal_anim_state = kSmallSwimBite;
      break;
    case kSmallSwimBite:
      if (info.ahead && touch && TakeAttackLatch(item, kSmallSwim)) {
        BitePlayer(item, &kSmallBitePoint, 20);
      }
      // Set after the latch, so resting is the goal whether or not the bite landed.
      item->goal_anim_state = kSmallSwimRest;
      break;
    default:
      break;
  }
  if (WaterSurfaceAt(item) == kNoHeight) {
    ChangeFormAlive(item, kSmallLandObject, kSmallAmphibianWater.name);
  }
}

// It walks the bottom and rises toward the surface, at most 32 a frame.
int SmallWaterMove(int16_t item_number, int16_t angle, int16_t tilt) {
  Item* item = &Items[item_number];
  if (item->hit_points <= 0) return 1;
  const int32_t old_y = item->pos.y;
  // Put on the floor so that the move treats it as a walker, whatever its depth. The old height is
  // kept for the rise below.
  item->pos.y = item->floor;
  if (!MoveCreature(item_number, angle, tilt)) return 0;
  const int16_t surface = WaterSurfaceAt(item);
  if (surface != kNoHeight) {
    // At -200 under a surface of -1000 the gap is -800, cut to -32, so the frame ends at -232. The
    // same limit holds on the way down, and the height the move gave is dropped.
    int32_t dy = surface - old_y;
    if (dy > kFloatRate) dy = kFloatRate;
    if (dy < -kFloatRate) dy = -kFloatRate;
    item->pos.y = old_y + dy;
  }
  return 1;
}

void SmallWaterDead(Item* item) {
  const int16_t item_number = static_cast<int16_t>(item - Items);
  if (item->current_anim_state != kSmallSwimDeath) {
    SetCreatureAnim(item, kSmallSwimDeathAnim, kSmallAmphibianWater.name);
    item->current_anim_state = kSmallSwimDeath;
  }
  AnimateItem(item);
  // The death has played out: the body stops being solid and its hit points mark it as spent.
  if (ItemStatusField(*item) == kItemDeactivated) {
    item->status &= static_cast<uint16_t>(~kStatusCollidable);
    item->hit_points = kSpentHitPoints;
    if (CurrentLevel == kBodiesStayLevel) {
      // Active again, the body goes on being controlled and can still become the land body if its
      // water drains later.
      SetItemStatusField(*item, kItemActive);
    } else {
      DisableCreatureAI(item_number);
      DeactivateItem(item_number);
    }
  }
  if (WaterSurfaceAt(item) == kNoHeight) {
    ChangeForm(item, kSmallLandObject, kSmallDeathAnim, kSmallAmphibianWater.name);
    // These are the death state and animation of the land kind, so the body carries on as a land
    // form already in its death.
    item->current_anim_state = item->goal_anim_state = kSmallDeath;
    item->pos.y = item->floor;
  }
}

}  // namespace

// Needs no dead handler: a death state and animation are enough, and the move copes with a body
// that ends up in water. A turn of 546 is about 3 degrees a frame.
const CreatureKind kAmphibiousBeastLand{.name = "Amphibious beast",
                                        .violent = 1,
                                        .fixed_turn = 546,
                                        .death_state = kLandDeath,
                                        .death_anim = kLandDeathAnim,
                                        .states = AmphibiousLandStates,
                                        .move = AmphibiousLandMove};

void AmphibiousBeastLandControl(int16_t item_number) {
  CreatureControl(item_number, kAmphibiousBeastLand);
}

// Has a dead handler in place of a death state and animation, since the body goes on floating, and
// may change form, after the death has begun.
const CreatureKind kAmphibiousBeastWater{.name = "Amphibious beast",
                                         .violent = 1,
                                         .fixed_turn = 546,
                                         .dead = AmphibiousWaterDead,
                                         .states = AmphibiousWaterStates,
                                         .move = WaterFormMove};

void AmphibiousBeastWaterControl(int16_t item_number) {
  ResumeDeadBody(item_number);
  CreatureControl(item_number, kAmphibiousBeastWater);
}

const CreatureKind kSmallAmphibianLand{.name = "Small amphibian",
                                       .fixed_turn = 1092,
                                       .death_state = kSmallDeath,
                                       .death_anim = kSmallDeathAnim,
                                       .states = SmallLandStates};

void SmallAmphibianLandControl(int16_t item_number) {
  CreatureControl(item_number, kSmallAmphibianLand);
}

const CreatureKind kSmallAmphibianWater{.name = "Small amphibian",
                                        .violent = 1,
                                        .fixed_turn = 546,
                                        .dead = SmallWaterDead,
                                        .states = SmallWaterStates,
                                        .move = SmallWaterMove};

void SmallAmphibianWaterControl(int16_t item_number) {
  ResumeDeadBody(item_number);
  CreatureControl(item_number, kSmallAmphibianWater);
}

// Gives the partner of an amphibian's object number and hands any other number back unchanged, so
// it can be called for any object. Applied twice it returns to the start: 16 to 17 to 16.
int16_t OtherAmphibianForm(int16_t object_number) {
  switch (object_number) {
    case kAmphibiousLandObject:
      return kAmphibiousWaterObject;
    case kAmphibiousWaterObject:
      return kAmphibiousLandObject;
    case kSmallLandObject:
      return kSmallWaterObject;
    case kSmallWaterObject:
      return kSmallLandObject;
    default:
      return object_number;
  }
}
