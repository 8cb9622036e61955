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

}  // namespace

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
