// The frame every creature kind's control routine runs: the paused check, the dead branch,
// the AI calls, the kind's own state switch, then tilt, head and the move. A kind describes
// itself in a CreatureKind and passes it to CreatureControl each frame.
#pragma once

#include <cstdint>

#include "world/creatures/creature_ai.h"

struct Item;
struct JointOffset;

// What the frame hands a kind's state switch, and what the switch hands back.
struct CreatureFrame {
  CreatureAiInfo info{};
  int16_t angle = 0;  // turned toward the walk-to point this frame
  int16_t tilt = 0;   // set by the switch of a kind that tilts
  int16_t head = 0;   // wanted head angle: the player's bearing when ahead, else 0
};

// Where a kind's tilt goes: the body lean of TiltCreature, the move, or both.
inline constexpr uint8_t kTiltBody = 1;
inline constexpr uint8_t kTiltMove = 2;

struct CreatureKind {
  const char* name = "Creature";  // names the kind when its data is wrong
  int violent = 0;
  int16_t fixed_turn = 0;  // 0: the slot's maximum turn
  uint8_t tilts = 0;       // kTiltBody, kTiltMove
  int16_t death_state = 0;
  int16_t death_anim = 0;  // from the object's first animation; -1: `dies` picks it
  // Once, as the creature dies, after the death animation is set: a kind may pick another
  // death animation, leave items or burst.
  void (*dies)(int16_t item_number) = nullptr;
  // Every frame while dead, in place of the death animation, for a kind that dies its own way.
  void (*dead)(Item* item) = nullptr;
  // Every frame it runs, after the paused check, before anything else.
  void (*begins)(Item* item) = nullptr;
  // A living creature's view of the player, before its mood is updated from it.
  void (*sees)(Item* item, CreatureAiInfo* info) = nullptr;
  // The state switch of a living creature.
  void (*states)(Item* item, CreatureSlot* creature, CreatureFrame* frame) = nullptr;
  // The frame's last step, for a kind that moves its own way (a climb, a change of form);
  // null: MoveCreature.
  int (*move)(int16_t item_number, int16_t angle, int16_t tilt) = nullptr;
};

void CreatureControl(int16_t item_number, const CreatureKind& kind);
// The paused check every creature frame starts with: a creature without a slot asks for one.
// False while it has none and the frame does nothing more. A living creature always needs its
// slot; so does one that is `always_alive`, whatever its hit points say.
bool CreatureHoldsSlot(int16_t item_number, bool always_alive);

// Puts the item into its object's animation `offset` at its first frame; a level whose kind
// lacks that animation stops the game with a message naming the kind.
void SetCreatureAnim(Item* item, int offset, const char* name);

// Whether any of the meshes in `mask` touched the player this frame.
bool TouchesPlayer(const Item* item, uint32_t mask);

// An attack state hurts once a playing: 1 while the required state is 0, which then becomes
// `next`, both blocking a second hit and leading the animation on; else 0.
int TakeAttackLatch(Item* item, int16_t next);
// The player loses the hit points and is marked hit.
void DamagePlayer(int32_t damage);
// A bite: DamagePlayer and blood at the bite point of the creature.
void BitePlayer(const Item* item, const JointOffset* bite, int32_t damage);
