/*
 * Decides, frame by frame, what seven kinds of creature do next, when they hurt the player and how
 * they die. Each control routine passes its kind to CreatureControl, and the kind's states handler
 * reads the AI info, the mood and the contact with the player, then sets a goal state. Where a
 * move has to pass through another state first, required_anim_state holds the real choice until
 * that state picks it up. The slot's flags word means something different from kind to kind. The
 * climbing beast also repositions itself at the foot of a step, and the giant takes over the
 * player's body and the camera.
 */
#include <algorithm>

#include "platform/game_system.h"
#include "platform/program_variant.h"
#include "world/camera.h"
#include "world/creatures/creature_frame.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/objects/pickups.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/spheres.h"

namespace {

// --- Hunting beasts ---------------------------------------------------------------------

constexpr int16_t kHuntStand = 1;
constexpr int16_t kHuntPace = 2;
constexpr int16_t kHuntRun = 3;
constexpr int16_t kHuntClaw = 4;
constexpr int16_t kHuntDeath = 5;
constexpr int16_t kHuntRoar = 6;
constexpr int16_t kHuntBite = 7;
// Meshes 1, 2, 5, 6 and 19 to 21. Contact with other parts of the body doesn't count for its
// attacks.
constexpr uint32_t kHuntTouch = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 19) |
                                (1u << 20) | (1u << 21);
constexpr JointOffset kHuntBitePoint{-2, -10, 132, 21};
constexpr int32_t kHuntClose = 1048576;  // 1024 squared

// Standing is the hub: pace and run go back to it, and it alone picks the claw, the bite or the
// run. Both attacks return to it as well.
void HuntingBeastStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const bool touch = TouchesPlayer(item, kHuntTouch);
  switch (item->current_anim_state) {
    case kHuntStand:
      // A roar decided on while pacing or running is waiting here, and it goes ahead of any
      // attack.
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else if (creature->mood == kMoodBored) {
        item->goal_anim_state = kHuntPace;
      } else if (info.ahead && touch) {
        // Contact ranks above nearness. A player touched ahead gets the bite of 250, one merely
        // within 1024 units gets the claw of 150.
        item->goal_anim_state = kHuntBite;
      } else if (info.ahead && info.distance < kHuntClose) {
        item->goal_anim_state = kHuntClaw;
      } else {
        item->goal_anim_state = kHuntRun;
      }
      break;
    case kHuntPace:
      // The most it may turn in a frame, set state by state: 364 is about 2 degrees, and the 910
      // of the run about 5.
      creature->maximum_turn = 364;
      if (creature->mood != kMoodBored) {
        item->goal_anim_state = kHuntStand;
      } else if (NextControlRandom() < 128) {
        // Random numbers run from 0 to 32767, so 128 is 1 chance in 256 a frame, about once in
        // eight or nine seconds.
        item->required_anim_state = kHuntRoar;
        item->goal_anim_state = kHuntStand;
      }
      break;
    case kHuntRun:
      creature->maximum_turn = 910;
      // It leans into its turn, by as much as it turns this frame.
      frame->tilt = frame->angle;
      if (creature->mood == kMoodBored) {
        item->goal_anim_state = kHuntStand;
      } else if (info.ahead && info.distance < kHuntClose) {
        // Escape isn't tested here, so even a fleeing beast stops for a player close ahead.
        item->goal_anim_state = kHuntStand;
      } else if (touch && info.ahead) {
        item->goal_anim_state = kHuntStand;
      } else if (creature->mood != kMoodEscape && NextControlRandom() < 128) {
        item->required_anim_state = kHuntRoar;
        item->goal_anim_state = kHuntStand;
      }
      break;
    case kHuntClaw:
      // The latch comes after the contact test, so a swing that hasn't touched yet doesn't take
      // it. The player need not be ahead.
      if (touch && TakeAttackLatch(item, kHuntStand)) DamagePlayer(150);
      break;
    case kHuntBite:
      if (touch && TakeAttackLatch(item, kHuntStand)) BitePlayer(item, &kHuntBitePoint, 250);
      break;
    default:
      break;
  }
}

// The largest of the three keeps its deaths earlier in its animations; either of two falls.
void HuntingBeastDies(int16_t item_number) {
  Item* item = &Items[item_number];
  // The shift leaves 0 or 1, so object 14 dies with animation 4 or 5 and the others with 7 or 8,
  // at even odds.
  const int first = item->object_number == 14 ? 4 : 7;
  SetCreatureAnim(item, first + (NextControlRandom() >> 14), kHuntingBeast.name);
}

// --- The tilting beast ------------------------------------------------------------------

constexpr int16_t kTiltStand = 1;
constexpr int16_t kTiltWalk = 2;
constexpr int16_t kTiltRun = 3;
constexpr int16_t kTiltBite = 4;
constexpr int16_t kTiltDeath = 5;
constexpr int16_t kTiltRoar = 6;
constexpr int16_t kTiltRunBite = 7;
constexpr int16_t kTiltLunge = 8;
constexpr uint32_t kTiltTouch = 0x00ff7c00;  // meshes 10-14 and 16-23
constexpr JointOffset kTiltBitePoint{0, 66, 318, 22};
constexpr int32_t kTiltLungeRange = 462400;   // 680 squared
constexpr int32_t kTiltBiteRange = 2359296;   // 1536 squared

