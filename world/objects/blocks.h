// Movable blocks, pushed and pulled a square at a time, and raising blocks, moved by a
// trigger; both stand on their square as raised floor.
#pragma once

#include <cstdint>

#include "world/level_types.h"

struct CollisionRecord;

// Movable block goal states, and the two rests of a raising block.
inline constexpr int16_t kBlockPushed = 2;
inline constexpr int16_t kBlockPulled = 3;
inline constexpr int16_t kRaisingBlockDown = 0;
inline constexpr int16_t kRaisingBlockUp = 1;
inline constexpr int16_t kRaisingBlockMoving = 2;

// How far each kind raises the floor of the square it stands on.
inline constexpr int32_t kMovableBlockHeight = 1024;
inline constexpr int32_t kRaisingBlockHeight = 2048;

// The player's frame in the push-pull ready animation from which a push or pull may start.
inline constexpr int16_t kPushPullReadyFrame = 2091;

// Moves the floor of the square under the item by `height` units (negative raises it) and
// marks the square's box blocked while the floor is raised.
void ChangeSectorFloor(Item* item, int32_t height);

void InitialiseMovableBlock(int16_t item_number);
void MovableBlockControl(int16_t item_number);
void MovableBlockCollision(int16_t item_number, Item* player, CollisionRecord* coll);
void DrawMovableBlock(Item* item);

// 1 when nothing stands on the block: its square's floor is `height` above it, or solid.
int TestBlockMovable(Item* item, int32_t height);
// 1 when the block can go one square away from the player facing `quadrant`.
int TestBlockPush(Item* item, int32_t height, uint16_t quadrant);
// 1 when the block can come one square toward the player, who steps back a square.
int TestBlockPull(Item* item, int32_t height, uint16_t quadrant);

void InitialiseRaisingBlock(int16_t item_number);
void RaisingBlockControl(int16_t item_number);
