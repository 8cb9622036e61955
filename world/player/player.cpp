#include "world/player/player.h"

Item* PlayerItem;
PlayerData Player;
