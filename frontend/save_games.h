// Save games and the in-memory save block.
#pragma once

#include <cstdint>

// What a level starts with; 15 bytes in the block.
struct LevelStartRecord {
  int16_t pistol_ammo;
  int16_t magnum_ammo;
  int16_t uzi_ammo;
  int16_t shotgun_ammo;
  uint8_t small_medipacks;
  uint8_t large_medipacks;
  uint8_t artefacts;
  uint8_t gun_status;
  uint8_t gun_type;
  uint8_t flags;
};

inline constexpr int kLevelStartRecords = 22;
inline constexpr int kCarriedObjectCounts = 11;
inline constexpr int32_t kSaveStateBytes = 10240;
inline constexpr int32_t kSaveGameBlockBytes = 10596;  // the block's size in a slot file

struct SaveGameBlock {
  LevelStartRecord start[kLevelStartRecords];
  int32_t time_taken;  // game frames of the level being played
  int32_t kills;
  uint16_t secrets_found;  // one bit per secret of the level being played
  int16_t level_number;
  uint8_t pickups;
  uint8_t game_completed;
  uint8_t carried[kCarriedObjectCounts];
  uint8_t checksum;
  uint8_t state[kSaveStateBytes];
};
extern SaveGameBlock SaveGame;

// Fills the block from the running level.
void CreateSaveGame();
// 1, or 0 when the slot file cannot be created.
int WriteSaveSlot(const SaveGameBlock* block, int32_t size, int32_t slot);
