// Frame pacing on the 60 Hz tick counter.
#pragma once

#include <cstdint>

// The tick counter when the last frame was presented.
extern uint32_t PreviousFrameTick;

// Ticks since the last frame, waiting until at least `minimum` changes of the counter have
// been seen; every observed change counts one, however far the counter moved.
int32_t PaceFrame(int32_t minimum);
