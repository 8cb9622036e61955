/*
 * Loads a level into the game's globals and steps the player through it on given input words. The
 * other calls work on those globals, so a successful Load comes first.
 */
#include "tests/world/player/player_level.h"

#include <gtest/gtest.h>

#include "frontend/level_sequence.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "world/camera.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace testsupport {

bool PlayerLevel::Load(tools::LevelDescription level) {
  tools::AddPlayerFigure(level);
  if (fixture_.Load(level) != 1) {
    ADD_FAILURE() << MessageBuffer;
    return false;
  }
  // Cleared before SetupPlayer, so nothing from an earlier level carries over.
  Player = PlayerData{};
  Camera = CameraRecord{};
  CurrentLevel = 1;
  SetupPlayer();
  return true;
}

void PlayerLevel::Frame(int32_t input) {
  InputFlags = input;
  PlayerControl();
}

void PlayerLevel::Frames(int count, int32_t input) {
  for (int i = 0; i < count; ++i) Frame(input);
}

bool PlayerLevel::RunUntilState(int16_t state, int32_t input, int limit) {
  for (int i = 0; i < limit; ++i) {
    if (PlayerItem->current_anim_state == state) return true;
    Frame(input);
  }
  // The loop tests before each frame, so a state reached on the last allowed frame shows only
  // here.
  return PlayerItem->current_anim_state == state;
}

Item& PlayerLevel::player() const {
  return *PlayerItem;
}

int PlayerLevel::anim() const {
  // With anim_index 100, anim_number 111 gives 11.
  return PlayerItem->anim_number - ObjectTypeTable[kPlayerObject].anim_index;
}

}  // namespace testsupport
