// The level sequence and the game loop.
#pragma once

#include <cstdint>

extern int32_t LevelComplete;  // set by the world to end the level
