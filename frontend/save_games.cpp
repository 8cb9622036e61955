/*
 * Moves a game between the running level, the in-memory block SaveGame and sixteen slot files.
 * Saving runs CreateSaveGame, which fills the block, then WriteSaveSlot, which encodes it and
 * replaces the slot's file. Loading takes two steps with a level load between them: ReadSaveSlot
 * parks the decoded file in ReadBlock, and RestoreSaveGame checks it against the level now loaded
 * before copying it into the block and applying it. ScanSaveSlots rebuilds the passport's slot
 * list and the save counter from the files. The start-record functions set or store the equipment
 * of each level.
 */
#include "frontend/save_games.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "frontend/ring_pages.h"
#include "frontend/save_slot_file.h"
#include "frontend/save_state.h"
#include "pc/dosfile.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "world/player/player.h"

SaveGameBlock SaveGame;
int32_t SavedGameCount;
int32_t SaveCounter;
int32_t SaveSlotUsed[kSaveSlots];

namespace {

constexpr int16_t kPistolsItem = 84;
constexpr int16_t kShotgunItem = 85;
constexpr int16_t kMagnumsItem = 86;
constexpr int16_t kUzisItem = 87;
constexpr int16_t kShotgunAmmoItem = 89;
constexpr int16_t kMagnumAmmoItem = 90;
constexpr int16_t kUziAmmoItem = 91;
constexpr int16_t kSmallMedipackItem = 93;
constexpr int16_t kLargeMedipackItem = 94;
constexpr int16_t kArtefactItem = 143;

constexpr int16_t kCompletedAmmo = 1234;
// The two high bits lie outside every kStart flag; InitLevelStartInfo carries them through each of
// its resets.
constexpr uint8_t kKeptFlagBits = 0xc0;

struct SlotName {
  char text[16];
};
// Slots count from 0, so the longest plain name is "savegame.15", 11 characters and a terminator.
// That leaves room for a suffix of four characters; snprintf cuts anything longer.
SlotName SlotFileName(int32_t slot, const char* suffix) {
  SlotName name{};
  std::snprintf(name.text, sizeof name.text, "savegame.%d%s", static_cast<int>(slot), suffix);
  return name;
}

bool ValidSlot(int32_t slot) {
  return slot >= 0 && slot < kSaveSlots;
}

// A slot read waits here for its level to load: it becomes the block only once its picture
// fits that level, so a save refused then leaves the block as it was before the read.
SaveGameBlock ReadBlock;
// Null while no slot read is waiting. Otherwise it is the caller's block, which is not owned here
// and must stay alive until RestoreSaveGame or ForgetReadSaveSlot clears the pointer.
SaveGameBlock* ReadTarget = nullptr;

// A slot file read that is not a whole, sound save; every other failure is the system's
// reason why it could not be read (errno values are positive).
constexpr int kSlotDamaged = -1;

// A slot file is taken whole and sound, or not at all: 0 when it was taken, else kSlotDamaged
// or the reason it could not be read.
int LoadSlotFile(int32_t slot, SaveSlotContents* out) {
  const int file = pc::DosOpen(SlotFileName(slot, "").text, pc::DosOpenMode::Read);
  if (file < 0) return errno;
  static SaveSlotImage image;
  int32_t got = 0;
  // The length is tested before reading because a longer file would still fill the image and could
  // pass for a sound save. On a mismatch `got` stays 0 and the file counts as damaged.
  if (pc::DosFileLength(file) == static_cast<int32_t>(kSaveSlotFileBytes)) {
    got = pc::DosRead(file, image.data(), kSaveSlotFileBytes);
  }
  // The error is taken before DosClose, which may change errno.
  const int error = got < 0 ? errno : 0;
  pc::DosClose(file);
  if (error) return error;
  const bool whole = got == static_cast<int32_t>(kSaveSlotFileBytes);
  return whole && DecodeSaveSlot(image, out) ? 0 : kSlotDamaged;
}

// The list's line is shorter than a title can be: it is cut, never overrun.
void SetSlotLine(int32_t slot, const char* title, int32_t counter) {
  // Holds 74 title characters, a space, the longest 32-bit number (11 characters) and the
  // terminator: 87 of 91 bytes. The cut to 29 characters comes afterwards, so a title of 28 or
  // more pushes the counter off the line.
  char line[kSlotTitleBytes + 16];
  std::snprintf(line, sizeof line, "%.*s %d", static_cast<int>(kSlotTitleBytes - 1), title,
                static_cast<int>(counter));
  const size_t length = strnlen(line, kRequesterLineBytes - 1);
  std::memcpy(SaveSlotLines[slot], line, length);
  SaveSlotLines[slot][length] = '\0';
}

int16_t Ammo(int32_t rounds) {
  return static_cast<int16_t>(rounds);
}

// A gun carried keeps the player's rounds; one not carried keeps its loose ammunition.
void StoreGun(int16_t& ammo, uint8_t& flags, uint8_t flag, int16_t gun, int32_t rounds,
              int16_t clip_item, int32_t per_clip) {
  if (CountInventoryItem(gun) > 0) {
    ammo = Ammo(rounds);
    flags |= flag;
  } else {
    // Three boxes of shells without the shotgun become 12 * 3 = 36 rounds. The cleared flag tells
    // such loose ammunition from a carried gun's rounds.
    ammo = Ammo(per_clip * CountInventoryItem(clip_item));
    flags &= static_cast<uint8_t>(~flag);
  }
}

uint8_t Count(int16_t object_number) {
  return static_cast<uint8_t>(CountInventoryItem(object_number));
}

}  // namespace

