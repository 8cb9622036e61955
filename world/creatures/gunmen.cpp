#include "platform/game_system.h"
#include "world/creatures/creature_frame.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/spheres.h"

namespace {

// --- The single gunman ------------------------------------------------------------------

constexpr int16_t kGunmanStand = 1;
constexpr int16_t kGunmanWalk = 2;
constexpr int16_t kGunmanRun = 3;
constexpr int16_t kGunmanAim = 4;
constexpr int16_t kGunmanDeath = 5;
constexpr int16_t kGunmanWait = 6;
constexpr int16_t kGunmanShoot = 7;
constexpr JointOffset kGunmanGun{-60, 170, 0, 14};
// Beyond this (3072 squared) the gunman runs rather than walks.
constexpr int32_t kGunmanWalkRange = 9437184;

void GunmanStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const uint8_t mood = creature->mood;
  switch (item->current_anim_state) {
    case kGunmanStand:
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else if (mood == kMoodBored) {
        item->goal_anim_state = NextControlRandom() < 96 ? kGunmanWait : kGunmanWalk;
      } else if (mood == kMoodEscape) {
        item->goal_anim_state = kGunmanRun;
      } else {
        item->goal_anim_state = kGunmanWalk;
      }
      break;
    case kGunmanWait:
      if (mood != kMoodBored) {
        item->goal_anim_state = kGunmanStand;
      } else if (NextControlRandom() < 96) {
        item->required_anim_state = kGunmanWalk;
        item->goal_anim_state = kGunmanStand;
      }
      break;
    case kGunmanWalk:
      creature->maximum_turn = 546;
      if (mood == kMoodBored && NextControlRandom() < 96) {
        item->required_anim_state = kGunmanWait;
        item->goal_anim_state = kGunmanStand;
      } else if (mood == kMoodEscape) {
        item->required_anim_state = kGunmanRun;
        item->goal_anim_state = kGunmanStand;
      } else if (CanShootPlayer(item, &info)) {
        item->required_anim_state = kGunmanAim;
        item->goal_anim_state = kGunmanStand;
      } else if (!info.ahead || info.distance > kGunmanWalkRange) {
        item->required_anim_state = kGunmanRun;
        item->goal_anim_state = kGunmanStand;
      }
      break;
    case kGunmanRun:
      frame->tilt = static_cast<int16_t>(frame->angle / 2);
      creature->maximum_turn = 1092;
      if (mood == kMoodBored && NextControlRandom() < 96) {
        item->required_anim_state = kGunmanWait;
        item->goal_anim_state = kGunmanStand;
      } else if (CanShootPlayer(item, &info)) {
        item->required_anim_state = kGunmanAim;
        item->goal_anim_state = kGunmanStand;
      } else if (info.ahead && info.distance < kGunmanWalkRange) {
        item->required_anim_state = kGunmanWalk;
        item->goal_anim_state = kGunmanStand;
      }
      break;
    case kGunmanAim:
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else {
        item->goal_anim_state = CanShootPlayer(item, &info) ? kGunmanShoot : kGunmanStand;
      }
      break;
    case kGunmanShoot:
      if (item->required_anim_state == 0) {
        if (ShootAtPlayer(item, info.distance, &kGunmanGun, frame->head)) DamagePlayer(50);
        item->required_anim_state = mood == kMoodEscape ? kGunmanStand : kGunmanAim;
      }
      break;
    default:
      break;
  }
}

// --- The alternating and the heavy gunman -----------------------------------------------

constexpr int16_t kPairFire = 6;
constexpr JointOffset kAlternatingFirstGun{1, 200, 41, 5};
constexpr JointOffset kAlternatingSecondGun{-2, 200, 40, 8};
constexpr JointOffset kHeavyGun{-20, 440, 20, 9};
// The frame of the firing state on which the alternating gunman's second gun fires.
constexpr uint16_t kSecondGunFrame = 6;

