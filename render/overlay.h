// The game information drawn over the view: bars, ammunition and pick-ups.
#pragma once

#include <cstdint>

// Frames for which the health bar stays on screen; the level start sets it, the control
// phase counts it down once per game frame.
extern int32_t HealthBarTimer;

// Health and air bars, the ammunition text and the pick-up display of the frame.
void DrawGameInfo();
