#include "frontend/level_sequence.h"

#include "platform/game_system.h"
#include "world/camera.h"
#include "world/items.h"
#include "world/level_loader.h"

int32_t CurrentLevel;
int32_t LevelComplete;
int32_t InventoryRequest = kRequestIdle;

// Until the full level start is in: the level, its items and an empty effect pool.
int StartLevel(int32_t n) {
  CurrentLevel = n;
  LevelComplete = 0;
  if (n < 0 || n >= kLevelFileCount || !LoadLevelByNumber(n)) return 0;
  Effects = static_cast<Effect*>(game_malloc(kNumberEffects * sizeof(Effect), kArenaEffectsArray));
  ResetEffectPool();
  Camera.underwater = 0;
  return 1;
}
