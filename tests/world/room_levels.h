// Small levels of walled rooms for the floor, trigger and line-of-sight tests, made with
// our level writer and loaded through the game's loader.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/fixtures/level_fixture.h"
#include "tools/level_writer.h"

namespace testsupport {

// A room of open squares inside a ring of walls; heights in 256-unit steps.
tools::LevelRoom WalledRoom(int32_t x, int32_t z, int x_sectors, int z_sectors, int floor,
                            int ceiling);

// The minimal level's objects and player on these rooms; the player stands in room 0's
// square (1, 1).
tools::LevelDescription LevelOfRooms(std::vector<tools::LevelRoom> rooms);

// Joins square (xi, zi) of `room` to room `to` through a portal entry.
void AddPortal(tools::LevelDescription& level, int room, int xi, int zi, int to);

// Stacks square (xi, zi) of room `upper` on the same square of room `lower`.
void Stack(tools::LevelDescription& level, int upper, int lower, int xi, int zi);

// World coordinate of the middle of square i of a room starting at `origin`.
inline int32_t SquareMiddle(int32_t origin, int i) {
  return origin + i * 1024 + 512;
}

}  // namespace testsupport
