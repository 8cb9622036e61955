/*
 * Runs a creature that mauls and swipes up close, shoots from either hand at range and, in one
 * kind, takes to the air. Each control call reads where the player is, decides which hand may fire
 * and whether to fly, updates the mood and turns the body, then lets the state routine pick the
 * next animation state. The slot's flags word carries the loaded shot, the wish to fly and the
 * choice of head or neck from one call to the next. Path limits go back to walking at the start of
 * each call and are widened again only in the flying state.
 */
#include "platform/game_system.h"
#include "world/creatures/creature_frame.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/sound_effects.h"
#include "world/spheres.h"

namespace {

constexpr int16_t kShooterStand = 1;
constexpr int16_t kShooterWalk = 2;
constexpr int16_t kShooterRun = 3;
constexpr int16_t kShooterSwipe = 4;
constexpr int16_t kShooterWait = 6;
constexpr int16_t kShooterRunSwipe = 7;
constexpr int16_t kShooterMaul = 8;
constexpr int16_t kShooterAimRight = 9;
constexpr int16_t kShooterAimLeft = 10;
constexpr int16_t kShooterShoot = 11;
constexpr int16_t kShooterRecover = 12;
constexpr int16_t kShooterFly = 13;

// The slot's flags word.
constexpr uint16_t kBoltReady = 1 << 0;
constexpr uint16_t kFireballReady = 1 << 1;
// Standing leaves this bit alone. It is cleared only in the flying state, so the wish to fly lasts
// from the call that sets it until the creature is in the air and may come down.
constexpr uint16_t kWantsToFly = 1 << 2;
constexpr uint16_t kAimWithHead = 1 << 3;

// Only kind 20 can fly and only kind 22 is barred from shooting. Another kind run by this control
// shoots but stays on the ground.
constexpr int16_t kWingedShooter = 20;
constexpr int16_t kWinglessBrawler = 22;

// Meshes 3-6, 9 and 10, which makes 0x678. Contact with other meshes does not count as a hit.
constexpr uint32_t kShooterTouch = (1u << 3) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 9) |
                                   (1u << 10);
constexpr JointOffset kShooterBitePoint{-27, 98, 0, 10};
constexpr JointOffset kShooterRightHand{-35, 269, 0, 9};
constexpr JointOffset kShooterLeftHand{51, 213, 0, 14};
// Wings: the wingless kinds are drawn without them.
constexpr uint32_t kShooterWings = 0x001f8000;  // meshes 15-20

constexpr int32_t kShootFromAfar = 14745600;  // 3840 squared: shoots from here even in zone
constexpr int16_t kShootArc = 8192;           // each hand covers 45 degrees of its side
constexpr int32_t kMaulRange = 90000;         // 300 squared
constexpr int32_t kSwipeRange = 360000;       // 600 squared
constexpr int32_t kStalkRange = 21233664;     // 4608 squared
constexpr int32_t kRunSwipeRange = 6553600;   // 2560 squared
constexpr int16_t kFlyStep = 30720;
constexpr int16_t kFlySpeed = 32;
constexpr int kSoundBurst = 171;

// Runs on every call before the player is measured, so limits left over from flight cannot make a
// landed creature count as able to reach the player.
void WalkingPath(CreatureSlot* creature) {
  creature->path.step = 256;
  creature->path.drop = -256;
  creature->path.fly = 0;
}

bool Touches(const Item* item) {
  return (item->touch_bits & kShooterTouch) != 0;
}

}  // namespace

