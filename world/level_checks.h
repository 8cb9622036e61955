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
namespace check_loops {
struct RoomsSeen;
}
// Forward references, once every block is in; leaves a message naming the block. `seen`,
// when given, is what the room reader saw of the rooms as they stand.
int CheckLevelReferences(const check_loops::RoomsSeen* seen = nullptr);

// The checks' inner loops, apart so that tests can hold each to the plain loop it stands for
// (kept here where the game uses it too, else in the tests). A quick form
// gives the plain form's answer; one named "Surely" says only "yes" or "not sure", and the
// plain form then decides.
namespace check_loops {

// Each of `count` faces of `corners` vertex words and one texture word has its vertex words
// below `corner_limit` and its texture word below `texture_limit`, all read as unsigned.
template <int corners>
bool FacesWithinPlain(const int16_t* faces, int count, uint16_t corner_limit,
                      uint16_t texture_limit);
template <int corners>
bool FacesWithin(const int16_t* faces, int count, uint16_t corner_limit, uint16_t texture_limit);

// What a run of sectors may hold, as the largest value allowed of each field made unsigned:
// the floor-data start, the box word plus one, each room byte plus one with "none" wrapped to
// 0. 0xffff lets anything through.
struct SectorBounds {
  uint16_t floor_data = 0xffff, box = 0xffff, room = 0xffff;
  // The same for two sectors side by side, as SectorsWithin compares them; set with the rest.
  int16_t lanes[8];
};
// Rooms below and above among `rooms` rooms or none; floor data inside `floor_words` words
// or none.
SectorBounds LinkBounds(int32_t rooms, int32_t floor_words);
// Boxes among `boxes` boxes or none.
SectorBounds BoxBounds(int32_t boxes);
bool SectorsWithin(const Sector* sectors, int count, const SectorBounds& bounds);

// Every door leads to one of `rooms` rooms.
bool DoorsLeadWithin(const RoomDoor* doors, int count, int32_t rooms);

// What the room reader saw of every room's links while it copied the rooms in, so that all
// of them can be passed at once; where it cannot say "all within", the room-by-room checks
// run as before and name the first bad entry.
struct RoomsSeen {
  // SectorsWithin's lanes at their largest over every sector seen (unsigned, with the top
  // bit flipped as the lane limits are).
  int16_t sector_most[8] = {INT16_MIN, INT16_MIN, INT16_MIN, INT16_MIN,
                            INT16_MIN, INT16_MIN, INT16_MIN, INT16_MIN};
  // The largest door room word read as unsigned, plus one; 0 while no door was seen.
  int32_t door_most = 0;
  // Every room's static numbers and flipped room were within their limits.
  bool rest_within = true;
  // Every room went through the copies below; false leaves all to the room-by-room checks.
  bool whole = true;
};
// Copies `count` sectors from their file bytes (their layout in memory on a little-endian
// machine) and takes them into `seen.sector_most`.
void CopySectorsSeeing(const uint8_t* bytes, Sector* sectors, int count, RoomsSeen& seen);
// Takes the doors in the file bytes of `count` doors into `seen.door_most`.
void SeeDoors(const uint8_t* bytes, int count, RoomsSeen& seen);
// SectorsWithin over every sector seen.
bool SectorsSeenWithin(const RoomsSeen& seen, const SectorBounds& bounds);
// DoorsLeadWithin over every door seen.
bool DoorsSeenWithin(const RoomsSeen& seen, int32_t rooms);

// Every box's overlap list stays inside the overlap words, names boxes that exist and ends.
bool OverlapListsFitPlain(const Box* boxes, int32_t box_count, const uint16_t* overlaps,
                          int32_t overlap_count);
bool OverlapListsSurelyFit(const Box* boxes, int32_t box_count, const uint16_t* overlaps,
                           int32_t overlap_count);

// CheckFloorList with unknown kinds allowed, one-portal lists decided on the spot.
bool FloorListFits(const uint16_t* data, int32_t count, int32_t index, const FloorLimits& limits);

}  // namespace check_loops
