#include "platform/game_system.h"
#include "world/camera.h"
#include "world/creatures/creature_frame.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/creatures/creature_slots.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/line_of_sight.h"
#include "world/sound_effects.h"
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

// The moves the single and the evasive gunman share; each fires in its own way.
void GunmanMoves(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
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
    default:
      break;
  }
}

void GunmanStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  GunmanMoves(item, creature, frame);
  if (item->current_anim_state != kGunmanShoot || !TakeAttackLatch(item, kGunmanAim)) return;
  if (ShootAtPlayer(item, frame->info.distance, &kGunmanGun, frame->head)) DamagePlayer(50);
  if (creature->mood == kMoodEscape) item->required_anim_state = kGunmanStand;
}

// --- The evasive gunman -----------------------------------------------------------------

constexpr JointOffset kEvasiveGuns[2] = {{60, 200, 0, 11}, {-57, 200, 0, 14}};
// Hurt this far, an evasive gunman that is not meant to die here stops losing hit points
// and flees.
constexpr int16_t kEvasiveLastStand = 40;
// Frames out of the camera's sight before a fleeing evasive gunman is gone.
constexpr uint16_t kEvasiveUnseenFrames = 10;
// Where the camera looks for him: well above his feet.
constexpr int32_t kEvasiveSightHeight = 1024;
// A player zone no box has and no creature off the boxes has either.
constexpr int16_t kNoZone = -2;

void EvasiveGunmanStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  GunmanMoves(item, creature, frame);
  if (item->current_anim_state != kGunmanShoot || !TakeAttackLatch(item, kGunmanAim)) return;
  for (const JointOffset& gun : kEvasiveGuns) {
    if (ShootAtPlayer(item, frame->info.distance, &gun, frame->head)) DamagePlayer(25);
  }
  if (creature->mood == kMoodEscape && NextControlRandom() > 8192)
    item->required_anim_state = kGunmanStand;
}

// Once he is fleeing, he sees the player nowhere he can reach and feels hit, so he runs.
void EvasiveGunmanSees(Item* item, CreatureAiInfo* info) {
  if (CreatureSlotOf(item)->flags == 0) return;
  info->player_zone = kNoZone;
  item->status |= kStatusHit;
}

// Gone for good: out of the register and out of the level, its slot given back.
void RemoveEvasiveGunman(int16_t item_number) {
  KillItem(item_number);
  if (EvasiveGunmanItem == item_number) EvasiveGunmanItem = -1;
}

