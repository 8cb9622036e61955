#include "frontend/save_games.h"

SaveGameBlock SaveGame;
