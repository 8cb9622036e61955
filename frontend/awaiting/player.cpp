// Least version of the player's level-start routine, so the program links until the
// player code is in. Remove this file when it is.
#include "world/player/player.h"

// The player item stands as the level placed it.
void SetupPlayer() {}

// Nothing chosen in the ring is used yet.
void UseCarriedItem(int16_t) {}

// Nothing of a start record is handed to the player yet.
void GiveStartEquipment(int) {}
