// The picture of a running level a save keeps: the flip map, the level cameras' flags,
// the kept groups of every level item, the player's record and the running flip effect.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "frontend/save_games.h"
#include "world/level_types.h"
#include "world/player/player_image.h"

// What a creature's AI slot keeps across a save.
struct SavedCreature {
  int16_t head_rotation = 0;
  int16_t neck_rotation = 0;
  int16_t maximum_turn = 0;
  uint16_t flags = 0;
  uint8_t mood = 0;
};

// One level item's kept groups; which of them the bytes hold is its object type's business.
struct SavedItem {
  Position3D pos{};
  int16_t room_number = 0, speed = 0, fall_speed = 0;
  int16_t current_anim_state = 0, goal_anim_state = 0, required_anim_state = 0;
  int16_t anim_number = 0, frame_number = 0;
  int16_t hit_points = 0;
  uint16_t packed_flags = 0;  // flags word, status in the low five bits
  int16_t timer = 0;
  SavedCreature creature;
};

// Packed status bits of SavedItem::packed_flags.
inline constexpr uint16_t kPackedActive = 1 << 0;
inline constexpr uint16_t kPackedStatusShift = 1;
inline constexpr uint16_t kPackedGravity = 1 << 3;
inline constexpr uint16_t kPackedCollidable = 1 << 4;

struct SavedState {
  int32_t flip_status = 0;
  std::array<uint8_t, 10> flip_groups{};  // bits 8 to 15 of each group's word
  std::vector<uint16_t> camera_flags;
  std::vector<SavedItem> items;  // the level file's items, in order
  PlayerImage player{};
  int32_t flip_effect = -1;
  int32_t flip_effect_timer = 0;
};

// The running level's picture, serialised into `buffer` (kSaveStateBytes, zero-filled
// first); a picture that does not fit stops the game.
void WriteSavedState(uint8_t* buffer);
// False unless every number in the buffer fits the level just loaded.
bool ReadSavedState(const uint8_t* buffer, SavedState* state);
// Puts a checked picture back over the level just loaded.
void ApplySavedState(const SavedState& state);
