// The display entry points the shared game code calls; each program links its own layer.
#pragma once

#include <cstdint>

// 1 while the board draws the frames, 0 on the software path.
extern int32_t BoardActive;

void S_CloseBoard();
