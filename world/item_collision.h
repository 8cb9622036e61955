// Collision of the player with items: the pass over the items near the player, the flinch
// of a hit, the standard collision routines of the object rows, the push out of an item's
// box, and the tests and moves that put the player in front of an item to use it.
#pragma once

#include <cstdint>

#include "world/level_types.h"

struct CollisionRecord;

// Where the player must stand relative to an item: x, y, z ranges of the player's position
// in the item's frame, then x, y, z ranges of the player's rotation minus the item's.
struct InteractionBounds {
  int16_t x_min, x_max, y_min, y_max, z_min, z_max;
  int16_t rot_x_min, rot_x_max, rot_y_min, rot_y_max, rot_z_min, rot_z_max;
};

// A point in an item's frame of reference.
struct ItemOffset {
  int32_t x, y, z;
};

constexpr int16_t kMaxHitFrame = 34;
constexpr int32_t kHitSound = 27;

// Once a frame after the player's own collision: every collidable item near the player
// meets its object's collision routine.
void PlayerItemCollision(Item* player, CollisionRecord* coll);
// One step of the flinch from a blow that came from a point.
void PlayerHitReaction(Item* player, CollisionRecord* coll);

void CreatureBodyCollision(int16_t item_number, Item* player, CollisionRecord* coll);
void SolidObjectCollision(int16_t item_number, Item* player, CollisionRecord* coll);
void MovingObjectCollision(int16_t item_number, Item* player, CollisionRecord* coll);
void TrapObjectCollision(int16_t item_number, Item* player, CollisionRecord* coll);

// Pushes the player out of the item's box; `big` widens the box by the record's radius and
// `jolt` makes the push a hit.
void ItemPushPlayer(Item* item, Item* player, CollisionRecord* coll, int jolt, int big);
// 1 when the two overlap in height and the player's centre is within the item's box
// widened by `radius`.
int BoundsOverlap(Item* item, Item* player, int32_t radius);
int TestPlayerPosition(const InteractionBounds* bounds, const Item* item, const Item* player);
// Puts the player at the offset in the item's frame, turned as the item is.
void AlignPlayerToItem(const ItemOffset* offset, const Item* item, Item* player);
// One step toward the place AlignPlayerToItem would give; 1 once there.
int MovePlayerToItem(const ItemOffset* offset, const Item* item, Item* player);
// Moves position and rotations toward the target by at most `step` units and `turn` of
// angle; 1 when all six equal the target.
int MoveTowardsPosition(Position3D* position, const Position3D* target, int32_t step, int32_t turn);
