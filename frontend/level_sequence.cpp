#include "frontend/level_sequence.h"

int32_t CurrentLevel;
int32_t LevelComplete;
int32_t InventoryRequest = kRequestIdle;
