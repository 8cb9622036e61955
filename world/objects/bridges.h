// Bridges: walkable floors that are items, flat or rising 256 or 512 over one square.
#pragma once

#include <cstdint>

#include "world/level_types.h"

// How far along a sloping bridge (x, z) lies, 0 to 1023 from its low edge.
int32_t GetBridgeOffset(const Item* item, int32_t x, int32_t z);

void BridgeFlatFloor(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);
void BridgeFlatCeiling(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);
void BridgeTilt1Floor(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);
void BridgeTilt1Ceiling(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);
void BridgeTilt2Floor(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);
void BridgeTilt2Ceiling(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);
