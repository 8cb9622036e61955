// Least versions of the player record's save image, so saves link until the player code
// is in. Remove this file when it is.
#include "world/player/player_image.h"

// The image keeps nothing yet.
PlayerImage EncodePlayerData(const PlayerData&) {
  return PlayerImage{};
}

// And gives nothing back.
void DecodePlayerData(const PlayerImage&, PlayerData*) {}
