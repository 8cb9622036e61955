// The player item and its own data.
#pragma once

#include <cstdint>

#include "world/creatures/creature_ai.h"
#include "world/level_types.h"

enum GunStatus : int16_t {
  kHandsFree = 0,
  kHandsBusy = 1,
  kGunDraw = 2,
  kGunUndraw = 3,
  kGunReady = 4,
};

struct PlayerData {
  int16_t item_number = 0;
  int16_t gun_status = kHandsFree;
  int16_t current_strength = 0;  // of the water current the player is caught in
  CreaturePath path;             // the current's sink: required box and goal point
};

extern Item* PlayerItem;
extern PlayerData Player;
