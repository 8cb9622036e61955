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

// LevelStartRecord flags.
inline constexpr uint8_t kStartAvailable = 0x01;
inline constexpr uint8_t kStartPistols = 0x02;
inline constexpr uint8_t kStartMagnums = 0x04;
inline constexpr uint8_t kStartUzis = 0x08;
inline constexpr uint8_t kStartShotgun = 0x10;
inline constexpr uint8_t kStartAlternateBody = 0x20;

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

// 1, or 0 when the slot file cannot be opened (the block then keeps what it held).
int ReadSaveSlot(SaveGameBlock* block, int32_t size, int32_t slot);
// The titles and counters of the slot files, for the passport.
void ScanSaveSlots();
// Slot files found by the scan or written since.
extern int32_t SavedGameCount;
// Applies the block to the level just loaded for the saved position.
void RestoreSaveGame();

// A new game's start records.
void ResetLevelStartInfo();
// The fixed rules of level n's start record.
void InitLevelStartInfo(int32_t n);
// The player's carried equipment into start record n.
void StoreLevelStartInfo(int32_t n);