// Adjusts the record in place, so what a case doesn't set, such as the medipacks of an ordinary
// level, stays as it was. An index outside the table is ignored.
void InitLevelStartInfo(int32_t n) {
  if (n < 0 || n >= kLevelStartRecords) return;
  LevelStartRecord& r = SaveGame.start[n];
  r.pistol_ammo = 1000;
  r.gun_type = 1;
  r.flags |= kStartPistols;
  if (n == kTrainingLevel) {
    // Replaces the whole record, including the pistol rounds and gun type set just above. Flags of
    // 0x9e, for example, become 0x80 | 0x01 | 0x20 = 0xa1.
    r = LevelStartRecord{
        0, 0,
        0, 0,
        0, 0,
        0, 0,
        0, static_cast<uint8_t>((r.flags & kKeptFlagBits) | kStartAvailable | kStartAlternateBody)};
  } else if (n == kFirstGameLevel) {
    r.magnum_ammo = r.uzi_ammo = r.shotgun_ammo = 0;
    r.small_medipacks = r.large_medipacks = r.artefacts = 0;
    r.gun_status = 0;
    r.flags = static_cast<uint8_t>((r.flags & (kKeptFlagBits | kStartPistols)) | kStartAvailable);
  } else if (n == 13) {
    // The level starts without weapons.
    r.artefacts = 0;
    r.gun_type = 0;
    r.gun_status = 0;
    // Unlike the two cases above, this keeps the available bit only if it was already set.
    // Clearing the gun flags leaves the stored rounds in the record.
    r.flags &= kKeptFlagBits | kStartAvailable;
  }
  // Must come after the level cases, since it overrides them: once the game is completed, even
  // level 13 starts with all four guns.
  if (SaveGame.game_completed && n != kTrainingLevel) {
    r.magnum_ammo = r.uzi_ammo = r.shotgun_ammo = kCompletedAmmo;
    r.gun_type = 3;
    r.flags |= kStartPistols | kStartMagnums | kStartUzis | kStartShotgun;
  }
}