// Sets only the goal state. The caller never passes right and left both true, since one needs a
// positive angle and the other a negative one.
void WingedShooterStates(Item* item, CreatureSlot* creature, const CreatureAiInfo& info,
                         bool right, bool left, int16_t* head) {
  const uint8_t mood = creature->mood;
  const bool flying = (creature->flags & kWantsToFly) != 0;
  const bool zone_match = info.zone == info.player_zone;
  switch (item->current_anim_state) {
    case kShooterStand:
      // An aim that was broken off leaves its shot flag set. Clearing it here keeps that shot from
      // going off after a later aim with the other hand.
      creature->flags &= static_cast<uint16_t>(~(kBoltReady | kFireballReady | kAimWithHead));
      // The order of the tests is the priority: flight, contact, bites by growing range, then
      // shots. With a bite possible at 500 units the squared distance is 250000, too far for the
      // maul at 90000 but inside 360000, so it swipes.
      if (flying) {
        item->goal_anim_state = kShooterFly;
      } else if (Touches(item)) {
        item->goal_anim_state = kShooterMaul;
      } else if (info.bite && info.distance < kMaulRange) {
        item->goal_anim_state = kShooterMaul;
      } else if (info.bite && info.distance < kSwipeRange) {
        item->goal_anim_state = kShooterSwipe;
      } else if (right) {
        item->goal_anim_state = kShooterAimRight;
      } else if (left) {
        item->goal_anim_state = kShooterAimLeft;
      } else if (mood == kMoodBored || (mood == kMoodStalk && info.distance < kStalkRange)) {
        item->goal_anim_state = kShooterWait;
      } else {
        item->goal_anim_state = kShooterRun;
      }
      break;
    case kShooterWait:
      *head = 0;
      // Aiming and flight are entered from standing, so waiting, walking and running all go back
      // there first.
      if (right || left || flying) {
        item->goal_anim_state = kShooterStand;
      } else if (mood == kMoodStalk) {
        // Beyond 4608 units a stalker stands up, and standing then picks the run.
        if (info.distance >= kStalkRange) {
          item->goal_anim_state = kShooterStand;
        } else if (zone_match || NextControlRandom() < 256) {
          item->goal_anim_state = kShooterWalk;
        }
      } else if (mood == kMoodBored) {
        if (NextControlRandom() < 256) item->goal_anim_state = kShooterWalk;
      } else {
        item->goal_anim_state = kShooterStand;
      }
      break;
    case kShooterWalk:
      // About 2 degrees a call; running allows about 6. The turn for this call is already taken,
      // so a new limit first counts in the next one.
      creature->maximum_turn = 364;
      if (right || left || flying || mood == kMoodAttack || mood == kMoodEscape) {
        item->goal_anim_state = kShooterStand;
      } else if (mood == kMoodBored || (mood == kMoodStalk && !zone_match)) {
        if (NextControlRandom() < 80) item->goal_anim_state = kShooterWait;
      } else if (info.distance > kStalkRange) {
        item->goal_anim_state = kShooterStand;
      }
      break;
    case kShooterRun:
      creature->maximum_turn = 1092;
      if (flying || Touches(item) || (info.bite && info.distance < kSwipeRange)) {
        item->goal_anim_state = kShooterStand;
      } else if (info.ahead && info.distance < kRunSwipeRange) {
        // Reached only when the player is not close enough for a standing bite. At 2000 units
        // ahead, 4000000 is under 6553600, so it swipes without stopping.
        item->goal_anim_state = kShooterRunSwipe;
      } else if (right || left || mood == kMoodBored ||
                 (mood == kMoodStalk && info.distance < kStalkRange)) {
        item->goal_anim_state = kShooterStand;
      }
      break;
    case kShooterSwipe:
      // The touch is tested first, so the latch is not asked for while no biting mesh is in
      // contact.
      if (Touches(item) && TakeAttackLatch(item, kShooterStand))
        BitePlayer(item, &kShooterBitePoint, 150);
      break;
    case kShooterRunSwipe:
      if (Touches(item) && TakeAttackLatch(item, kShooterRun))
        BitePlayer(item, &kShooterBitePoint, 100);
      break;
    case kShooterMaul:
      if (Touches(item) && TakeAttackLatch(item, kShooterStand))
        BitePlayer(item, &kShooterBitePoint, 200);
      break;
    case kShooterAimRight:
      // Loads the bolt and gives the aim to the head. If the player leaves this hand's arc, the
      // goal returns to standing, which unloads it.
      creature->flags |= kBoltReady | kAimWithHead;
      item->goal_anim_state = right ? kShooterShoot : kShooterStand;
      break;
    case kShooterAimLeft:
      creature->flags |= kFireballReady;
      item->goal_anim_state = left ? kShooterShoot : kShooterStand;
      break;
    case kShooterShoot:
      // The flag is dropped as the shot is spawned, so one aim yields one shot however many calls
      // the shooting state lasts.
      if (creature->flags & kBoltReady) {
        creature->flags &= static_cast<uint16_t>(~kBoltReady);
        SpawnAtCreatureJoint(item, &kShooterRightHand, SpawnBolt);
      } else if (creature->flags & kFireballReady) {
        creature->flags &= static_cast<uint16_t>(~kFireballReady);
        SpawnAtCreatureJoint(item, &kShooterLeftHand, SpawnFireball);
      }
      break;
    case kShooterRecover:
      item->goal_anim_state = kShooterStand;
      break;
    case kShooterFly:
      // Landing needs both the wish to fly gone and the height exactly at the floor; until then it
      // stays in the flying state.
      if (!flying && item->pos.y == item->floor) item->goal_anim_state = kShooterStand;
      break;
    default:
      break;
  }
}

