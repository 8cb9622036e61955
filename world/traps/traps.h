// Traps.
#pragma once

#include "world/level_types.h"

// Sets the player alight when it stands on the floor.
void LavaBurnPlayer(Item* item);
