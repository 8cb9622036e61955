// The game-flow state shared by the level sequence, the ring and the world.
#pragma once

#include <cstdint>

extern int32_t CurrentLevel;
// Set by the world to end the level.
extern int32_t LevelComplete;
// Set by the ring once the title has sat idle long enough for the demo.
extern int32_t IdleFlag;

// What the ring should do next frame: 1 nothing, 0 / -1 / -2 open it in game / load / save
// mode, 2 open it in game-over mode.
inline constexpr int32_t kRequestIdle = 1;
inline constexpr int32_t kRequestRing = 0;
inline constexpr int32_t kRequestLoadRing = -1;
inline constexpr int32_t kRequestSaveRing = -2;
inline constexpr int32_t kRequestGameOver = 2;
extern int32_t InventoryRequest;
