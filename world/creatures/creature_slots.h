// Creature slots: the AI records handed to active creatures.
#pragma once

#include <cstdint>

// At level start: every slot free.
void SetupCreatureSlots();
// 1 when the item holds a slot afterwards, 0 when none could be had.
int UnpauseBaddie(int16_t item_number, int always);
