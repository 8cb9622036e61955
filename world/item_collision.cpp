#include "world/item_collision.h"

// Items do not meet the player yet.
void PlayerItemCollision(Item*, CollisionRecord*) {}
