// Finding things in a loaded demo level: an item by its object kind, and the floor of a
// door's own square as the player in the hall would meet it.
#pragma once

#include <cstdint>

#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"

namespace demotest {

// The first item of the kind, or kNoItem.
inline int16_t FindItem(int16_t object) {
  for (int i = 0; i < LevelItemCount; ++i) {
    if (Items[i].object_number == object) return static_cast<int16_t>(i);
  }
  return kNoItem;
}

// The floor of the door's own square found from the hall, through the doorway.
inline int16_t DoorwayFloor(const Item& door) {
  int16_t room = 0;
  const Sector* sector = FindSector(door.pos.x, -100, door.pos.z, &room);
  return GetHeight(sector, door.pos.x, -100, door.pos.z);
}

}  // namespace demotest
