// The byte layout of the save block and of the slot files that hold it: field by field,
// little-endian, at fixed offsets.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "frontend/save_games.h"

inline constexpr size_t kSlotTitleBytes = 75;
inline constexpr size_t kSlotHeaderBytes = kSlotTitleBytes + 4;
inline constexpr size_t kSaveSlotFileBytes = kSlotHeaderBytes + kSaveGameBlockBytes;

using SaveBlockImage = std::array<uint8_t, kSaveGameBlockBytes>;
using SaveSlotImage = std::array<uint8_t, kSaveSlotFileBytes>;

SaveBlockImage EncodeSaveBlock(const SaveGameBlock& block);
void DecodeSaveBlock(const SaveBlockImage& image, SaveGameBlock* block);

struct SaveSlotContents {
  char title[kSlotTitleBytes];  // always NUL-terminated
  int32_t counter;
  SaveGameBlock block;
};

// `title` is cut to fit and terminated; the spare bytes are zero.
SaveSlotImage EncodeSaveSlot(const char* title, int32_t counter, const SaveGameBlock& block);
// False unless the bytes are a whole slot file with a terminated title, a level number that
// names a saved position, and start records with gun types and gun states the game has and
// no negative rounds.
bool DecodeSaveSlot(std::span<const uint8_t> bytes, SaveSlotContents* out);
