// The level sequence and the game loop.
#pragma once

#include <cstdint>

extern int32_t CurrentLevel;
extern int32_t LevelComplete;  // set by the world to end the level

// What the ring should do next frame: 1 nothing, 0 / -1 / -2 open it in game / load / save
// mode, 2 open it in game-over mode.
inline constexpr int32_t kRequestIdle = 1;
inline constexpr int32_t kRequestRing = 0;
inline constexpr int32_t kRequestLoadRing = -1;
inline constexpr int32_t kRequestSaveRing = -2;
inline constexpr int32_t kRequestGameOver = 2;
extern int32_t InventoryRequest;

// 1 when level n is loaded and set up, 0 when it could not be.
int StartLevel(int32_t n);
