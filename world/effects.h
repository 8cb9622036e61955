// Effect objects, the flip effects and the per-frame sound sources.
#pragma once

#include <cstdint>

#include "world/level_checks.h"
#include "world/level_types.h"
#include "world/line_of_sight.h"

extern int RunningFlipEffect;  // the flip effect run every frame, -1 none
extern int FlipEffectTimer;

// Effect kinds (sprite sequences) and the splash emitter item.
constexpr int16_t kExplosionObject = 151;
constexpr int16_t kSplashObject = 153;
constexpr int16_t kBubbleObject = 155;
constexpr int16_t kBloodObject = 158;
constexpr int16_t kRicochetObject = 164;
constexpr int16_t kSparkleObject = 165;
constexpr int16_t kSplashEmitterObject = 170;

// A blood effect at a point, moving along `y_rotation` at `speed`; its number, or -1 when
// the effect pool is used up.
int16_t SpawnBlood(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t y_rotation,
                   int16_t room_number);
// A ricochet spark at the point, with its sound.
void SpawnRicochet(const GameVector* position);
// A sparkle somewhere inside each sphere of the item whose bit (1 << sphere) is in the mask.
void SpawnSparkles(Item* item, uint32_t mesh_mask);
// None to two air bubbles from the item's joint 14, with their sound when there are any.
void SpawnBubbles(Item* item);
// Ten splash sprites on the water surface at the item, with their sound.
void SpawnSplash(Item* item);

// Every `delay` calls the effect's sprite steps back once; the effect is freed once its
// sequence is used up.
void StepSpriteEvery(int16_t fx_number, int16_t delay);

// Control routines of the effect kinds, each given the effect number.
void ExplosionControl(int16_t fx_number);
void SplashControl(int16_t fx_number);
void BubbleControl(int16_t fx_number);
void BloodControl(int16_t fx_number);
void RicochetControl(int16_t fx_number);
void SparkleControl(int16_t fx_number);
// Control routine of the splash emitter item.
void SplashEmitterControl(int16_t item_number);

// A flip effect acts on the item whose animation asked for it, or on none (null).
using FlipEffectRoutine = void (*)(Item* item);
// Indexed by flip-effect number.
extern FlipEffectRoutine FlipEffectTable[kFlipEffectCount];

// The flip effects, in table order (0 to 16). Those that act on an item do nothing without
// one; the timed ones count FlipEffectTimer up and end by clearing RunningFlipEffect.
void FxTurnAround(Item* item);
void FxFloorShake(Item* item);
void FxReturnToStand(Item* item);
// Entry 3 is SpawnBubbles.
void FxFinishLevel(Item* item);
void FxQuakeSounds(Item* item);
void FxSoundSweep(Item* item);
void FxSingleSound(Item* item);
void FxDelayedSound(Item* item);
void FxFallingSoundWithStart(Item* item);
void FxFallingSound(Item* item);
void FxThud(Item* item);
void FxEmptyHands(Item* item);
void FxFlipMap(Item* item);
void FxSwapGunMeshes(Item* item);
void FxTwoPartSound(Item* item);
void FxFlicker(Item* item);

// The level's sound sources and the running flip effect, once per game frame.
void UpdateSoundSources();