// Flow is like the hunting beast's, but a run can go straight into a bite without stopping, and a
// lunge covers the closest range.
void TiltingBeastStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const bool touch = TouchesPlayer(item, kTiltTouch);
  switch (item->current_anim_state) {
    case kTiltStand:
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else if (touch || (info.distance < kTiltLungeRange && info.bite)) {
        item->goal_anim_state = kTiltLunge;
      } else if (info.bite && info.distance < kTiltBiteRange) {
        item->goal_anim_state = kTiltBite;
      } else if (creature->mood == kMoodBored) {
        item->goal_anim_state = kTiltWalk;
      } else {
        item->goal_anim_state = kTiltRun;
      }
      break;
    case kTiltWalk:
      // About 1 degree a frame at a walk, and 4 at a run.
      creature->maximum_turn = 182;
      if (creature->mood != kMoodBored) {
        item->goal_anim_state = kTiltStand;
      } else if (info.ahead && NextControlRandom() < 256) {
        item->required_anim_state = kTiltRoar;
        item->goal_anim_state = kTiltStand;
      }
      break;
    case kTiltRun:
      creature->maximum_turn = 728;
      frame->tilt = frame->angle;
      if (touch) {
        item->goal_anim_state = kTiltStand;
      } else if (info.bite && info.distance < kTiltBiteRange) {
        // Only once a run: a bite already chosen stays.
        if (item->goal_anim_state == kTiltRun) {
          // One roll in four stops it for a standing attack, and the other three bite on the run.
          // Once the goal has changed, the test above keeps later frames from rolling again.
          item->goal_anim_state = NextControlRandom() < 8192 ? kTiltStand : kTiltRunBite;
        }
      } else if (info.ahead && creature->mood != kMoodEscape && NextControlRandom() < 256) {
        item->required_anim_state = kTiltRoar;
        item->goal_anim_state = kTiltStand;
      } else if (creature->mood == kMoodBored) {
        item->goal_anim_state = kTiltStand;
      }
      break;
    case kTiltBite:
    case kTiltRunBite:
      // The two bites differ only in where they lead: the standing one back to standing, the
      // running one back into the run.
      frame->tilt = frame->angle;
      if (info.ahead && touch &&
          TakeAttackLatch(item, item->current_anim_state == kTiltBite ? kTiltStand : kTiltRun)) {
        BitePlayer(item, &kTiltBitePoint, 100);
      }
      break;
    case kTiltLunge:
      frame->tilt = frame->angle;
      // Being ahead isn't asked for here, since contact from any side can start the lunge too.
      if (touch && TakeAttackLatch(item, kTiltStand)) BitePlayer(item, &kTiltBitePoint, 100);
      break;
    default:
      break;
  }
}

// r / 16200: two deaths alike, and the third only for the top 368 numbers.
void TiltingBeastDies(int16_t item_number) {
  // Numbers below 16200 give animation 9, those from 16200 to 32399 give 10, and 32400 to 32767
  // give 11.
  SetCreatureAnim(&Items[item_number], 9 + NextControlRandom() / 16200, kTiltingBeast.name);
}

// --- The small flier --------------------------------------------------------------------

constexpr int16_t kFlierRest = 1;
constexpr int16_t kFlierFly = 2;
constexpr int16_t kFlierAttack = 3;
constexpr int16_t kFlierFall = 4;
constexpr int16_t kFlierDead = 5;
constexpr JointOffset kFlierBitePoint{0, 16, 45, 4};

// Resting only lasts until the animation can change to flying. Any contact turns flight into an
// attack, and losing contact ends the attack.
void SmallFlierStates(Item* item, CreatureSlot* creature, CreatureFrame*) {
  switch (item->current_anim_state) {
    case kFlierRest:
      item->goal_anim_state = kFlierFly;
      break;
    case kFlierFly:
      if (item->touch_bits) item->goal_anim_state = kFlierAttack;
      break;
    case kFlierAttack:
      // No latch: it nibbles every frame it clings on.
      if (item->touch_bits) {
        // A bite of 2 in each frame of contact comes to 60 a second at 30 frames a second.
        BitePlayer(item, &kFlierBitePoint, 2);
      } else {
        item->goal_anim_state = kFlierFly;
        creature->mood = kMoodBored;
      }
      break;
    default:
      break;
  }
}

// Shot, it drops to the floor and lies there.
void SmallFlierDead(Item* item) {
  // Height grows downward, so a smaller y means it is still in the air. Its forward speed is cut,
  // and gravity brings it straight down.
  if (item->pos.y < item->floor) {
    item->goal_anim_state = kFlierFall;
    item->speed = 0;
    item->status |= kStatusGravity;
  } else {
    item->goal_anim_state = kFlierDead;
    // The last step of the fall can end below the floor, so the body is set on it. Gravity goes
    // off, or it would go on falling.
    item->pos.y = item->floor;
    item->status &= ~kStatusGravity;
  }
}

// The player looks toward the creature.
bool PlayerFaces(const CreatureAiInfo& info) {
  // Within 90 degrees to either side of where the player looks, the exact quarter turn left out.
  return info.player_facing > -16384 && info.player_facing < 16384;
}

bool SameZone(const CreatureAiInfo& info) {
  return info.zone == info.player_zone;
}

