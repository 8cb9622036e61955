// Checks of a loaded level's internal references: everything the game later follows
// without looking (geometry indices, command lists, floor-data lists, overlap lists,
// sample tables) is proved to stay inside its block before the level is used.
#pragma once

#include <cstdint>

#include "world/level_types.h"

// Most vertices one mesh may project at once.
inline constexpr int kMaxMeshVertices = 1500;
inline constexpr int kFlipGroupCount = 10;
inline constexpr int kMusicTrackCount = 64;
inline constexpr int kFlipEffectCount = 17;
inline constexpr int kSecretCount = 16;

bool CheckRoomGeometry(const Room& room);
// The object mesh that starts at word `start` of Meshes.
bool CheckObjectMesh(int32_t start);
bool CheckAnimCommands(const Anim& anim);
// Every animation an object of `meshes` meshes can reach from `anim_index` keeps its
// keyframes, the one after the last included, inside the frame block.
bool CheckObjectFrames(int32_t anim_index, int meshes);
bool CheckOverlaps();
bool CheckAnimatedTextures();
// The sample at `offset` of a sample block of `size` bytes.
bool CheckSample(const uint8_t* data, int32_t size, int32_t offset);
bool CheckSampleMap();
// What a floor-data list may name.
struct FloorLimits {
  int32_t rooms, items, cameras;
};
// The floor-data list that starts at `index` of `count` words. An unknown entry kind ends
// the check as it stops the height queries, unless `strict` asks for known kinds only.
bool CheckFloorList(const uint16_t* data, int32_t count, int32_t index, const FloorLimits& limits,
                    bool strict);
// Forward references, once every block is in; leaves a message naming the block.
int CheckLevelReferences();
