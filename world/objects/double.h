// The mirrored double (object kind 6): a copy of the player, posed as the player is, standing
// where the player would be turned half a turn about a fixed upright axis, and falling to its
// death once the player stands high enough above its floor.
#pragma once

#include <cstdint>

#include "world/level_types.h"

inline constexpr int16_t kDoubleObject = 6;

// The upright axis the double is mirrored about: the double's x and z are these less the
// player's.
inline constexpr int32_t kDoubleMirrorX = 73728;
inline constexpr int32_t kDoubleMirrorZ = 122880;

// 0 while the double copies the player, -1 once it has started to fall (its data field).
int16_t DoubleFlag(const Item& item);

void InitialiseDouble(int16_t item_number);
void DoubleControl(int16_t item_number);
void DrawPlayerDouble(Item* item);
