/*
 * Tests a straight line against the sector grid by walking it twice, once across the x boundaries
 * and once across the z ones, and pulls the target back to whatever stops it. Both walks share
 * StepAlong, which takes its two axes as member pointers. LineOfSight walks the axis with the
 * smaller difference first, so the longer walk runs only to the already shortened target.
 * ClipToFloorCeiling then checks the end point.
 */
#include "world/line_of_sight.h"

#include <cstdlib>

#include "world/floor.h"

namespace {

// Walks the line across the boundaries of the `along` axis, following the `across` axis
// and y by their slopes (10 fraction bits per unit along).
int StepAlong(const GameVector* start, GameVector* target, int32_t GameVector::*along,
              int32_t GameVector::*across) {
  const int32_t d = target->*along - start->*along;
  if (d == 0) return 1;
  const int32_t slope_across = ((target->*across - start->*across) << 10) / d;
  const int32_t slope_y = ((target->y - start->y) << 10) / d;
  int16_t room = start->room_number;

  const int step = d < 0 ? -1 : 1;
  // The first boundary is the edge of the start's square on the side the line leaves by.
  int32_t edge = d < 0 ? start->*along & ~1023 : start->*along | 1023;
  // The first step is a partial one. From 1500 heading up, edge is 2047 and edge + step is 2048,
  // the next square; heading down they are 1024 and 1023.
  GameVector at{};
  at.*across = start->*across + ((slope_across * (edge - start->*along)) >> 10);
  at.y = start->y + ((slope_y * (edge - start->*along)) >> 10);
  auto blocked = [&](int32_t along_value) {
    GameVector p = at;
    p.*along = along_value;
    const Sector* sector = FindSector(p.x, p.y, p.z, &room);
    return p.y > GetHeight(sector, p.x, p.y, p.z) || p.y < GetCeiling(sector, p.x, p.y, p.z);
  };
  while (d < 0 ? edge > target->*along : edge < target->*along) {
    at.*along = edge;
    if (blocked(edge)) {
      *target = at;
      target->room_number = room;
      return -1;
    }
    // The probe past the edge may change room, but a hit there leaves the target on the near side,
    // so the room from before the probe is the one to store.
    const int16_t near_room = room;
    if (blocked(edge + step)) {
      *target = at;
      target->room_number = near_room;
      return 0;
    }
    edge += step * 1024;
    at.*across += step * slope_across;
    at.y += step * slope_y;
  }
  target->room_number = room;
  return 1;
}

}  // namespace

int StepAlongZ(const GameVector* start, GameVector* target) {
  return StepAlong(start, target, &GameVector::z, &GameVector::x);
}

int StepAlongX(const GameVector* start, GameVector* target) {
  return StepAlong(start, target, &GameVector::x, &GameVector::z);
}

int ClipToFloorCeiling(const GameVector* start, GameVector* target, const Sector* sector) {
  const int32_t dx = target->x - start->x;
  const int32_t dy = target->y - start->y;
  const int32_t dz = target->z - start->z;
  // Called only when the height lies strictly between start and target, so dy is never 0 in these
  // divisions.
  auto clip_to = [&](int32_t height) {
    target->x = start->x + (height - start->y) * dx / dy;
    target->z = start->z + (height - start->y) * dz / dy;
    target->y = height;
  };
  const int32_t floor = GetHeight(sector, target->x, target->y, target->z);
  if (floor < target->y && floor > start->y) {
    clip_to(floor);
    return 0;
  }
  const int32_t ceiling = GetCeiling(sector, target->x, target->y, target->z);
  if (ceiling > target->y && ceiling < start->y) {
    clip_to(ceiling);
    return 0;
  }
  return 1;
}

int LineOfSight(const GameVector* start, GameVector* target) {
  const bool z_longer = std::abs(target->z - start->z) > std::abs(target->x - start->x);
  const int first = z_longer ? StepAlongX(start, target) : StepAlongZ(start, target);
  const int second = z_longer ? StepAlongZ(start, target) : StepAlongX(start, target);
  // A -1 goes on to the clip, which can put the target on the exact floor or ceiling height.
  if (second == 0) return 0;
  const Sector* sector = FindSector(target->x, target->y, target->z, &target->room_number);
  if (!ClipToFloorCeiling(start, target, sector)) return 0;
  return first == 1 && second == first ? 1 : 0;
}
