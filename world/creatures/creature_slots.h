// Creature slots: the AI records handed to active creatures.
#pragma once

#include <cstdint>

// At level start: every slot free.
void SetupCreatureSlots();
// The one evasive gunman registered in the level, -1 none; the level start forgets it.
extern int16_t EvasiveGunmanItem;

// 1 when the item holds a slot afterwards, 0 when none could be had.
int UnpauseBaddie(int16_t item_number, int always);
