// A hall with the player's figure for the trap and scenery tests: items of our trap figures
// placed in it, the level loaded through the game's loader with an effect pool, and small
// helpers to trigger items, run their controls and count effects.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/world/player/player_level.h"
#include "tools/trap_figures.h"
#include "world/collision.h"
#include "world/level_types.h"

namespace testsupport {

class TrapLevel {
 public:
  using Edit = std::function<void(tools::LevelDescription&)>;

  // Room 0 is 10 x 10 squares (open 1 to 8), floor 0, ceiling -16 (4096 units); `edit`
  // adds figures and items (AddItem) before the load.
  bool Load(const Edit& edit);

  // An item of `object` in the middle of square (xi, zi) of room 0, at height y; its number.
  static int16_t AddItem(tools::LevelDescription& level, int16_t object, int xi, int zi,
                         int32_t y = 0, int16_t heading = 0);

  // The item's trigger on or off, as a completed trigger leaves it.
  static void Trigger(int16_t item_number, bool on);
  // On the active list with its status active, as a trigger starts it.
  static void Start(int16_t item_number);
  // The item's control routine `count` times (or until it leaves the active list).
  static void Control(int16_t item_number, int count = 1);
  // Killed items leave the list but keep their active bit.
  static bool OnActiveList(int16_t item_number);
  // Every active effect's control once.
  static void EffectControls();
  static int CountEffects(int16_t object);
  static std::vector<int16_t> EffectsOf(int16_t object);

  // Draws of the control generator from `seed`, which is set again afterwards.
  static std::vector<int32_t> Draws(int32_t seed, int count);

  // A collision record of the player's pass: its radius, pushes and jolts allowed.
  static CollisionRecord PlayerRecord();

  Item& player() const { return level_.player(); }
  // Game frames of the player with this input word.
  void Frames(int count, int32_t input) { level_.Frames(count, input); }
  int anim() const { return level_.anim(); }

 private:
  PlayerLevel level_;
  std::vector<Effect> effects_;
};

}  // namespace testsupport
