// Line of sight through the rooms: whether the straight line between two points stays in
// open space, walked across the sector grid, and where it first meets a wall, floor or
// ceiling.
#pragma once

#include <cstdint>

#include "world/level_types.h"

struct GameVector {
  int32_t x, y, z;
  int16_t room_number;
  friend bool operator==(const GameVector&, const GameVector&) = default;
};

// 1 when the line is clear, else 0 with the target moved back to the first blocked point;
// the target's room is updated either way. The start's room must hold the start.
int LineOfSight(const GameVector* start, GameVector* target);
// The walks across the z and the x square boundaries: 1 clear, 0 blocked at a boundary
// (solid beyond), -1 blocked inside a square (under the floor or over the ceiling).
int StepAlongZ(const GameVector* start, GameVector* target);
int StepAlongX(const GameVector* start, GameVector* target);
// 1 when the target lies between the floor and ceiling of its sector, else 0 after moving
// it back along the line onto that floor or ceiling.
int ClipToFloorCeiling(const GameVector* start, GameVector* target, const Sector* sector);