// --- The stalking beast -----------------------------------------------------------------

constexpr int16_t kStalkStand = 1;
constexpr int16_t kStalkWalk = 2;
constexpr int16_t kStalkRun = 3;
constexpr int16_t kStalkCreep = 5;
constexpr int16_t kStalkLeap = 6;
constexpr int16_t kStalkHowl = 7;
constexpr int16_t kStalkSleep = 8;
constexpr int16_t kStalkCrouch = 9;
constexpr int16_t kStalkDeath = 11;
constexpr int16_t kStalkBite = 12;
constexpr uint32_t kStalkTouch = 0x774f;  // meshes 0-3, 6, 8-10, 12-14
constexpr JointOffset kStalkBitePoint{0, -14, 174, 6};
constexpr int32_t kStalkBiteRange = 119025;   // 345 squared
constexpr int32_t kStalkRunRange = 2359296;   // 1536 squared
constexpr int32_t kStalkLeapRange = 1179648;  // beyond this it leaps only at a player who looks
// Beyond this (3072 squared) it runs rather than creeps.
constexpr int32_t kStalkFar = 9437184;
// Written as the starting frame by InitStalkingBeast, which leaves the animation itself alone.
constexpr int16_t kStalkFrame = 96;  // it starts lying asleep

// Has two hubs: standing links sleep and walk, while crouching links the creep, run, howl and
// bite. required_anim_state carries a choice across them, so it is cleared wherever an old choice
// must not be followed.
void StalkingBeastStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const uint8_t mood = creature->mood;
  const bool touch = TouchesPlayer(item, kStalkTouch);
  switch (item->current_anim_state) {
    case kStalkSleep:
      // Asleep, its head doesn't follow the player.
      frame->head = 0;
      if (mood == kMoodEscape || SameZone(info)) {
        // With the required state set, it wakes through standing into the crouch, ready to hunt.
        // When the program variant leaves it out, standing falls back to its default, the walk.
        if (!ThisProgram.stalking_wake_goal_only) item->required_anim_state = kStalkCrouch;
        item->goal_anim_state = kStalkStand;
      } else if (NextControlRandom() < 32) {
        // 32 in 32768 is 1 chance in 1024 a frame, so it gets up by itself about twice a minute.
        item->required_anim_state = kStalkWalk;
        item->goal_anim_state = kStalkStand;
      }
      break;
    case kStalkStand:
      item->goal_anim_state =
          item->required_anim_state != 0 ? item->required_anim_state : kStalkWalk;
      break;
    case kStalkWalk:
      creature->maximum_turn = 364;
      if (mood != kMoodBored) {
        item->goal_anim_state = kStalkCreep;
        // Drops a sleep it may have decided on a moment ago, so that it doesn't lie down in the
        // middle of a hunt.
        item->required_anim_state = 0;
      } else if (NextControlRandom() < 32) {
        item->required_anim_state = kStalkSleep;
        item->goal_anim_state = kStalkStand;
      }
      break;
    case kStalkCrouch:
      // A pending howl or creep goes first. After that, flight outranks the bite, and the attack
      // mood falls through to the run.
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else if (mood == kMoodEscape) {
        item->goal_anim_state = kStalkRun;
      } else if (info.distance < kStalkBiteRange && info.bite) {
        item->goal_anim_state = kStalkBite;
      } else if (mood == kMoodStalk) {
        item->goal_anim_state = kStalkCreep;
      } else if (mood == kMoodBored) {
        item->goal_anim_state = kStalkStand;
      } else {
        item->goal_anim_state = kStalkRun;
      }
      break;
    case kStalkCreep:
      creature->maximum_turn = 364;
      if (mood == kMoodEscape) {
        item->goal_anim_state = kStalkRun;
      } else if (info.distance < kStalkBiteRange && info.bite) {
        item->goal_anim_state = kStalkBite;
      } else if (info.distance > kStalkFar) {
        item->goal_anim_state = kStalkRun;
      } else if (mood == kMoodAttack) {
        // It creeps up on a player who looks away.
        if (!info.ahead || info.distance > kStalkRunRange || PlayerFaces(info)) {
          item->goal_anim_state = kStalkRun;
        }
      } else if (NextControlRandom() < 384) {
        // Reached only in the stalking or bored mood. The chance is 384 in 32768, about 1 in 85 a
        // frame.
        item->required_anim_state = kStalkHowl;
        item->goal_anim_state = kStalkCrouch;
      } else if (mood == kMoodBored) {
        item->goal_anim_state = kStalkCrouch;
      }
      break;
    case kStalkRun:
      creature->maximum_turn = 910;
      frame->tilt = frame->angle;
      if (info.ahead && info.distance < kStalkRunRange) {
        // The leap range is about 1086 units. At 1200 it leaps if the player is looking and drops
        // back to a creep if not, and at 1000 it leaps either way.
        if (info.distance > kStalkLeapRange && !PlayerFaces(info)) {
          item->required_anim_state = kStalkCreep;
          item->goal_anim_state = kStalkCrouch;
        } else {
          item->goal_anim_state = kStalkLeap;
          // Clears a creep chosen on an earlier frame, which would otherwise still be waiting
          // after the leap.
          item->required_anim_state = 0;
        }
      } else if (mood == kMoodStalk && info.distance < kStalkFar) {
        item->required_anim_state = kStalkCreep;
        item->goal_anim_state = kStalkCrouch;
      } else if (mood == kMoodBored) {
        item->goal_anim_state = kStalkCrouch;
      }
      break;
    case kStalkLeap:
      frame->tilt = frame->angle;
      if (touch && TakeAttackLatch(item, kStalkRun)) BitePlayer(item, &kStalkBitePoint, 50);
      // Set on every frame of the leap, hit or miss, so it lands running.
      item->goal_anim_state = kStalkRun;
      break;
    case kStalkBite:
      if (touch && info.ahead && TakeAttackLatch(item, kStalkCrouch)) {
        BitePlayer(item, &kStalkBitePoint, 100);
      }
      break;
    default:
      break;
  }
}

