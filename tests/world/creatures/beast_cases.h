// Table runs of a creature kind's state switch: each case poses the creature and the view of
// the player, seeds the control numbers to fall where the case says, runs the switch once and
// checks what it set, what it drew and what the player lost.
#pragma once

#include <cstdint>
#include <utility>
#include <functional>
#include <vector>

#include "tests/world/creatures/kind_fixture.h"

namespace testsupport {

// The goal and the head a case starts with, so that leaving them alone shows.
inline constexpr int16_t kGoalLeft = 99;
inline constexpr int16_t kHeadBefore = 1234;
inline constexpr uint16_t kFlagsLeft = 0xffff;

struct SwitchCase {
  const char* what = "";
  int16_t state = 0;
  int16_t required = 0;
  uint8_t mood = 0;
  bool ahead = false, bite = false;
  int32_t distance = 0;
  int16_t angle = 0;   // the player's bearing
  int16_t facing = 0;  // the creature's bearing from the player: 0 looks at it
  bool same_zone = false;
  uint32_t touch = 0;
  uint16_t flags = 0;  // the slot's
  bool shot = false;   // the creature's hit flag
  int16_t player_hit_points = 1000;
  std::vector<std::pair<int32_t, int32_t>> draws = {};  // each number drawn, in order, lies here
  // Expected.
  int16_t goal = kGoalLeft;
  int16_t required_after = 0;
  int32_t damage = 0;
  bool blood = false;
  bool unmarked = false;  // the damage leaves the player's hit flag alone
  int16_t turn = -1;      // the slot's maximum turn; -1 not looked at
  bool leans = false;     // the tilt is the turn of the frame
  int16_t head = kHeadBefore;
  uint16_t flags_after = kFlagsLeft;
};

// Seeds the control generator so that its numbers fall, in order, in the ranges given; the
// seed.
int32_t SeedDraws(const std::vector<std::pair<int32_t, int32_t>>& ranges);

class BeastKindTest : public CreatureKindTest {
 protected:
  // As Load, with the figures of several kinds; the creature is of `object`.
  void LoadKinds(const BoxPlan& plan, const std::vector<tools::CreatureFigure>& figures, int object,
                 int xi, int zi, int16_t heading = 0,
                 const std::function<void(tools::LevelDescription&)>& edit = nullptr);
  void RunSwitchCases(const CreatureKind& kind, const std::vector<SwitchCase>& cases);
  // Puts the creature into its object's animation `offset` and that animation's state.
  void PlayAnim(int offset);
};

}  // namespace testsupport