// Does nothing once the game is completed, so the records and their available flags survive into
// another game.
void ResetLevelStartInfo() {
  if (SaveGame.game_completed) return;
  for (int level = 0; level < kLevelStartRecords; ++level) {
    InitLevelStartInfo(level);
    // Cleared after InitLevelStartInfo, which sets the flag itself for some levels. Only records 0
    // and 1 get it back below.
    SaveGame.start[level].flags &= static_cast<uint8_t>(~kStartAvailable);
  }
  SaveGame.start[0].flags |= kStartAvailable;
  SaveGame.start[1].flags |= kStartAvailable;
}

void StoreLevelStartInfo(int32_t n) {
  if (n < 0 || n >= kLevelStartRecords) return;
  LevelStartRecord& r = SaveGame.start[n];
  r.flags = static_cast<uint8_t>((r.flags | kStartAvailable) & ~kStartAlternateBody);
  // The pistols' rounds are a constant, not the player's count, and are stored even when the
  // pistols are not carried.
  r.pistol_ammo = 1000;
  if (CountInventoryItem(kPistolsItem) > 0) {
    r.flags |= kStartPistols;
  } else {
    r.flags &= static_cast<uint8_t>(~kStartPistols);
  }
  StoreGun(r.magnum_ammo, r.flags, kStartMagnums, kMagnumsItem, Player.magnum_ammo.ammo,
           kMagnumAmmoItem, 50);
  StoreGun(r.uzi_ammo, r.flags, kStartUzis, kUzisItem, Player.uzi_ammo.ammo, kUziAmmoItem, 100);
  StoreGun(r.shotgun_ammo, r.flags, kStartShotgun, kShotgunItem, Player.shotgun_ammo.ammo,
           kShotgunAmmoItem, 12);
  r.small_medipacks = Count(kSmallMedipackItem);
  r.large_medipacks = Count(kLargeMedipackItem);
  r.artefacts = Count(kArtefactItem);
  r.gun_type = static_cast<uint8_t>(Player.gun_type);
  // A gun caught while being drawn or put away is stored as 0, because DecodeSaveSlot refuses a
  // record whose status is neither 0 nor kStartGunReady.
  r.gun_status = Player.gun_status == kGunReady ? kGunReady : 0;
}

// Changes memory only; WriteSaveSlot puts the block on disk. The equipment goes into the record
// reserved for the saved position, so the start records of the real levels are untouched.
void CreateSaveGame() {
  SaveGame.level_number = static_cast<int16_t>(CurrentLevel);
  StoreLevelStartInfo(kSavedPositionLevel);
  for (int k = 0; k < kCarriedObjectCounts; ++k) SaveGame.carried[k] = Count(kCarriedObjects[k]);
  WriteSavedState(SaveGame.state);
}

int WriteSaveSlot(const SaveGameBlock* block, int32_t size, int32_t slot) {
  if (!block || size != kSaveGameBlockBytes || !ValidSlot(slot)) return 0;
  const int16_t level = block->level_number;
  const char* title = level >= 0 && level < kLevelNumbers ? LevelTitleTable[level] : "";
  const SaveSlotImage image = EncodeSaveSlot(title, SaveCounter, *block);
  const SlotName name = SlotFileName(slot, "");
  // The list line, the used flag and the counters change only after the file has been replaced, so
  // a failed write leaves them matching the old file.
  if (const WholeFileFailure failure =
          ReplaceWholeFile(name.text, image.data(), kSaveSlotFileBytes)) {
    return SaveNotWritten("WriteSaveSlot", name.text, failure);
  }
  ForgetFileFailure(name.text);
  // Uses the counter before it is raised, so the line shows the number just written to the file.
  SetSlotLine(slot, title, SaveCounter);
  SaveSlotUsed[slot] = 1;
  ++SaveCounter;
  ++SavedGameCount;
  return 1;
}

