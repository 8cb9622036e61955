// Save games and the in-memory save block.
#pragma once

#include <cstdint>

struct SaveGameBlock {
  uint16_t secrets_found;  // one bit per secret of the level being played
};
extern SaveGameBlock SaveGame;
