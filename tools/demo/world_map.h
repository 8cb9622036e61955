// Levels described as rooms of floor squares: each room says, square by square, where the
// floor and ceiling are and how they slope, and the builder makes everything the level file
// needs from that: room geometry facing the right way, wall rings, portals and doorways
// between rooms that touch, openings into rooms above and below, the floor-data lists,
// lighting of the vertices, and one creature box per open square with its overlaps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/level_writer.h"

namespace tools::demo {

// Heights count in 256-unit steps, y growing downward (floor 0 lies below ceiling -8).
struct SquarePlan {
  bool open = false;
  int floor = 0;
  int ceiling = -8;
  // Floor slope in quarter steps across the square (as the floor data keeps it); the floor
  // height is the square's highest point.
  int floor_z_slope = 0, floor_x_slope = 0;
  // No floor here: the square opens into the room below (whose ceiling must meet it).
  bool open_below = false;
  int16_t floor_texture = -1, wall_texture = -1, ceiling_texture = -1;  // -1: the room's
  std::vector<FloorList::Action> trigger_actions;
  int trigger_kind = 0;
  uint16_t trigger_setup = 0;
  bool deadly = false;
};

struct LightPlan {
  int32_t x, y, z;  // world units
  int16_t intensity;
  int32_t falloff;
};

struct RoomPlan {
  // World square of the room's first interior square; the wall ring lies one square outside.
  int square_x = 0, square_z = 0;
  int width = 1, depth = 1;         // interior squares along x and z
  std::vector<SquarePlan> squares;  // width x depth, x-major: squares[xi * depth + zi]
  bool water = false;
  int16_t ambient = 4096;
  std::vector<LightPlan> lights;
  int16_t floor_texture = 0, wall_texture = 0, ceiling_texture = 0;
  std::vector<RoomStaticMesh> statics;  // positions in world units

  RoomPlan() = default;
  RoomPlan(int sx, int sz, int w, int d, int floor, int ceiling);
  SquarePlan& At(int xi, int zi) { return squares[xi * depth + zi]; }
  const SquarePlan& At(int xi, int zi) const { return squares[xi * depth + zi]; }
  // Every square of the rectangle [x0, x1] x [z0, z1], in room squares.
  template <typename F>
  void Each(int x0, int z0, int x1, int z1, F f) {
    for (int x = x0; x <= x1; ++x) {
      for (int z = z0; z <= z1; ++z) f(At(x, z));
    }
  }
};

// Writes the rooms, floor data, boxes and overlaps of `rooms` into `level` (replacing any
// rooms, boxes and overlaps it had). Rooms join where an open square of one lies beside an
// open square of another with a vertical opening between them, and where a square open
// below sits on a square of another room at the same height. Returns the problems found
// (squares that open below onto nothing, rooms too large), empty when the plan is sound.
std::vector<std::string> BuildRooms(const std::vector<RoomPlan>& rooms, LevelDescription& level);

// World coordinates of the middle of a room square.
int32_t SquareCentreX(const RoomPlan& room, int xi);
int32_t SquareCentreZ(const RoomPlan& room, int zi);

}  // namespace tools::demo
