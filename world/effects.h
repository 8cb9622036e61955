// Effect objects, the flip effects and the per-frame sound sources.
#pragma once

#include "world/level_checks.h"
#include "world/level_types.h"

extern int RunningFlipEffect;  // the flip effect run every frame, -1 none
extern int FlipEffectTimer;

// A flip effect acts on the item whose animation asked for it, or on none (null).
using FlipEffectRoutine = void (*)(Item* item);
// Indexed by flip-effect number; an empty entry does nothing.
extern FlipEffectRoutine FlipEffectTable[kFlipEffectCount];

// The level's sound sources and the running flip effect, once per game frame.
void UpdateSoundSources();