// r / 11000: one of three deaths.
void StalkingBeastDies(int16_t item_number) {
  // Numbers up to 10999 give animation 20, up to 21999 give 21, and the rest give 22, which comes
  // up slightly less often.
  SetCreatureAnim(&Items[item_number], 20 + NextControlRandom() / 11000, kStalkingBeast.name);
}

// --- The heavy beast --------------------------------------------------------------------

constexpr int16_t kHeavyWalk = 0;
constexpr int16_t kHeavyStand = 1;
constexpr int16_t kHeavyRearWalk = 2;
constexpr int16_t kHeavyRun = 3;
constexpr int16_t kHeavyRear = 4;
constexpr int16_t kHeavyRoar = 5;
constexpr int16_t kHeavyCharge = 6;
constexpr int16_t kHeavySwipe = 7;
constexpr int16_t kHeavyFeed = 8;
constexpr int16_t kHeavyFall = 9;
constexpr uint32_t kHeavyTouch =
    (1u << 2) | (1u << 3) | (1u << 5) | (1u << 6) | (1u << 14) | (1u << 17);
constexpr JointOffset kHeavyBitePoint{0, 96, 335, 14};
constexpr int32_t kHeavyFeedRange = 589824;     // 768 squared
constexpr int32_t kHeavyRearRange = 4194304;    // 2048 squared
constexpr int32_t kHeavyChargeRange = 1048576;  // 1024 squared
constexpr int32_t kHeavySwipeRange = 360000;    // 600 squared

// It lives on two levels, on all fours around standing and upright around rearing. Passing between
// them goes through those two states, so other states on one side have to return to their own hub
// first.
void HeavyBeastStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const uint8_t mood = creature->mood;
  const bool touch = TouchesPlayer(item, kHeavyTouch);
  // Once hurt, it no longer rears up.
  if (item->status & kStatusHit) creature->flags = 1;
  const bool player_dead = PlayerItem->hit_points <= 0;
  switch (item->current_anim_state) {
    case kHeavyStand:
      // A dead player ranks above everything else: within 768 units and lined up it feeds,
      // otherwise it walks. The walk stops again when it touches the body ahead.
      if (player_dead) {
        item->goal_anim_state =
            info.bite && info.distance < kHeavyFeedRange ? kHeavyFeed : kHeavyWalk;
      } else if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else {
        item->goal_anim_state = mood == kMoodBored ? kHeavyWalk : kHeavyRun;
      }
      break;
    case kHeavyWalk:
      creature->maximum_turn = 364;
      if (player_dead && touch && info.ahead) {
        item->goal_anim_state = kHeavyStand;
      } else if (mood != kMoodBored) {
        item->goal_anim_state = kHeavyStand;
        // In flight, a roar still pending is dropped, as it would hold the beast up when it
        // stands.
        if (mood == kMoodEscape) item->required_anim_state = 0;
      } else if (NextControlRandom() < 80) {
        item->required_anim_state = kHeavyRoar;
        item->goal_anim_state = kHeavyStand;
      }
      break;
    case kHeavyRun:
      creature->maximum_turn = 910;
      // Bumped by the running body, every frame of it.
      if (touch) DamagePlayer(3);
      if (mood == kMoodBored || player_dead) {
        item->goal_anim_state = kHeavyStand;
      } else if (info.ahead && item->required_anim_state == 0) {
        // The chance is 768 in 32768, about 1 in 43 a frame. When the roll fails within 1024
        // units, the charge below is chosen in the same frame.
        if (creature->flags == 0 && info.distance < kHeavyRearRange && NextControlRandom() < 768) {
          item->required_anim_state = kHeavyRear;
          item->goal_anim_state = kHeavyStand;
        } else if (info.distance < kHeavyChargeRange) {
          item->goal_anim_state = kHeavyCharge;
        }
      }
      break;
    case kHeavyRear:
      // Hurt while upright, it drops whatever it had pending and goes down on all fours.
      if (creature->flags != 0) {
        item->required_anim_state = 0;
        item->goal_anim_state = kHeavyStand;
      } else if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else if (mood == kMoodBored || mood == kMoodEscape) {
        item->goal_anim_state = kHeavyStand;
      } else if (info.bite && info.distance < kHeavySwipeRange) {
        item->goal_anim_state = kHeavySwipe;
      } else {
        item->goal_anim_state = kHeavyRearWalk;
      }
      break;
    case kHeavyRearWalk:
      if (creature->flags != 0) {
        item->required_anim_state = 0;
        // There is no direct way down from the upright walk, so it rears first and the rearing
        // state then sends it to standing.
        item->goal_anim_state = kHeavyRear;
      } else if (info.ahead && touch) {
        item->goal_anim_state = kHeavyRear;
      } else if (mood == kMoodEscape) {
        item->goal_anim_state = kHeavyRear;
        item->required_anim_state = 0;
      } else if (mood == kMoodBored || NextControlRandom() < 80) {
        item->required_anim_state = kHeavyRoar;
        item->goal_anim_state = kHeavyRear;
      } else if (info.distance > kHeavyRearRange || NextControlRandom() < 1536) {
        // Either the player is beyond 2048 units or 1536 in 32768 came up, about 1 in 21. Standing
        // as the required state makes the rearing beast come down on all fours.
        item->required_anim_state = kHeavyStand;
        item->goal_anim_state = kHeavyRear;
      }
      break;
    case kHeavySwipe:
      // At 400 the swipe hurts twice as much as the charge, and it leads back to rearing, so the
      // beast stays upright.
      if (touch && TakeAttackLatch(item, kHeavyRear)) DamagePlayer(400);
      break;
    case kHeavyCharge:
      if (touch && TakeAttackLatch(item, kHeavyStand)) BitePlayer(item, &kHeavyBitePoint, 200);
      break;
    default:
      break;
  }
}

