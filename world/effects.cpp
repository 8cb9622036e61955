#include "world/effects.h"

int RunningFlipEffect = -1;
int FlipEffectTimer;
