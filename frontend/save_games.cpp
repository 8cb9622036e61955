#include "frontend/save_games.h"

SaveGameBlock SaveGame;
int32_t SavedGameCount;

// Nothing of a level is serialised yet.
void CreateSaveGame() {}

// Slot files are not written yet.
int WriteSaveSlot(const SaveGameBlock*, int32_t, int32_t) {
  return 0;
}

// No slot file is read yet: every slot reads as missing.
int ReadSaveSlot(SaveGameBlock*, int32_t, int32_t) {
  return 0;
}

// The slot list is not kept yet.
void ScanSaveSlots() {}

// Nothing of a level is serialised yet, so there is nothing to put back.
void RestoreSaveGame() {}

// Until the carried equipment is kept, every level opens with the pistols alone.
void InitLevelStartInfo(int32_t n) {
  if (n < 0 || n >= kLevelStartRecords) return;
  LevelStartRecord& record = SaveGame.start[n];
  record.pistol_ammo = 1000;
  record.gun_type = 1;
  record.flags |= kStartPistols;
}

void ResetLevelStartInfo() {
  for (int level = 0; level < kLevelStartRecords; ++level) {
    InitLevelStartInfo(level);
    SaveGame.start[level].flags &= static_cast<uint8_t>(~kStartAvailable);
  }
  SaveGame.start[0].flags |= kStartAvailable;
  SaveGame.start[1].flags |= kStartAvailable;
}

void StoreLevelStartInfo(int32_t n) {
  if (n < 0 || n >= kLevelStartRecords) return;
  LevelStartRecord& record = SaveGame.start[n];
  record.flags = static_cast<uint8_t>((record.flags | kStartAvailable) & ~kStartAlternateBody);
}