// Dead, it comes down: from all fours it slumps harmlessly, reared up it falls forward, and
// that falling body crushes the player under it once.
void HeavyBeastDead(Item* item) {
  CreatureSlot* creature = CreatureSlotOf(item);
  if (creature == nullptr) return;
  switch (item->current_anim_state) {
    case kHeavyWalk:
    case kHeavyRun:
      item->goal_anim_state = kHeavyStand;
      break;
    case kHeavyStand:
      // Clears what the living beast may have left in flags, or a hurt one slumping from all fours
      // would crush the player.
      creature->flags = 0;
      item->goal_anim_state = kHeavyFall;
      break;
    case kHeavyRearWalk:
      item->goal_anim_state = kHeavyRear;
      break;
    case kHeavyRear:
      creature->flags = 1;
      item->goal_anim_state = kHeavyFall;
      break;
    case kHeavyFall:
      if (creature->flags != 0 && TouchesPlayer(item, kHeavyTouch)) {
        DamagePlayer(200);
        // One crush to a fall, however many frames the contact lasts.
        creature->flags = 0;
      }
      break;
    default:
      break;
  }
}

// The dying beast still turns, slowly, toward where it was heading.
int HeavyBeastMove(int16_t item_number, int16_t angle, int16_t tilt) {
  Item* item = &Items[item_number];
  // Replaces the angle it was passed with a turn of at most 182, about 1 degree a frame.
  if (item->hit_points <= 0) angle = TurnCreatureToTarget(item, 182);
  return MoveCreature(item_number, angle, tilt);
}

// --- The climbing beast -----------------------------------------------------------------

constexpr int16_t kClimbStand = 1;
constexpr int16_t kClimbRun = 3;
constexpr int16_t kClimbAttack = 4;
constexpr int16_t kClimbDeath = 5;
constexpr int16_t kClimbWarn = 6;
constexpr int16_t kClimbBeat = 7;
constexpr int16_t kClimbSideLeft = 8;
constexpr int16_t kClimbSideRight = 9;
constexpr int16_t kClimbJump = 10;
constexpr int16_t kClimbClimb = 11;
constexpr int kClimbAnim = 19;
// Flags word bits.
constexpr uint16_t kClimbAlerted = 1;
constexpr uint16_t kClimbTurnedRight = 2;  // the quarter turn of a step right is on
constexpr uint16_t kClimbTurnedLeft = 4;
constexpr uint32_t kClimbTouch = 0xff00;  // meshes 8-15
constexpr JointOffset kClimbBitePoint{0, -19, 75, 15};
constexpr int32_t kClimbBiteRange = 184900;    // 430 squared
constexpr int32_t kClimbAlertRange = 4194304;  // 2048 squared
// 8190 is about 45 degrees, to either side.
constexpr int16_t kClimbAim = 8190;            // runs on while the player is off this bearing
constexpr int32_t kClimbStep = 384;            // a rise this high is climbed
constexpr int32_t kClimbEdge = 75;             // where the climb starts from the square edge
constexpr int kSquareShift = 10;

// Takes back a turn made by a sidestep, by exactly as much, so the facing is true again. The two
// flags are not set together, since standing undoes one turn before the next sidestep can begin.
void UndoQuarterTurn(Item* item, CreatureSlot* creature) {
  if (creature->flags & kClimbTurnedRight) {
    item->pos.y_rot = static_cast<uint16_t>(item->pos.y_rot - 16384);
    creature->flags &= ~kClimbTurnedRight;
  } else if (creature->flags & kClimbTurnedLeft) {
    item->pos.y_rot = static_cast<uint16_t>(item->pos.y_rot + 16384);
    creature->flags &= ~kClimbTurnedLeft;
  }
}

