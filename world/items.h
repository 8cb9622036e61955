// The item and effect pools: fixed arrays allocated per level, threaded on room lists and
// active lists by 16-bit indices.
#pragma once

#include <cstdint>

#include "world/level_types.h"

extern Item* Items;  // kNumberItems records, allocated by the loader
extern int LevelItemCount;
extern int16_t NextSpareItem;
extern int16_t NextActiveItem;

extern Effect* Effects;  // kNumberEffects records, allocated by the level start
extern int16_t NextFreeEffect;
extern int16_t NextActiveEffect;

void ChainSpareItems(int total);
int16_t AllocItem();
void SetupItem(int16_t item_number);
// One past the last animation of the run an object's row starts: the next loaded figure's
// first animation, or the end of the table.
int32_t ObjectAnimEnd(int16_t object_number);
void KillItem(int16_t item_number);
void ActivateItem(int16_t item_number);
void DeactivateItem(int16_t item_number);
void UnlinkItemFromRoom(int16_t item_number);
void MoveItemToRoom(int16_t item_number, int16_t room);
// Follows the item into the room that now holds it and takes the floor under it.
void FollowFloor(int16_t item_number);
// A new item of the kind where `source_item` is, inactive; kNoItem when no item is free or
// the level did not load the kind.
int16_t SpawnItemAt(int16_t source_item, int16_t object_number);
int ReplaceObjectKind(int16_t old_object, int16_t new_object);

void ResetEffectPool();
int16_t AllocEffect(int16_t room);
void FreeEffect(int16_t fx_number);
void MoveEffectToRoom(int16_t fx_number, int16_t room);
