// The inventory ring.
#pragma once

#include <cstdint>

// In title mode the ring counts the frames it draws with no input and, once the count
// passes kIdleFramesBeforeDemo, sets the idle flag so that the demo runs.
extern int32_t IdleCount;
extern int32_t IdleFlag;
inline constexpr int32_t kIdleFramesBeforeDemo = 900;

// Ring modes.
inline constexpr int32_t kRingGame = 0;
inline constexpr int32_t kRingTitle = 1;
inline constexpr int32_t kRingKeys = 2;
inline constexpr int32_t kRingSave = 3;
inline constexpr int32_t kRingLoad = 4;
inline constexpr int32_t kRingGameOver = 5;

// The ring's result.
struct InventoryChoiceRecord {
  int16_t chosen_object;  // -1 none
  int32_t passport_page;
  int32_t slot;
  int32_t ring_mode;
  int16_t ring_open;
};
extern InventoryChoiceRecord InventoryChoice;

// Ring objects the front end acts on.
inline constexpr int16_t kPassportObject = 71;
inline constexpr int16_t kTrainingObject = 73;

// Passport pages: load, then save (a new game on the title and in the training level).
inline constexpr int32_t kPassportLoadPage = 0;
inline constexpr int32_t kPassportSavePage = 1;
inline constexpr int32_t kPassportNewGamePage = 1;

// The colours of the ring's texts from the level's palette.
void SetInventoryTextColours();

// 0x100 when the title sat idle long enough for the demo, 1 when the passport or the
// training-level object was chosen, else 0.
int RunInventory(int32_t mode);

// Carried objects. 1 when a ring object was added or counted / taken away, else 0.
void ClearInventoryRings();
int AddInventoryItem(int16_t object_number);
int RemoveInventoryItem(int16_t object_number);
