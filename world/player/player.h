// The player character: its item, its data record and its per-frame control.
#pragma once

#include <cstdint>

#include "world/level_types.h"

// The head of the player's data record; the fields after death_count come with the
// player's movement code.
struct PlayerRecord {
  int16_t item_number;
  int16_t gun_status;
  int16_t gun_type;
  int16_t request_gun_type;
  int16_t pending_fall_speed;
  int16_t water_status;
  int16_t reserved;
  int16_t hit_frame;
  int16_t hit_direction;
  int16_t air;
  int16_t dive_count;
  int16_t death_count;  // game frames since the player died, 0 while alive
};
extern PlayerRecord PlayerData;

// The item of object kind 0, null until a level has placed it.
extern Item* PlayerItem;

// The player's game frame, after every other item and effect has run.
void PlayerControl();
