// Effect objects and flip effects.
#pragma once

extern int RunningFlipEffect;  // the flip effect run every frame, -1 none
extern int FlipEffectTimer;
