#include "world/creatures/creature_ai.h"

#include "world/level_types.h"

// Until the box search is in, a path leads straight to its goal once one is set.
int FindPathTarget(PathPoint* out, const Item* item, CreaturePath* path) {
  *out = {item->pos.x, item->pos.y, item->pos.z};
  if (item->box_number == -1 || path->required_box == -1) return 0;
  *out = {path->goal_x, path->goal_y, path->goal_z};
  return 1;
}
