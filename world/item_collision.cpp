#include "world/item_collision.h"

#include "world/player/player.h"

// Items do not meet the player yet: a frame only starts with no hit.
void PlayerItemCollision(Item* player, CollisionRecord*) {
  Player.hit_direction = -1;
  player->status &= static_cast<uint16_t>(~kStatusHit);
  Player.hit_frame = 0;
}