// Until it is roused by a hit or by a player within 2048 units, it puts on a display instead of
// attacking. That alert flag is not cleared again.
void ClimbingBeastStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const bool touch = TouchesPlayer(item, kClimbTouch);
  if ((item->status & kStatusHit) || info.distance < kClimbAlertRange) {
    creature->flags |= kClimbAlerted;
  }
  switch (item->current_anim_state) {
    case kClimbStand:
      UndoQuarterTurn(item, creature);
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else if (info.bite && info.distance < kClimbBiteRange) {
        item->goal_anim_state = kClimbAttack;
      } else if (!(creature->flags & kClimbAlerted) && SameZone(info) && info.ahead) {
        // Not yet roused, it shows off to the player it has seen.
        const int32_t q = NextControlRandom() >> 5;
        // The shift leaves 0 to 1023. The jump, the warning and the beating each take 160 of
        // these, and each sidestep takes 272, so a step to either side is equally likely.
        if (q < 160) {
          item->goal_anim_state = kClimbJump;
        } else if (q < 320) {
          item->goal_anim_state = kClimbWarn;
        } else if (q < 480) {
          item->goal_anim_state = kClimbBeat;
        } else if (q < 752) {
          item->goal_anim_state = kClimbSideLeft;
          // No steering during the sidestep, which would bend it toward the target. Running sets
          // the limit back to 910.
          creature->maximum_turn = 0;
        } else {
          item->goal_anim_state = kClimbSideRight;
          creature->maximum_turn = 0;
        }
      } else {
        item->goal_anim_state = kClimbRun;
      }
      break;
    case kClimbRun:
      creature->maximum_turn = 910;
      // No flag set means not alerted and not turned sideways. With the player within about 45
      // degrees, it stops, and standing then starts the display.
      if (creature->flags == 0 && info.angle > -kClimbAim && info.angle < kClimbAim) {
        item->goal_anim_state = kClimbStand;
      } else if (info.ahead && touch) {
        item->required_anim_state = kClimbAttack;
        item->goal_anim_state = kClimbStand;
      } else if (creature->mood != kMoodEscape) {
        // Each test draws a new number, unlike the single draw made when standing. The chances are
        // about 0.5, 1 and 1.5 percent, so some 3 frames in 100 break off the run.
        if (NextControlRandom() < 160) {
          item->required_anim_state = kClimbJump;
          item->goal_anim_state = kClimbStand;
        } else if (NextControlRandom() < 320) {
          item->required_anim_state = kClimbWarn;
          item->goal_anim_state = kClimbStand;
        } else if (NextControlRandom() < 480) {
          item->required_anim_state = kClimbBeat;
          item->goal_anim_state = kClimbStand;
        }
      }
      break;
    case kClimbAttack:
      if (touch && TakeAttackLatch(item, kClimbStand)) BitePlayer(item, &kClimbBitePoint, 200);
      break;
    case kClimbSideLeft:
      // The flag makes the quarter turn happen once and tells UndoQuarterTurn which way to turn
      // back.
      if (!(creature->flags & kClimbTurnedLeft)) {
        item->pos.y_rot = static_cast<uint16_t>(item->pos.y_rot - 16384);
        creature->flags |= kClimbTurnedLeft;
      }
      item->goal_anim_state = kClimbStand;
      break;
    case kClimbSideRight:
      if (!(creature->flags & kClimbTurnedRight)) {
        item->pos.y_rot = static_cast<uint16_t>(item->pos.y_rot + 16384);
        creature->flags |= kClimbTurnedRight;
      }
      item->goal_anim_state = kClimbStand;
      break;
    default:
      break;
  }
}

void ClimbingBeastDies(int16_t item_number) {
  // Animation 7 or 8, at even odds.
  SetCreatureAnim(&Items[item_number], 7 + (NextControlRandom() >> 14), kClimbingBeast.name);
}

int ClimbingBeastFrameMove(int16_t item_number, int16_t angle, int16_t) {
  // During a climb the plain move is used. Otherwise the height gained by climbing could be taken
  // for a new step and start the climb over. The tilt is dropped either way.
  if (Items[item_number].current_anim_state == kClimbClimb)
    return MoveCreature(item_number, angle, 0);
  return ClimbingBeastMove(item_number, angle);
}

// --- The giant --------------------------------------------------------------------------

constexpr int16_t kGiantStand = 1;
constexpr int16_t kGiantWalk = 2;
constexpr int16_t kGiantRun = 3;
constexpr int16_t kGiantDeath = 5;
constexpr int16_t kGiantRoar = 6;
constexpr int16_t kGiantGrab = 7;
constexpr int16_t kGiantKill = 8;
constexpr uint32_t kGiantHands = (1u << 12) | (1u << 13);
constexpr int32_t kGiantGrabRange = 2250000;    // 1500 squared
constexpr int32_t kGiantStalkRange = 16777216;  // 4096 squared
constexpr int32_t kGiantStopRange = 26214400;   // 5120 squared
// Where the camera watches the kill from.
constexpr int16_t kSeizeCameraAngle = 30940;
constexpr int16_t kSeizeCameraElevation = -4550;
constexpr int kSeizeAnim = 1;  // of the alternate body's object
// One bit for each of the player's mesh slots.
constexpr uint32_t kAllPlayerMeshes = (1u << kPlayerMeshSlots) - 1;

void GiantStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const uint8_t mood = creature->mood;
  // Its bulk hurts whatever part touches, its run most.
  if (item->touch_bits) {
    // Taken on each frame of contact, so running over the player costs up to 300 hit points a
    // second and other contact 30.
    const int16_t loss = item->current_anim_state == kGiantRun ? 10 : 1;
    PlayerItem->hit_points = static_cast<int16_t>(PlayerItem->hit_points - loss);
  }
  // It walks up on a player who has turned away or is a little way off.
  creature->flags = mood != kMoodEscape && !info.ahead && PlayerFaces(info) ? 1 : 0;
  // The flag is worked out afresh each frame. This second test sets it in any mood, for a player
  // between 1500 and 4096 units away with a clear bite.
  if (info.distance > kGiantGrabRange && info.distance < kGiantStalkRange && info.bite) {
    creature->flags = 1;
  }
  // GiantMove gives the neck the same turn as the head, so each takes half and together they make
  // up the whole.
  frame->head = static_cast<int16_t>(frame->head / 2);
  switch (item->current_anim_state) {
    case kGiantStand:
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else if (info.distance < kGiantGrabRange && info.bite) {
        item->goal_anim_state = kGiantGrab;
      } else if (mood == kMoodBored || creature->flags != 0) {
        item->goal_anim_state = kGiantWalk;
      } else {
        item->goal_anim_state = kGiantRun;
      }
      break;
    case kGiantWalk:
      creature->maximum_turn = 364;
      if (mood != kMoodBored || creature->flags == 0) {
        item->goal_anim_state = kGiantStand;
      } else if (info.ahead && NextControlRandom() < 512) {
        item->required_anim_state = kGiantRoar;
        item->goal_anim_state = kGiantStand;
      }
      break;
    case kGiantRun:
      creature->maximum_turn = 728;
      // It pulls up 5120 units away, well outside the grab, so that standing can choose a slower
      // approach from there.
      if (info.distance < kGiantStopRange && info.bite) {
        item->goal_anim_state = kGiantStand;
      } else if (creature->flags != 0) {
        item->goal_anim_state = kGiantStand;
      } else if (mood != kMoodEscape && info.ahead && NextControlRandom() < 512) {
        item->required_anim_state = kGiantRoar;
        item->goal_anim_state = kGiantStand;
      } else if (mood == kMoodBored) {
        item->goal_anim_state = kGiantStand;
      }
      break;
    case kGiantGrab:
      // Only meshes 12 and 13 can seize the player. Other contact during the grab costs 1 hit
      // point a frame.
      if (item->touch_bits & kGiantHands) {
        DamagePlayer(10000);
        item->goal_anim_state = kGiantKill;
        // Comes after the damage, because it sets the player's hit points itself and its value has
        // to be the last.
        GiantSeizePlayer(static_cast<int16_t>(item - Items));
      }
      item->required_anim_state = kGiantWalk;
      break;
    default:
      break;
  }
}

// Dead, it stands up straight and then falls.
void GiantDead(Item* item) {
  item->goal_anim_state = item->current_anim_state == kGiantStand ? kGiantDeath : kGiantStand;
}

// Head and neck turn together; the body stays solid to the player after the move.
int GiantMove(int16_t item_number, int16_t angle, int16_t tilt) {
  Item* item = &Items[item_number];
  if (CreatureSlot* creature = CreatureSlotOf(item)) {
    creature->neck_rotation = creature->head_rotation;
  }
  const int moved = MoveCreature(item_number, angle, tilt);
  item->status |= kStatusCollidable;
  return moved;
}

}  // namespace

// The turn is fixed at 3640, about 20 degrees a frame. The other six kinds set maximum_turn in
// their states instead.
const CreatureKind kSmallFlier{
    .name = "Small flier", .fixed_turn = 3640, .dead = SmallFlierDead, .states = SmallFlierStates};

void SmallFlierControl(int16_t item_number) {
  CreatureControl(item_number, kSmallFlier);
}

// A death animation of -1 goes with a dies handler, which picks one of several at random.
const CreatureKind kTiltingBeast{.name = "Tilting beast",
                                 .violent = 1,
                                 .tilts = kTiltBody | kTiltMove,
                                 .death_state = kTiltDeath,
                                 .death_anim = -1,
                                 .dies = TiltingBeastDies,
                                 .states = TiltingBeastStates};

void TiltingBeastControl(int16_t item_number) {
  CreatureControl(item_number, kTiltingBeast);
}

const CreatureKind kHuntingBeast{.name = "Hunting beast",
                                 .violent = 1,
                                 .tilts = kTiltMove,
                                 .death_state = kHuntDeath,
                                 .death_anim = -1,
                                 .dies = HuntingBeastDies,
                                 .states = HuntingBeastStates};

void HuntingBeastControl(int16_t item_number) {
  CreatureControl(item_number, kHuntingBeast);
}

const CreatureKind kStalkingBeast{.name = "Stalking beast",
                                  .tilts = kTiltMove,
                                  .death_state = kStalkDeath,
                                  .death_anim = -1,
                                  .dies = StalkingBeastDies,
                                  .states = StalkingBeastStates};

void InitStalkingBeast(int16_t item_number) {
  // Set before InitCreature runs, and only the frame: the item keeps the animation it was placed
  // with.
  Items[item_number].frame_number = kStalkFrame;
  InitCreature(item_number);
}

void StalkingBeastControl(int16_t item_number) {
  CreatureControl(item_number, kStalkingBeast);
}

