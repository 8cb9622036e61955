// The hidden-mode detector: a secret sequence of the player's moves that finishes the
// level or hands over every gun.
#pragma once

#include <cstdint>

// Where the detector stands: 0 idle, 1 to 7 the steps of the sequence, 8 armed. It lives
// across levels; nothing resets it at a level start.
struct CheatWatchState {
  int32_t state = 0;
  int32_t turn = 0;           // heading changes summed while a turning step runs
  uint16_t last_heading = 0;  // the player's heading at the turning step's last frame
  int16_t last_move = 0;      // the move seen when the armed state ended
};
extern CheatWatchState CheatWatch;

inline constexpr int32_t kCheatIdle = 0;
inline constexpr int32_t kCheatTurningLeft = 5;
inline constexpr int32_t kCheatTurningRight = 6;
inline constexpr int32_t kCheatTurned = 7;
inline constexpr int32_t kCheatArmed = 8;

// One step, once per game frame before the level-complete test.
void WatchCheatSequence();
