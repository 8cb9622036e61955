#include "world/player/player.h"

PlayerRecord PlayerData;
Item* PlayerItem = nullptr;

// The player does not move yet.
void PlayerControl() {}
