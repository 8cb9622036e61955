// Save games, the in-memory save block and the start record of every level.
#pragma once

#include <cstdint>

// What a level starts with; 15 bytes in the block.
struct LevelStartRecord {
  int16_t pistol_ammo;
  int16_t magnum_ammo;
  int16_t uzi_ammo;
  int16_t shotgun_ammo;  // 12 per box of shells
  uint8_t small_medipacks;
  uint8_t large_medipacks;
  uint8_t artefacts;
  uint8_t gun_status;  // 4 when the gun was ready in the hands, else 0
  uint8_t gun_type;    // 0 none, 1 pistols, 2 magnums, 3 uzis, 4 shotgun
  uint8_t flags;
};

// LevelStartRecord flags.
inline constexpr uint8_t kStartAvailable = 0x01;
inline constexpr uint8_t kStartPistols = 0x02;
inline constexpr uint8_t kStartMagnums = 0x04;
inline constexpr uint8_t kStartUzis = 0x08;
inline constexpr uint8_t kStartShotgun = 0x10;
inline constexpr uint8_t kStartAlternateBody = 0x20;
// LevelStartRecord gun status of a gun ready in the hands; anything else is saved as 0.
inline constexpr uint8_t kStartGunReady = 4;

inline constexpr int kLevelStartRecords = 22;
inline constexpr int kCarriedObjectCounts = 11;
inline constexpr int32_t kSaveStateBytes = 10240;
inline constexpr int32_t kSaveGameBlockBytes = 10596;  // the block's size in a slot file
inline constexpr int32_t kLargestGunType = 4;
// A saved position names a level with its own file other than the title.
inline constexpr int32_t kLastSavedLevel = 19;

// The objects whose counts the block keeps, in block order: the two generic pick-ups,
// puzzle items 1 to 4, keys 1 to 4 and the lead bar.
inline constexpr int16_t kCarriedObjects[kCarriedObjectCounts] = {141, 142, 110, 111, 112, 113,
                                                                  129, 130, 131, 132, 126};

struct SaveGameBlock {
  LevelStartRecord start[kLevelStartRecords];  // record 21: the saved position's equipment
  int32_t time_taken;                          // game frames of the level being played
  int32_t kills;
  uint16_t secrets_found;  // one bit per secret of the level being played
  int16_t level_number;    // of the saved position; the next level after the statistics
  uint8_t pickups;
  uint8_t game_completed;
  uint8_t carried[kCarriedObjectCounts];
  uint8_t checksum;  // never computed nor tested; kept as it is
  uint8_t state[kSaveStateBytes];
};
extern SaveGameBlock SaveGame;

inline constexpr int kSaveSlots = 16;
// Slot files found by the scan or written since.
extern int32_t SavedGameCount;
// The counter the next save writes: one more than any found or written.
extern int32_t SaveCounter;
// Per slot: 1 when the slot holds a readable save.
extern int32_t SaveSlotUsed[kSaveSlots];

// Fills the block from the running level.
void CreateSaveGame();
// 1, or 0 when the slot file could not be written whole (the old file is then kept).
int WriteSaveSlot(const SaveGameBlock* block, int32_t size, int32_t slot);

// 1, or 0 when the slot file cannot be opened or is not a whole, sound save. The block keeps
// what it held until `RestoreSaveGame` has checked the slot's state against its level.
int ReadSaveSlot(SaveGameBlock* block, int32_t size, int32_t slot);
// Drops a slot read whose level never got as far as its restore.
void ForgetReadSaveSlot();
// The level of the position a restore is about to put back: the slot's just read, else the
// block's.
int16_t SavedPositionLevelNumber();
// The titles and counters of the slot files, for the passport.
void ScanSaveSlots();
// Applies the slot just read (else the block) to the level just loaded for the saved
// position; 0 when the saved state does not fit that level (nothing of it is applied then,
// and the block is left as it was).
int RestoreSaveGame();

// A new game's start records.
void ResetLevelStartInfo();
// The fixed rules of level n's start record.
void InitLevelStartInfo(int32_t n);
// The player's carried equipment into start record n.
void StoreLevelStartInfo(int32_t n);
