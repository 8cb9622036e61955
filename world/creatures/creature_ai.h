// Creature AI: pathing records over the level's boxes.
#pragma once

#include <cstdint>

struct PathNode {
  int16_t exit_box;        // box to move into from here toward the goal, -1 none
  uint16_t search_number;  // bits 0-14 the search that reached it, bit 15 only through a barred box
  int16_t next_expansion;  // search queue link, -1 not queued
  int16_t zone_box;        // entry of the zone list
};

struct CreaturePath {
  PathNode* node = nullptr;  // one per box
  int16_t head = -1, tail = -1;
  uint16_t search_number = 0;
  uint16_t block_mask = 0;
  int16_t step = 0;
  int16_t drop = 0;
  int16_t fly = 0;
  int16_t zone_count = 0;
  int16_t target_box = -1;
  int16_t required_box = -1;
  int32_t goal_x = 0, goal_y = 0, goal_z = 0;  // a point inside the required box
};

struct Item;

// A point a mover heads for, in world units.
struct PathPoint {
  int32_t x = 0, y = 0, z = 0;
};

// The point to move to now along the path toward its goal: 0 no target yet, 1 the goal
// itself, 2 a point on the way.
int FindPathTarget(PathPoint* out, const Item* item, CreaturePath* path);
