// Levels for the creature tests: one walled room whose open squares are each a box of their
// own, joined to their neighbours along an edge, with creatures of our beast figure on them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/fixtures/level_fixture.h"
#include "tools/level_writer.h"
#include "world/level_types.h"

namespace testsupport {

// A grid of x by z squares. `plan` gives a row of characters per z, one per x: '.' an open
// square at floor 0, a digit d an open square d x 256 higher (floor -d x 256), '#' a wall.
// Boxes are numbered in the order of the open squares, x-major (as the room's sectors).
struct BoxPlan {
  std::vector<std::string> rows;
  int x_squares() const { return static_cast<int>(rows[0].size()); }
  int z_squares() const { return static_cast<int>(rows.size()); }
  bool Open(int xi, int zi) const {
    return rows[static_cast<size_t>(zi)][static_cast<size_t>(xi)] != '#';
  }
  int Floor(int xi, int zi) const;  // world y of the square's floor
  // The box of square (xi, zi), -1 for a wall.
  int16_t BoxOf(int xi, int zi) const;
};

// The plan's room (origin 0, 0, one wall square round it) with its boxes, overlaps and
// zones, the player in the middle of the first open square, and the beast figure for each
// creature object given.
tools::LevelDescription PlannedLevel(const BoxPlan& plan, const std::vector<int>& creatures);

// Middle of plan square i along an axis, in world units.
inline int32_t PlanMiddle(int i) {
  return (i + 1) * 1024 + 512;
}

// Adds a creature item of `object` in the middle of plan square (xi, zi), facing `heading`;
// returns its item number as the loader will number it.
int16_t PlaceCreature(tools::LevelDescription& level, const BoxPlan& plan, int object, int xi,
                      int zi, int16_t heading = 0);

// Loads the level and starts it as the level start does for creatures: the slot table, the
// map unflipped, the camera at the player.
class CreatureLevel {
 public:
  bool Load(const tools::LevelDescription& level);
  LevelFixture& fixture() { return fixture_; }
  // An empty effect pool.
  void ResetEffects();

 private:
  LevelFixture fixture_;
  std::vector<Effect> effects_;
};

// How many control numbers were drawn since the generator was seeded with `seed`, found
// from the next number it gives; -1 when more than 64.
int DrawsSince(int32_t seed);
// Seeds the control generator so that its next number lies in [low, high); the seed.
int32_t SeedNextDraw(int32_t low, int32_t high);
// Seeds it so that its next numbers lie in these ranges [low, high), in turn; the seed. A
// test fails when no seed below a million does.
struct DrawRange {
  int32_t low = 0, high = 32768;
};
int32_t SeedDraws(std::initializer_list<DrawRange> draws);

}  // namespace testsupport