namespace {

// Shot down, it bursts; the item goes once every part has flown.
void ShooterDead(int16_t item_number) {
  Item& item = Items[item_number];
  // Control comes here on each call while hit points are zero or less. The sound and the removal
  // wait until the explosion reports true.
  if (!ExplodeItemMeshes(item_number, ~0u, 100)) return;
  PlaySoundEffect(kSoundBurst, &item.pos, 0);
  DisableCreatureAI(item_number);
  KillItem(item_number);
  SetItemStatusField(item, kItemDeactivated);
}

}  // namespace

void WingedShooterControl(int16_t item_number) {
  if (!CreatureHoldsSlot(item_number, false)) return;
  Item* item = &Items[item_number];
  if (item->hit_points <= 0) {
    ShooterDead(item_number);
    return;
  }
  CreatureSlot* creature = CreatureSlotOf(item);
  CreatureAiInfo info;
  WalkingPath(creature);
  // Measured with walking limits, so the zones below tell whether the player can be reached on
  // foot.
  GetCreatureInfo(item, &info);
  bool right = false, left = false;
  if (item->object_number != kWinglessBrawler && CanShootPlayer(item, &info) &&
      (info.zone != info.player_zone || info.distance > kShootFromAfar)) {
    // An angle of 3000 arms the right hand and -3000 the left. Exactly 0, or 9000, arms neither.
    right = info.angle > 0 && info.angle < kShootArc;
    left = info.angle > -kShootArc && info.angle < 0;
  }
  // Only the winged one takes to the air: when it cannot reach the player's zone on foot, or
  // to flee; it comes down once on foot it can reach the player.
  bool mood_updated = false;
  if (item->object_number == kWingedShooter) {
    if (item->current_anim_state == kShooterFly) {
      if ((creature->flags & kWantsToFly) && creature->mood != kMoodEscape &&
          info.zone == info.player_zone) {
        creature->flags &= static_cast<uint16_t>(~kWantsToFly);
      }
      if (!(creature->flags & kWantsToFly)) {
        // While it is coming down, the mood is worked out from the walking reading, before the
        // flight limits replace it. The flag then prevents a second update further down.
        UpdateCreatureMood(item, &info, 1);
        mood_updated = true;
      }
      creature->path.step = kFlyStep;
      creature->path.drop = -kFlyStep;
      creature->path.fly = kFlySpeed;
      GetCreatureInfo(item, &info);
    } else if ((info.zone != info.player_zone && !right && !left &&
                (!info.ahead || creature->mood == kMoodBored)) ||
               creature->mood == kMoodEscape) {
      creature->flags |= kWantsToFly;
    }
  }
  int16_t head = info.ahead ? info.angle : int16_t{0};
  if (!mood_updated) {
    UpdateCreatureMood(item, &info, item->current_anim_state == kShooterFly ? 1 : 0);
  }
  const int16_t angle = TurnCreatureToTarget(item, creature->maximum_turn);
  WingedShooterStates(item, creature, info, right, left, &head);
  // Aiming the bolt hand turns the head; otherwise the neck turns and the head stays.
  const bool head_aims = (creature->flags & kAimWithHead) != 0;
  // The turning routine works on head_rotation, so the neck's angle is lent to that field for the
  // call and moved back afterwards, with the unused joint set to 0.
  if (!head_aims) creature->head_rotation = creature->neck_rotation;
  TurnCreatureHead(item, head);
  if (head_aims) {
    creature->neck_rotation = 0;
  } else {
    creature->neck_rotation = creature->head_rotation;
    creature->head_rotation = 0;
  }
  MoveCreature(item_number, angle, 0);
}

void InitWinglessShooter(int16_t item_number) {
  InitCreature(item_number);
  // Set after the general setup so that nothing done there brings the wings back.
  Items[item_number].mesh_bits = ~kShooterWings;
}
