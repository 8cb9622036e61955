// Effect objects and flip effects.
#pragma once

#include <cstdint>

extern int RunningFlipEffect;  // the flip effect run every frame, -1 none
extern int FlipEffectTimer;

constexpr int16_t kBloodObject = 158;

// A blood effect at a point, moving along `y_rotation` at `speed`; its number, or -1 when
// the effect pool is used up.
int16_t SpawnBlood(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t y_rotation,
                   int16_t room_number);
