/*
 * Runs one frame of a creature and gives the kinds' state switches helpers for animation, attacks
 * and damage. The frame checks the slot, takes the dead or the living branch, then ends both in
 * the same tilt, head turn and move. A CreatureFrame carries angle, tilt and head from the branch
 * to those last steps; a dead creature leaves them at zero.
 */
#include "world/creatures/creature_frame.h"

#include <cstdio>

#include "platform/game_system.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/spheres.h"

namespace {

// Called on every frame without hit points unless the kind has a `dead` hook; the state check
// stops a repeat while the item stays in its death state. The state is set before `dies` so that
// the hook can still override it.
void StartDeath(int16_t item_number, const CreatureKind& kind) {
  Item& item = Items[item_number];
  if (item.current_anim_state == kind.death_state) return;
  if (kind.death_anim >= 0) SetCreatureAnim(&item, kind.death_anim, kind.name);
  item.current_anim_state = kind.death_state;
  if (kind.dies) kind.dies(item_number);
}

}  // namespace

bool CreatureHoldsSlot(int16_t item_number, bool always_alive) {
  Item& item = Items[item_number];
  // A creature waiting for a slot asks again; so does a living one that the level placed
  // active before there were slots, which would otherwise stand frozen for good.
  const bool slotless =
      CreatureSlotOf(&item) == nullptr && (always_alive || item.hit_points > 0);
  if (ItemStatusField(item) == kItemInvisible || slotless) {
    if (!UnpauseBaddie(item_number, 0)) return false;
    SetItemStatusField(item, kItemActive);
  }
  return true;
}

void CreatureControl(int16_t item_number, const CreatureKind& kind) {
  if (!CreatureHoldsSlot(item_number, false)) return;
  Item& item = Items[item_number];
  if (kind.begins) kind.begins(&item);
  // May be null for a dead creature, which needs no slot; only the living branch uses it.
  CreatureSlot* creature = CreatureSlotOf(&item);
  CreatureFrame frame;
  if (item.hit_points <= 0) {
    if (kind.dead) {
      kind.dead(&item);
    } else {
      StartDeath(item_number, kind);
    }
  } else {
    GetCreatureInfo(&item, &frame.info);
    if (frame.info.ahead) frame.head = frame.info.angle;
    // The head angle is already taken, so a bearing changed by this hook reaches the mood update
    // but not the head.
    if (kind.sees) kind.sees(&item, &frame.info);
    UpdateCreatureMood(&item, &frame.info, kind.violent);
    frame.angle = TurnCreatureToTarget(
        &item, kind.fixed_turn != 0 ? kind.fixed_turn : creature->maximum_turn);
    if (kind.states) kind.states(&item, creature, &frame);
  }
  if (kind.tilts & kTiltBody) TiltCreature(&item, frame.tilt);
  TurnCreatureHead(&item, frame.head);
  const int16_t tilt = (kind.tilts & kTiltMove) ? frame.tilt : int16_t{0};
  (kind.move ? kind.move : MoveCreature)(item_number, frame.angle, tilt);
}

void SetCreatureAnim(Item* item, int offset, const char* name) {
  const int32_t number = ObjectTypeTable[item->object_number].anim_index + offset;
  // The index counts from the start of the whole table: first animation 120 plus offset 8 is 128.
  if (offset < 0 || number >= AnimCount) {
    static char message[kMessageBufferSize];
    std::snprintf(message, sizeof message, "%s: animation %d missing", name, offset);
    FatalExit(message);
  }
  item->anim_number = static_cast<int16_t>(number);
  item->frame_number = Anims[number].first_frame;
}

bool TouchesPlayer(const Item* item, uint32_t mask) {
  return (item->touch_bits & mask) != 0;
}

int TakeAttackLatch(Item* item, int16_t next) {
  if (item->required_anim_state != 0) return 0;
  item->required_anim_state = next;
  return 1;
}

void DamagePlayer(int32_t damage) {
  PlayerItem->hit_points = static_cast<int16_t>(PlayerItem->hit_points - damage);
  PlayerItem->status |= kStatusHit;
}

void BitePlayer(const Item* item, const JointOffset* bite, int32_t damage) {
  DamagePlayer(damage);
  SpawnAtCreatureJoint(item, bite, SpawnBlood);
}
