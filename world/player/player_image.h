// The player's record as save games keep it: 236 bytes, little-endian, field by field.
#pragma once

#include <array>
#include <cstdint>

#include "world/player/player.h"

inline constexpr int kPlayerImageBytes = 236;
using PlayerImage = std::array<uint8_t, kPlayerImageBytes>;

// The two pointers (the blow's source, the aim target) and the path's node buffer are not
// kept: their bytes are zero.
PlayerImage EncodePlayerData(const PlayerData& data);
// Fills the kept fields from the image; the pointers and the node buffer keep what they hold.
void DecodePlayerData(const PlayerImage& image, PlayerData* data);
