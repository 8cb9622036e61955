// Effect objects, the flip effects and the per-frame sound sources.
#pragma once

#include <cstdint>

#include "world/level_checks.h"
#include "world/level_types.h"

extern int RunningFlipEffect;  // the flip effect run every frame, -1 none
extern int FlipEffectTimer;

constexpr int16_t kBloodObject = 158;

// A blood effect at a point, moving along `y_rotation` at `speed`; its number, or -1 when
// the effect pool is used up.
int16_t SpawnBlood(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t y_rotation,
                   int16_t room_number);

// A flip effect acts on the item whose animation asked for it, or on none (null).
using FlipEffectRoutine = void (*)(Item* item);
// Indexed by flip-effect number; an empty entry does nothing.
extern FlipEffectRoutine FlipEffectTable[kFlipEffectCount];

// Sparkles at the item's meshes whose bits are set in the mask.
void SpawnSparkles(Item* item, uint32_t mesh_mask);
// A splash at the water surface above the item.
void SpawnSplash(Item* item);

// The level's sound sources and the running flip effect, once per game frame.
void UpdateSoundSources();