// Both walk up to the player, aim and fire; the heavy one walks from farther away.
void PairStates(Item* item, CreatureSlot* creature, CreatureFrame* frame, int32_t walk_range) {
  const CreatureAiInfo& info = frame->info;
  const uint8_t mood = creature->mood;
  switch (item->current_anim_state) {
    case kGunmanStand:
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else if (CanShootPlayer(item, &info)) {
        item->goal_anim_state = kGunmanAim;
      } else if (mood == kMoodBored) {
        item->goal_anim_state = kGunmanWalk;
      } else {
        item->goal_anim_state = kGunmanRun;
      }
      break;
    case kGunmanWalk:
      creature->maximum_turn = 546;
      if (mood == kMoodEscape || !info.ahead) {
        item->required_anim_state = kGunmanRun;
        item->goal_anim_state = kGunmanStand;
      } else if (CanShootPlayer(item, &info)) {
        item->required_anim_state = kGunmanAim;
        item->goal_anim_state = kGunmanStand;
      } else if (info.distance > walk_range) {
        item->required_anim_state = kGunmanRun;
        item->goal_anim_state = kGunmanStand;
      }
      break;
    case kGunmanRun:
      frame->tilt = static_cast<int16_t>(frame->angle / 2);
      creature->maximum_turn = 1092;
      if (mood == kMoodEscape && !info.ahead) {
        // runs on
      } else if (CanShootPlayer(item, &info)) {
        item->required_anim_state = kGunmanAim;
        item->goal_anim_state = kGunmanStand;
      } else if (info.ahead && info.distance < walk_range) {
        item->required_anim_state = kGunmanWalk;
        item->goal_anim_state = kGunmanStand;
      }
      break;
    case kGunmanAim:
      creature->flags = 0;
      if (item->required_anim_state != 0) {
        item->goal_anim_state = kGunmanStand;
      } else {
        item->goal_anim_state = CanShootPlayer(item, &info) ? kPairFire : kGunmanStand;
      }
      break;
    default:
      break;
  }
}

void AlternatingGunmanStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  PairStates(item, creature, frame, kGunmanWalkRange);
  if (item->current_anim_state != kPairFire) return;
  if (creature->flags == 0) {
    if (ShootAtPlayer(item, frame->info.distance, &kAlternatingFirstGun, frame->head))
      DamagePlayer(70);
  } else if (creature->flags == kSecondGunFrame) {
    if (CanShootPlayer(item, &frame->info)) {
      if (ShootAtPlayer(item, frame->info.distance, &kAlternatingSecondGun, frame->head))
        DamagePlayer(70);
    } else {
      // Out of sight the second gun still flashes.
      const int16_t fx = SpawnAtCreatureJoint(item, &kAlternatingSecondGun, CreateGunFlash);
      if (fx != -1)
        Effects[fx].pos.y_rot = static_cast<uint16_t>(Effects[fx].pos.y_rot + frame->head);
    }
  }
  ++creature->flags;
  if (creature->mood == kMoodEscape) item->required_anim_state = kGunmanRun;
}

void HeavyGunmanStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  constexpr int32_t kHeavyWalkRange = 16777216;  // 4096 squared
  PairStates(item, creature, frame, kHeavyWalkRange);
  if (item->current_anim_state != kPairFire) return;
  if (creature->flags == 0) {
    if (ShootAtPlayer(item, frame->info.distance / 2, &kHeavyGun, frame->head)) DamagePlayer(150);
    creature->flags = 1;
  }
  if (creature->mood == kMoodEscape) item->required_anim_state = kGunmanRun;
}

// What a gunman carried lies where he fell, when the level has that kind of item.
void Drop(int16_t item_number, int16_t object) {
  if (ObjectTypeTable[object].flags & kObjectLoaded) SpawnItemAt(item_number, object);
}

void AlternatingGunmanDies(int16_t item_number) {
  Drop(item_number, 86);
}

void HeavyGunmanDies(int16_t item_number) {
  Drop(item_number, 85);
}

}  // namespace

const CreatureKind kAlternatingGunman{.name = "Alternating gunman",
                                      .tilts = kTiltBody,
                                      .death_state = kGunmanDeath,
                                      .death_anim = 7,
                                      .dies = AlternatingGunmanDies,
                                      .states = AlternatingGunmanStates};

void AlternatingGunmanControl(int16_t item_number) {
  CreatureControl(item_number, kAlternatingGunman);
}

const CreatureKind kHeavyGunman{.name = "Heavy gunman",
                                .violent = 1,
                                .tilts = kTiltBody,
                                .death_state = kGunmanDeath,
                                .death_anim = 14,
                                .dies = HeavyGunmanDies,
                                .states = HeavyGunmanStates};

void InitHeavyGunman(int16_t item_number) {
  InitCreature(item_number);
  Items[item_number].current_anim_state = kGunmanRun;
}

void HeavyGunmanControl(int16_t item_number) {
  CreatureControl(item_number, kHeavyGunman);
}

const CreatureKind kGunman{.name = "Gunman",
                           .tilts = kTiltBody,
                           .death_state = kGunmanDeath,
                           .death_anim = 15,
                           .states = GunmanStates};

void GunmanControl(int16_t item_number) {
  CreatureControl(item_number, kGunman);
}
