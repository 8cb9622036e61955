#include "world/effects.h"

FlipEffectRoutine FlipEffectTable[kFlipEffectCount] = {};

// No sound source plays yet.
void UpdateSoundSources() {}
