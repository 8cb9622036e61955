#include "world/traps/traps.h"

#include "world/floor.h"

// The flames on the player's joints come with the effect objects; until then burning is the
// loss of the player's life alone.
void LavaBurnPlayer(Item* item) {
  if (item->hit_points < 0) return;
  int16_t room = item->room_number;
  const Sector* sector = FindSector(item->pos.x, 32000, item->pos.z, &room);
  if (GetHeight(sector, item->pos.x, 32000, item->pos.z) != item->floor) return;
  item->hit_points = -1;
  item->status |= kStatusHit;
}
