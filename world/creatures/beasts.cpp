#include "world/creatures/creature_frame.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "platform/game_system.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/spheres.h"

namespace {

// Whether any of the meshes in `mask` touched the player this frame.
bool Touches(const Item* item, uint32_t mask) {
  return (item->touch_bits & mask) != 0;
}

// --- Hunting beasts ---------------------------------------------------------------------

constexpr int16_t kHuntStand = 1;
constexpr int16_t kHuntPace = 2;
constexpr int16_t kHuntRun = 3;
constexpr int16_t kHuntClaw = 4;
constexpr int16_t kHuntDeath = 5;
constexpr int16_t kHuntRoar = 6;
constexpr int16_t kHuntBite = 7;
constexpr uint32_t kHuntTouch = (1u << 1) | (1u << 2) | (1u << 5) | (1u << 6) | (1u << 19) |
                                (1u << 20) | (1u << 21);
constexpr JointOffset kHuntBitePoint{-2, -10, 132, 21};
constexpr int32_t kHuntClose = 1048576;  // 1024 squared

void HuntingBeastStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const bool touch = Touches(item, kHuntTouch);
  switch (item->current_anim_state) {
    case kHuntStand:
      if (item->required_anim_state != 0) {
        item->goal_anim_state = item->required_anim_state;
      } else if (creature->mood == kMoodBored) {
        item->goal_anim_state = kHuntPace;
      } else if (info.ahead && touch) {
        item->goal_anim_state = kHuntBite;
      } else if (info.ahead && info.distance < kHuntClose) {
        item->goal_anim_state = kHuntClaw;
      } else {
        item->goal_anim_state = kHuntRun;
      }
      break;
    case kHuntPace:
      creature->maximum_turn = 364;
      if (creature->mood != kMoodBored) {
        item->goal_anim_state = kHuntStand;
      } else if (NextControlRandom() < 128) {
        item->required_anim_state = kHuntRoar;
        item->goal_anim_state = kHuntStand;
      }
      break;
    case kHuntRun:
      creature->maximum_turn = 910;
      frame->tilt = frame->angle;
      if (creature->mood == kMoodBored) {
        item->goal_anim_state = kHuntStand;
      } else if (info.ahead && info.distance < kHuntClose) {
        item->goal_anim_state = kHuntStand;
      } else if (touch && info.ahead) {
        item->goal_anim_state = kHuntStand;
      } else if (creature->mood != kMoodEscape && NextControlRandom() < 128) {
        item->required_anim_state = kHuntRoar;
        item->goal_anim_state = kHuntStand;
      }
      break;
    case kHuntClaw:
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

void TiltingBeastStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const CreatureAiInfo& info = frame->info;
  const bool touch = Touches(item, kTiltTouch);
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
      frame->tilt = frame->angle;
      if (info.ahead && touch &&
          TakeAttackLatch(item, item->current_anim_state == kTiltBite ? kTiltStand : kTiltRun)) {
        BitePlayer(item, &kTiltBitePoint, 100);
      }
      break;
    case kTiltLunge:
      frame->tilt = frame->angle;
      if (touch && TakeAttackLatch(item, kTiltStand)) BitePlayer(item, &kTiltBitePoint, 100);
      break;
    default:
      break;
  }
}

// r / 16200: two deaths alike, and the third only for the top 368 numbers.
void TiltingBeastDies(int16_t item_number) {
  SetCreatureAnim(&Items[item_number], 9 + NextControlRandom() / 16200, kTiltingBeast.name);
}

// --- The small flier --------------------------------------------------------------------

constexpr int16_t kFlierRest = 1;
constexpr int16_t kFlierFly = 2;
constexpr int16_t kFlierAttack = 3;
constexpr int16_t kFlierFall = 4;
constexpr int16_t kFlierDead = 5;
constexpr JointOffset kFlierBitePoint{0, 16, 45, 4};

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
  if (item->pos.y < item->floor) {
    item->goal_anim_state = kFlierFall;
    item->speed = 0;
    item->status |= kStatusGravity;
  } else {
    item->goal_anim_state = kFlierDead;
    item->pos.y = item->floor;
    item->status &= ~kStatusGravity;
  }
}

}  // namespace

const CreatureKind kSmallFlier{.name = "Small flier",
                               .fixed_turn = 3640,
                               .dead = SmallFlierDead,
                               .states = SmallFlierStates};

void SmallFlierControl(int16_t item_number) {
  CreatureControl(item_number, kSmallFlier);
}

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
