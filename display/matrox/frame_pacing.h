// Frame pacing on the 60 Hz tick counter.
#pragma once

#include <cstdint>

// Ticks since the counter was last seen (LastSeenTick, shared with the other tick readers),
// waiting until at least `minimum` changes of the counter have been seen; every observed
// change counts one, however far the counter moved.
int32_t PaceFrame(int32_t minimum);
