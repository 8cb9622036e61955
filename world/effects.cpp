#include "world/effects.h"

int RunningFlipEffect = -1;
int FlipEffectTimer;
FlipEffectRoutine FlipEffectTable[kFlipEffectCount] = {};

// No sound source plays yet.
void UpdateSoundSources() {}
