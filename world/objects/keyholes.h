// Keyholes and puzzle holes: the player stands before one, the key ring opens when nothing
// was chosen, and the right object is used up to trigger it.
#pragma once

#include <cstdint>

#include "world/level_types.h"

struct CollisionRecord;

// Frame of the player's use animation at which a puzzle hole shows its piece.
inline constexpr int16_t kPuzzlePlacedFrame = 3372;

// Where the player stood when the refusal sound last played; it plays again only once the
// player has moved.
struct RefusalSpot {
  int32_t x, y, z;
};
extern RefusalSpot RefusalSoundPosition;

void KeyholeCollision(int16_t item_number, Item* player, CollisionRecord* coll);
void PuzzleHoleCollision(int16_t item_number, Item* player, CollisionRecord* coll);
// The kind an empty puzzle hole turns into once its piece is in; any other kind stays.
int16_t FilledPuzzleHole(int16_t object_number);
