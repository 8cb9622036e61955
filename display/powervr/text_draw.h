// The PowerVR programs' frame-rate line: its switch (F3 of the screen keys) and the ticks
// it stays on screen after its last update.
#pragma once

#include <cstdint>

extern int32_t FrameRateLineOn;
extern int32_t FrameRateKeepTicks;
