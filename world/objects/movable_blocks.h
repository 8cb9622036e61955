// Movable and raising blocks.
#pragma once

#include <cstdint>

#include "world/level_types.h"

// Moves the floor of the square under the item by `height` units (negative raises it) and
// marks the square's box blocked while the floor is raised.
void ChangeSectorFloor(Item* item, int32_t height);
