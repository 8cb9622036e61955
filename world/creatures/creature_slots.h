// Creature slots: the eight AI records handed to active creatures, and the path records
// they and the player's current use.
#pragma once

#include <cstdint>

struct CreaturePath;
struct CreatureSlot;
struct Item;

inline constexpr int kCreatureSlotCount = 8;
extern CreatureSlot* CreatureSlots;  // kCreatureSlotCount records in the game arena
extern int32_t CreatureSlotsInUse;   // slots with an item

// At level start: the slot table and a node buffer per slot, every slot free.
void SetupCreatureSlots();
// The one evasive gunman registered in the level, -1 none; the level start forgets it.
extern int16_t EvasiveGunmanItem;

// 1 when the item holds a slot afterwards, 0 when none could be had. With `always` the item
// takes the slot of the holder farthest from the camera even when it is farther still.
int UnpauseBaddie(int16_t item_number, int always);
// Gives the item's slot back; nothing when it holds none.
void DisableCreatureAI(int16_t item_number);
void AssignCreatureSlot(int16_t item_number, int slot);
// Sets the item's box and lists the boxes of its zone, in either state of the flip map.
void BuildZoneList(Item* item);

// Gives the path record a cleared node buffer of one node per box; 1.
int CreatePathRecord(CreaturePath* path);
void ClearPathRecord(CreaturePath* path);