// Fled for good (out of sight or into water): spent like a body that has played out.
void EvasiveGunmanEscapes(int16_t item_number) {
  Items[item_number].hit_points = -16384;
  RemoveEvasiveGunman(item_number);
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
void AlternatingGunmanDies(int16_t item_number) {
  SpawnItemAt(item_number, 86);
}

void HeavyGunmanDies(int16_t item_number) {
  SpawnItemAt(item_number, 85);
}

void EvasiveGunmanDies(int16_t item_number) {
  for (const int16_t object : {86, 144, 129}) SpawnItemAt(item_number, object);
}

void PairedBodyGunmanDies(int16_t item_number) {
  SpawnItemAt(item_number, 87);
}

// --- The paired-body gunman -------------------------------------------------------------

constexpr int16_t kPairedHalt = 0;
constexpr int16_t kPairedFireHalted = 1;
constexpr int16_t kPairedGlide = 2;
constexpr int16_t kPairedPush = 3;
constexpr int16_t kPairedFireGliding = 4;
constexpr int16_t kPairedDeath = 5;
constexpr JointOffset kPairedGuns[2] = {{0, 150, 34, 7}, {0, 150, 37, 4}};
// The music that goes with him once he is hurt.
constexpr int16_t kPairedHurtMusic = 56;
constexpr int16_t kPairedHurtBelow = 120;
// Within this band of squared distances (2560 to 4096) he halts to fire.
constexpr int32_t kPairedHaltNear = 6553600;
constexpr int32_t kPairedHaltFar = 16777216;
// Closer than this (1024 squared) he glides off again after firing.
constexpr int32_t kPairedTooClose = 1048576;

void PairedBodyGunmanBegins(Item* item) {
  if (item->hit_points < kPairedHurtBelow && CurrentMusic != kPairedHurtMusic)
    PlayMusicTrack(kPairedHurtMusic);
}

void PairedBodyGunmanStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const int16_t state = item->current_anim_state;
  switch (state) {
    case kPairedHalt:
      creature->flags = 0;
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else {
        item->goal_anim_state = CanShootPlayer(item, &info) ? kPairedFireHalted : kPairedGlide;
      }
      break;
    case kPairedGlide:
      creature->flags = 0;
      if (NextControlRandom() < 512) {
        item->goal_anim_state = kPairedPush;
      } else if (CanShootPlayer(item, &info)) {
        const bool halt = info.distance > kPairedHaltNear && info.distance < kPairedHaltFar &&
                          creature->mood != kMoodEscape;
        item->goal_anim_state = halt ? kPairedHalt : kPairedFireGliding;
      }
      break;
    case kPairedPush:
      if (NextControlRandom() < 1024) item->goal_anim_state = kPairedGlide;
      break;
    case kPairedFireHalted:
    case kPairedFireGliding:
      if (creature->flags == 0 && CanShootPlayer(item, &info)) {
        const int32_t damage = state == kPairedFireHalted ? 50 : 40;
        for (const JointOffset& gun : kPairedGuns) {
          if (ShootAtPlayer(item, info.distance, &gun, frame->head)) DamagePlayer(damage);
        }
        creature->flags = 1;
      }
      if (creature->mood == kMoodEscape || info.distance < kPairedTooClose)
        item->required_anim_state = kPairedGlide;
      break;
    default:
      break;
  }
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

const CreatureKind kEvasiveGunman{.name = "Evasive gunman",
                                  .tilts = kTiltBody,
                                  .death_state = kGunmanDeath,
                                  .death_anim = 12,
                                  .dies = EvasiveGunmanDies,
                                  .sees = EvasiveGunmanSees,
                                  .states = EvasiveGunmanStates};

// Only one evasive gunman is about at a time. One brought in by a one-shot trigger replaces
// the one about; any other stands down. One not meant to die here flees once hurt and
// vanishes when the camera has lost him for a while, or in water.
void EvasiveGunmanControl(int16_t item_number) {
  Item& item = Items[item_number];
  // Removed earlier this frame by the other one.
  if (item.flags & kItemKilled) return;
  // The one that stands down or is replaced keeps his hit points: he was not beaten.
  if (EvasiveGunmanItem == -1) {
    EvasiveGunmanItem = item_number;
  } else if (EvasiveGunmanItem != item_number) {
    if (!(item.flags & kItemOneShot)) {
      RemoveEvasiveGunman(item_number);
      return;
    }
    RemoveEvasiveGunman(EvasiveGunmanItem);
    EvasiveGunmanItem = item_number;
  }
  if (item.hit_points <= kEvasiveLastStand && !(item.flags & kItemOneShot)) {
    item.hit_points = kEvasiveLastStand;
    if (CreatureSlot* slot = CreatureSlotOf(&item)) ++slot->flags;
  }
  CreatureControl(item_number, kEvasiveGunman);
  CreatureSlot* slot = CreatureSlotOf(&item);
  if (slot != nullptr && slot->flags != 0) {
    const GameVector eye = Camera.pos;
    GameVector him{item.pos.x, item.pos.y - kEvasiveSightHeight, item.pos.z, item.room_number};
    if (LineOfSight(&eye, &him)) {
      slot->flags = 1;
    } else if (slot->flags > kEvasiveUnseenFrames) {
      EvasiveGunmanEscapes(item_number);
      return;
    }
  }
  // Water anywhere in his column, even under a dry room, takes him.
  if (GetWaterSurface(item.pos.x, item.pos.y, item.pos.z, item.room_number) != kNoHeight) {
    EvasiveGunmanEscapes(item_number);
  }
}

const CreatureKind kPairedBodyGunman{.name = "Paired-body gunman",
                                     .fixed_turn = 728,
                                     .death_state = kPairedDeath,
                                     .death_anim = 13,
                                     .dies = PairedBodyGunmanDies,
                                     .begins = PairedBodyGunmanBegins,
                                     .states = PairedBodyGunmanStates};

void InitPairedBodyGunman(int16_t item_number) {
  InitCreature(item_number);
  Items[item_number].current_anim_state = kPairedGlide;
}

void PairedBodyGunmanControl(int16_t item_number) {
  CreatureControl(item_number, kPairedBodyGunman);
}
