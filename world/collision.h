// Collision of a mover with room geometry: floor and ceiling around the body, walls, static
// meshes, and the room the player's position now belongs to.
#pragma once

#include <cstdint>

#include "world/level_types.h"

// Collision types, as bits.
inline constexpr int16_t kCollideFront = 1;
inline constexpr int16_t kCollideLeft = 2;
inline constexpr int16_t kCollideRight = 4;
inline constexpr int16_t kCollideTop = 8;
inline constexpr int16_t kCollideTopFront = 0x10;
inline constexpr int16_t kCollideClamp = 0x20;

// Input flags.
inline constexpr uint16_t kSlopesAreWalls = 1 << 0;
inline constexpr uint16_t kSlopesArePits = 1 << 1;
inline constexpr uint16_t kLavaIsPit = 1 << 2;
inline constexpr uint16_t kEnableBaddiePush = 1 << 3;
inline constexpr uint16_t kEnableSpaz = 1 << 4;

// The floor a steep rising slope or a drop reads as when the flags ask for it.
inline constexpr int32_t kSlopeWallFloor = -32767;
inline constexpr int32_t kPitFloor = 512;

// One probe of a body: limits in, heights and the push out of obstacles out. Floors are
// relative to the feet (positive below), ceilings to the top of the body (negative above).
struct CollisionRecord {
  int32_t mid_floor, mid_ceiling, mid_type;
  int32_t front_floor, front_ceiling, front_type;
  int32_t left_floor, left_ceiling, left_type;
  int32_t right_floor, right_ceiling, right_type;
  int32_t radius;
  int32_t step_down_limit;  // a probe floor further below the feet than this blocks
  int32_t step_up_limit;    // a probe floor higher than this (more negative) blocks
  int32_t ceiling_limit;    // a front ceiling lower than this blocks
  int32_t shift_x, shift_y, shift_z;
  int32_t old_x, old_y, old_z;
  uint16_t facing;
  int16_t quadrant;
  int16_t coll_type;
  uint16_t* trigger;
  int8_t slope_x, slope_z;
  uint8_t hit_static;
  uint16_t flags;
};

// The rooms near the last point GatherNearbyRooms looked at, for the static-mesh test.
inline constexpr int kMaxNearbyRooms = 9;
extern int16_t NearbyRooms[kMaxNearbyRooms];
extern int NearbyRoomCount;

// Fills the record for a body with its feet at (x, y, z) and its top at y - height.
void ProbeCollision(CollisionRecord* coll, int32_t x, int32_t y, int32_t z, int16_t room,
                    int32_t height);
// The shift along one axis that takes coordinate a into the square of coordinate b.
int32_t SectorEdgeShift(int32_t a, int32_t b);
// 1 when a static mesh was hit; the record's type and shifts are then set.
int CollideStaticMeshes(CollisionRecord* coll, int32_t x, int32_t y, int32_t z, int16_t room,
                        int32_t height);
void GatherNearbyRooms(int32_t x, int32_t y, int32_t z, int32_t radius, int32_t height,
                       int16_t room);
void AddProbeRoom(int32_t x, int32_t y, int32_t z, int16_t room);
void ApplyCollisionShift(Item* item, CollisionRecord* coll);
// Sets the item's floor from (x, y + offset, z) and moves it to the room that point is in.
void UpdatePlayerRoom(Item* item, int32_t offset);
// The floor slope operand under the point (high byte z, low byte x), or 0 when there is
// none or the point is more than 512 above the floor.
uint16_t GetFloorSlopeWord(const Sector* sector, int32_t x, int32_t y, int32_t z);
