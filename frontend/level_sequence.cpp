#include "frontend/level_sequence.h"

int32_t LevelComplete;
