#include "frontend/save_games.h"

SaveGameBlock SaveGame;

// Nothing of a level is serialised yet.
void CreateSaveGame() {}

// Slot files are not written yet.
int WriteSaveSlot(const SaveGameBlock*, int32_t, int32_t) {
  return 0;
}
