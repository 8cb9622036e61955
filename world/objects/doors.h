// Doors, which turn the square in front of them into solid wall while shut, and the
// drawbridge, a floor over two squares while down and a door while up.
#pragma once

#include <cstdint>

#include "world/level_types.h"

struct CollisionRecord;

// One square a door controls: the sector, its contents as the level made them, and its
// box when that box can be blocked (-1 otherwise). A null sector is skipped.
struct DoorPosition {
  Sector* sector;
  Sector saved;
  int16_t box;
};

// The square in front of the door in its room and in that room's flip alternate, then the
// door's own square in the room behind the front square's portal and in its alternate.
struct DoorData {
  DoorPosition position[4];
};

void InitialiseDoor(int16_t item_number);
void DoorControl(int16_t item_number);
void CloseDoorSector(DoorPosition* position);
void OpenDoorSector(DoorPosition* position);

// 1 when (x, z) lies on one of the two squares the drawbridge covers when down.
int IsOnDrawbridge(const Item* item, int32_t z, int32_t x);
void DrawbridgeFloor(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);
void DrawbridgeCeiling(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);
void DrawbridgeCollision(int16_t item_number, Item* player, CollisionRecord* coll);
