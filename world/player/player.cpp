#include "world/player/player.h"

Item* PlayerItem;
PlayerData Player;

// The player does not move yet.
void PlayerControl() {}
