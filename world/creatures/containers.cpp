/*
 * Keeps a creature inside another item until it is let out. HoldCreature allocates the creature at
 * set-up and stores its item number behind the holder's data pointer; ContainedCreature reads it
 * back and ReleaseCreature activates it. The container here bursts when triggered or approached,
 * while other holders can call the same three functions.
 */
#include <cstdlib>

#include "platform/game_system.h"
#include "world/control.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

constexpr int16_t kNoCreature = -1;
constexpr int16_t kContainerBurst = 1;   // goal state once it has burst
constexpr int kCreatureContainerLate = 181;  // bursts as soon as it runs
constexpr uint32_t kShellMeshes = 0x00fffe00;  // meshes 9-23 fly off; 0-8 stay standing
constexpr uint32_t kContainerMeshes = 0x00ffffff;
constexpr int32_t kContainerReach = 4096;

// The creature's object by the container's activation bits.
int16_t ContainedObject(uint16_t flags) {
  // The values are single bits: 0x400 >> 9 is 2 and gives object 23, but two bits together, such
  // as 3, fall to the default 20.
  switch ((flags & kItemCodeBits) >> 9) {
    case 1:
      return 21;
    case 2:
      return 23;
    case 4:
      return 34;
    case 8:
      return 22;
    default:
      return 20;
  }
}

}  // namespace

int16_t ContainedCreature(const Item* container) {
  if (container->data == nullptr) return kNoCreature;
  return *static_cast<const int16_t*>(container->data);
}

int16_t HoldCreature(Item* holder, int16_t object) {
  // The record starts at -1 and gets a number only after SetupItem, so each early return leaves a
  // holder that reads as empty.
  auto* inside = static_cast<int16_t*>(game_malloc(sizeof(int16_t), 0));
  *inside = kNoCreature;
  holder->data = inside;
  // A level without the creature's kind gets an empty holder rather than a creature set up
  // from an empty row.
  if (!(ObjectTypeTable[object].flags & kObjectLoaded)) return kNoCreature;
  const int16_t number = AllocItem();
  if (number == kNoItem) return kNoCreature;
  Item& creature = Items[number];
  creature.object_number = object;
  creature.room_number = holder->room_number;
  creature.pos = holder->pos;
  creature.flags = kItemOneShot;
  creature.shade = -1;
  SetupItem(number);
  *inside = number;
  ++LevelItemCount;
  return number;
}

void ReleaseCreature(const Item* holder, int always) {
  const int16_t inside = ContainedCreature(holder);
  if (inside == kNoCreature) return;
  Item& creature = Items[inside];
  creature.touch_bits = 0;
  ActivateItem(inside);
  // When UnpauseBaddie returns 0 the creature has been activated but stays invisible.
  SetItemStatusField(creature, UnpauseBaddie(inside, always) ? kItemActive : kItemInvisible);
}

void InitCreatureContainer(int16_t item_number) {
  Item& item = Items[item_number];
  HoldCreature(&item, ContainedObject(item.flags));
  // Cleared only after the bits have chosen the creature; a one-shot flag seen by the control
  // routine was therefore set later.
  item.flags = 0;
  item.mesh_bits = ~kShellMeshes;
}

void CreatureContainerControl(int16_t item_number) {
  Item& item = Items[item_number];
  // The goal state doubles as the mark that it has burst, so the creature is released once while
  // the animation keeps running.
  if (item.goal_anim_state != kContainerBurst) {
    const bool near = std::abs(PlayerItem->pos.x - item.pos.x) < kContainerReach &&
                      std::abs(PlayerItem->pos.y - item.pos.y) < kContainerReach &&
                      std::abs(PlayerItem->pos.z - item.pos.z) < kContainerReach;
    if ((item.flags & kItemOneShot) || item.object_number == kCreatureContainerLate || near) {
      item.goal_anim_state = kContainerBurst;
      item.status &= ~kStatusCollidable;
      // Set-up masked meshes 9-23; they are turned on just before they are thrown off.
      item.mesh_bits = kContainerMeshes;
      ExplodeItemMeshes(item_number, kShellMeshes, 0);
      ReleaseCreature(&item, 0);
    }
  }
  AnimateItem(&item);
}