void ScanSaveSlots() {
  int32_t highest = 0;
  SavedGameCount = 0;
  int lines = 0;
  static SaveSlotContents slot_file;
  for (int32_t slot = 0; slot < kSaveSlots; ++slot, ++lines) {
    const int problem = LoadSlotFile(slot, &slot_file);
    if (problem == 0) {
      SetSlotLine(slot, slot_file.title, slot_file.counter);
      // The newest save is preselected. Counters 5, 9 and 7 in slots 0 to 2 select slot 1 and make
      // the next counter 10; with equal counters the lower slot wins.
      if (slot_file.counter > highest) {
        highest = slot_file.counter;
        SaveSlotRequester.selected = static_cast<uint16_t>(slot);
      }
      ++SavedGameCount;
      SaveSlotUsed[slot] = 1;
    } else {
      // A save that is there but damaged or unreadable shows as an empty slot; the player is
      // told before saving over it.
      const SlotName name = SlotFileName(slot, "");
      if (problem == kSlotDamaged) {
        ReportFileFailure(name.text, "ScanSaveSlots(): %s is damaged; its slot is shown empty",
                          name.text);
      } else if (problem != ENOENT) {
        // ENOENT is left out because a slot never saved to simply has no file.
        ReportFileFailure(name.text,
                          "ScanSaveSlots(): %s cannot be read: %s; its slot is shown empty",
                          name.text, pc::DosErrorText(problem));
      }
      // The player sees slots from 1, while file names count from 0: a missing savegame.0 reads "-
      // EMPTY SLOT 1 -".
      std::snprintf(SaveSlotLines[slot], kRequesterLineBytes, "- EMPTY SLOT %d -",
                    static_cast<int>(slot + 1));
      SaveSlotUsed[slot] = 0;
    }
  }
  SaveSlotRequester.count = static_cast<uint16_t>(lines);
  SaveCounter = highest + 1;
}

int ReadSaveSlot(SaveGameBlock* block, int32_t size, int32_t slot) {
  if (!block || size != kSaveGameBlockBytes || !ValidSlot(slot)) return 0;
  static SaveSlotContents slot_file;
  if (const int problem = LoadSlotFile(slot, &slot_file)) {
    const SlotName name = SlotFileName(slot, "");
    if (problem == kSlotDamaged) {
      ReportFileFailure(name.text, "ReadSaveSlot(): %s could not be read whole", name.text);
    } else {
      ReportFileFailure(name.text, "ReadSaveSlot(): %s cannot be read: %s", name.text,
                        pc::DosErrorText(problem));
    }
    return 0;
  }
  // Only a successful read gets here, so a failed one leaves an earlier waiting read in place.
  ReadBlock = slot_file.block;
  ReadTarget = block;
  return 1;
}

void ForgetReadSaveSlot() {
  ReadTarget = nullptr;
}

int16_t SavedPositionLevelNumber() {
  return ReadTarget ? ReadBlock.level_number : SaveGame.level_number;
}

int RestoreSaveGame() {
  static SavedState state;
  if (ReadTarget) {
    SaveGameBlock* const target = ReadTarget;
    // Cleared before the check, so a refused read is dropped too and cannot be tried again against
    // another level.
    ReadTarget = nullptr;
    if (!ReadSavedState(ReadBlock.state, &state)) return 0;
    *target = ReadBlock;
  } else if (!ReadSavedState(SaveGame.state, &state)) {
    return 0;
  }
  // From here the block is read through SaveGame, so a slot read must have been aimed at SaveGame
  // for its carried objects to come back.
  GiveStartEquipment(kSavedPositionLevel);
  for (int k = 0; k < kCarriedObjectCounts; ++k) {
    for (int n = 0; n < SaveGame.carried[k]; ++n) AddInventoryItem(kCarriedObjects[k]);
  }
  // Must follow the inventory: restoring a dead boss spawns its drop only if the player does not
  // carry it. With the counts still empty, a gun already picked up would appear again.
  ApplySavedState(state);
  return 1;
}
