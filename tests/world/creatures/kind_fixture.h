// A written level with one creature of a kind's figure, placed active and holding a slot,
// for the tests of each kind's state switch and of its whole frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "tests/world/creatures/creature_levels.h"
#include "tools/creature_figure.h"
#include "world/creatures/creature_frame.h"

namespace testsupport {

class CreatureKindTest : public testing::Test {
 protected:
  // Loads the plan with the figure and a creature of it on square (xi, zi); the player
  // stands on the plan's first open square with 1000 hit points. `edit` may add to the level
  // before it is written.
  void Load(const BoxPlan& plan, const tools::CreatureFigure& figure, int xi, int zi,
            int16_t heading = 0,
            const std::function<void(tools::LevelDescription&)>& edit = nullptr);
  // Load on a fresh table of kinds (as between levels), with a one-mesh figure for each
  // object in `drops`, then Wake.
  void LoadWithDrops(const BoxPlan& plan, const tools::CreatureFigure& figure,
                     const std::vector<int>& drops, int xi, int zi);
  // Makes the creature active and gives it a slot.
  void Wake();
  Item& creature();
  CreatureSlot& slot();
  // The creature in `state` (the goal 99 unless given, so that a goal left alone shows), the
  // slot in `mood`, the player at 1000 hit points and no effects about.
  void Pose(int16_t state, int16_t required, uint32_t touch, uint8_t mood, int16_t goal = 99);
  // A view of the player for the switch, the creature turning 301 this frame.
  static CreatureFrame View(bool ahead, int32_t distance, bool bite = false);
  // One run of the kind's state switch on this view of the player.
  void Switch(const CreatureKind& kind, CreatureFrame* frame);
  // Active effects of an object.
  int EffectCount(int16_t object) const;

  BoxPlan plan_{{"."}};
  CreatureLevel level_;
  int16_t item_ = -1;
};

}  // namespace testsupport
