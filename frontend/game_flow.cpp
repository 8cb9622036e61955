#include "frontend/game_flow.h"

int32_t CurrentLevel = 0;
int32_t LevelComplete = 0;
int32_t IdleFlag = 0;
int32_t InventoryRequest = kRequestIdle;