// Has no death state: the dead handler leads it to the ground from whatever state it died in.
const CreatureKind kHeavyBeast{.name = "Heavy beast",
                               .violent = 1,
                               .dead = HeavyBeastDead,
                               .states = HeavyBeastStates,
                               .move = HeavyBeastMove};

void HeavyBeastControl(int16_t item_number) {
  CreatureControl(item_number, kHeavyBeast);
}

const CreatureKind kClimbingBeast{.name = "Climbing beast",
                                  .death_state = kClimbDeath,
                                  .death_anim = -1,
                                  .dies = ClimbingBeastDies,
                                  .states = ClimbingBeastStates,
                                  .move = ClimbingBeastFrameMove};

void ClimbingBeastControl(int16_t item_number) {
  CreatureControl(item_number, kClimbingBeast);
}

// Makes the ordinary move, then checks whether it went up a step of 384 or more into a new square.
// If so, the beast is put back at the foot of the step and starts climbing. Returns 0 without a
// slot or when the move itself gives 0, else 1.
int ClimbingBeastMove(int16_t item_number, int16_t angle) {
  Item* item = &Items[item_number];
  CreatureSlot* creature = CreatureSlotOf(item);
  if (creature == nullptr) return 0;
  // Has to come before the move, which should go by the true facing and not by that of a sidestep.
  UndoQuarterTurn(item, creature);
  const int32_t old_x = item->pos.x >> kSquareShift;
  const int32_t old_z = item->pos.z >> kSquareShift;
  const int32_t old_y = item->pos.y;
  if (!MoveCreature(item_number, angle, 0)) return 0;
  // The move lifts a walker onto a higher floor only a frame after it steps over, so the
  // floor it now stands over tells of the step.
  if (std::min(item->pos.y, item->floor) > old_y - kClimbStep) return 1;
  const int32_t new_x = item->pos.x >> kSquareShift;
  const int32_t new_z = item->pos.z >> kSquareShift;
  const bool x_changed = new_x != old_x, z_changed = new_z != old_z;
  // A rise within one square is no step edge to climb.
  if (!x_changed && !z_changed) return 1;
  // Back to the foot of the step, facing it, and up.
  if (x_changed && !z_changed) {
    if (new_x > old_x) {
      // Crossing from square 4 to square 5 puts it at 5120 - 75 = 5045, facing along growing x.
      // Crossing back from 5 to 4 puts it at 5120 + 75 = 5195, facing the other way.
      item->pos.x = (new_x << kSquareShift) - kClimbEdge;
      item->pos.y_rot = 16384;
    } else {
      item->pos.x = (old_x << kSquareShift) + kClimbEdge;
      item->pos.y_rot = 49152;
    }
  } else if (z_changed && !x_changed) {
    if (new_z > old_z) {
      item->pos.z = (new_z << kSquareShift) - kClimbEdge;
      item->pos.y_rot = 0;
    } else {
      item->pos.z = (old_z << kSquareShift) + kClimbEdge;
      item->pos.y_rot = 32768;
    }
  }
  SetCreatureAnim(item, kClimbAnim, kClimbingBeast.name);
  // The climb starts from the height before the move, not from whatever height the move had
  // already gained.
  item->pos.y = old_y;
  item->current_anim_state = kClimbClimb;
  // Put back at the foot of the step, it may stand in the room it came from, and the floor
  // the move read is the top of the step: both must be those of where it now stands.
  FollowFloor(item_number);
  return 1;
}

const CreatureKind kGiant{
    .name = "Giant", .violent = 1, .dead = GiantDead, .states = GiantStates, .move = GiantMove};

void GiantControl(int16_t item_number) {
  CreatureControl(item_number, kGiant);
}

// Lays the player exactly over the giant, so that the two animations match, and leaves the player
// dead. The player is put in the giant's room before taking its position, so room and position
// agree.
void GiantSeizePlayer(int16_t item_number) {
  const Item& giant = Items[item_number];
  Items[item_number].goal_anim_state = kGiantKill;
  Item* player = PlayerItem;
  if (player->room_number != giant.room_number) {
    MoveItemToRoom(static_cast<int16_t>(player - Items), giant.room_number);
  }
  player->pos.x = giant.pos.x;
  player->pos.y = giant.pos.y;
  player->pos.z = giant.pos.z;
  // The player may have been leaning or tilted. Only the giant's heading is taken over.
  player->pos.x_rot = player->pos.z_rot = 0;
  player->pos.y_rot = giant.pos.y_rot;
  SetAlternateBodyAnim(player, kSeizeAnim);
  player->current_anim_state = player->goal_anim_state = kStateSpecialDeath;
  // With gravity on, the player could fall out of the giant's grip during the animation.
  player->status &= static_cast<uint16_t>(~kStatusGravity);
  // The animation belongs to the alternate body's object, so all of the player's meshes come from
  // it too.
  TakePlayerMeshes(kAlternateBodyObject, kAllPlayerMeshes);
  // No weapon may be drawn or fired from here on.
  Player.gun_status = kHandsBusy;
  Player.gun_type = 0;
  Camera.flags = kCameraFlagLookAtBounds;
  // About 170 degrees round, with an elevation of about -25 degrees.
  Camera.target_angle = kSeizeCameraAngle;
  Camera.target_elevation = kSeizeCameraElevation;
  // Below zero whatever the damage left, so the player counts as dead from this frame on.
  player->hit_points = -1;
  Player.air = -1;
}
