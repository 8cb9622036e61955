// Levels with the player's figure for the player tests: rooms from the room builders, the
// figure and its animation set, loaded through the game's loader, and the player set up and
// stepped frame by frame with scripted input.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/world/room_levels.h"
#include "tools/player_figure.h"

struct Item;

namespace testsupport {

class PlayerLevel {
 public:
  // Adds the figure, loads the level (gtest failure on a refused level) and sets the player
  // up as a level start does.
  bool Load(tools::LevelDescription level);
  // One game frame of the player with this input word.
  void Frame(int32_t input);
  void Frames(int count, int32_t input);
  // Frames until the player's current state is `state`, at most `limit`; true when reached.
  bool RunUntilState(int16_t state, int32_t input, int limit);
  Item& player() const;
  // The player's animation within its own set.
  int anim() const;

 private:
  LevelFixture fixture_;
};

}  // namespace testsupport
