#include "platform/game_system.h"
#include "world/creatures/creature_frame.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/items.h"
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

}  // namespace

const CreatureKind kGunman{.name = "Gunman",
                           .tilts = kTiltBody,
                           .death_state = kGunmanDeath,
                           .death_anim = 15,
                           .states = GunmanStates};

void GunmanControl(int16_t item_number) {
  CreatureControl(item_number, kGunman);
}
