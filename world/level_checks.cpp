#include "world/level_checks.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/game_system.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"

namespace {

bool InRange(int64_t value, int64_t count) {
  return value >= 0 && value < count;
}

// Walks a run of i16 words, failing instead of reading past the end.
class WordWalk {
 public:
  WordWalk(const int16_t* words, int64_t count, int64_t at)
      : words_(words), count_(count), at_(at) {
    ok_ = at >= 0 && at <= count;
  }
  bool ok() const { return ok_; }
  int16_t Next() {
    if (!ok_ || at_ >= count_) {
      ok_ = false;
      return 0;
    }
    return words_[at_++];
  }
  // `n` records of `size` words; fails when they do not fit.
  bool Has(int64_t n, int size) {
    ok_ = ok_ && n >= 0 && n * size <= count_ - at_;
    return ok_;
  }
  // The next `n` words, once Has has said they are there; the walk moves past them.
  const int16_t* Take(int64_t n) {
    const int16_t* at = words_ + at_;
    at_ += n;
    return at;
  }

 private:
  const int16_t* words_;
  int64_t count_;
  int64_t at_;
  bool ok_;
};

// `count` faces of `corners` vertex indices and one texture or colour word each. Read as
// unsigned, a negative word is above any count, so one unsigned comparison a word says
// whether it is in range.
template <int corners>
bool CheckFaces(WordWalk& walk, int vertices, int32_t textures) {
  const int16_t count = walk.Next();
  if (!walk.Has(count, corners + 1)) return false;
  if (count == 0) return true;
  const int16_t* face = walk.Take(int64_t{count} * (corners + 1));
  // Counts stay below 0x8000, where the negative words begin.
  return check_loops::FacesWithin<corners>(face, count,
                                           static_cast<uint16_t>(std::clamp(vertices, 0, 0x8000)),
                                           static_cast<uint16_t>(std::clamp(textures, 0, 0x8000)));
}

int Fail(const char* text) {
  std::snprintf(MessageBuffer, sizeof MessageBuffer, "%s", text);
  return 0;
}

}  // namespace

bool CheckRoomGeometry(const Room& room) {
  WordWalk walk(room.data, room.data_words, 0);
  const int16_t vertices = walk.Next();
  if (vertices > kMaxMeshVertices || !walk.Has(vertices, 4)) return false;
  walk.Take(int64_t{vertices} * 4);
  if (!CheckFaces<4>(walk, vertices, ObjectTextureCount)) return false;
  if (!CheckFaces<3>(walk, vertices, ObjectTextureCount)) return false;
  return CheckFaces<1>(walk, vertices, SpriteTextureCount);
}

bool CheckObjectMesh(int32_t start) {
  WordWalk walk(Meshes, MeshWordCount, start);
  if (!walk.Has(6, 1)) return false;
  for (int i = 0; i < 5; ++i) walk.Next();  // centre, radius, near-plane flag
  const int16_t vertices = walk.Next();
  if (vertices > kMaxMeshVertices || !walk.Has(vertices, 3)) return false;
  walk.Take(int64_t{vertices} * 3);
  const int16_t lights = walk.Next();  // normals when positive, shades when negative
  const int normals = lights < 0 ? -lights : lights;
  if (normals > vertices || !walk.Has(normals, lights > 0 ? 3 : 1)) return false;
  walk.Take(int64_t{normals} * (lights > 0 ? 3 : 1));
  return CheckFaces<4>(walk, vertices, ObjectTextureCount) &&
         CheckFaces<3>(walk, vertices, ObjectTextureCount) &&
         CheckFaces<4>(walk, vertices, kPaletteColours) &&
         CheckFaces<3>(walk, vertices, kPaletteColours);
}

bool CheckAnimCommands(const Anim& anim) {
  if (anim.command_count < 0) return false;
  if (anim.command_count == 0) return true;
  WordWalk walk(AnimCommands, AnimCommandCount, anim.first_command);
  for (int c = 0; c < anim.command_count; ++c) {
    const int16_t code = walk.Next();
    if (!walk.ok() || code < kCommandSetPosition || code > kCommandFlipEffect) return false;
    const int operands = kAnimCommandOperands[code];
    if (!walk.Has(operands, 1)) return false;
    int16_t operand[3] = {};
    for (int o = 0; o < operands; ++o) operand[o] = walk.Next();
    if (code == kCommandSound && !InRange(operand[1], kNumberSoundEffects)) return false;
    if (code == kCommandFlipEffect && !InRange(operand[1], kFlipEffectCount)) return false;
  }
  return walk.ok();
}

bool CheckObjectFrames(int32_t anim_index, int meshes) {
  std::vector<bool> seen(static_cast<size_t>(AnimCount));
  std::vector<int32_t> open{anim_index};
  seen[anim_index] = true;
  auto reach = [&](int32_t anim) {
    if (!seen[anim]) {
      seen[anim] = true;
      open.push_back(anim);
    }
  };
  while (!open.empty()) {
    const Anim& a = Anims[open.back()];
    open.pop_back();
    if (a.last_frame < a.first_frame) return false;
    const int64_t keyframes = (a.last_frame - a.first_frame + a.interval - 1) / a.interval + 1;
    if (a.frame_base + keyframes * FrameWords(meshes) > FrameWordCount) return false;
    reach(a.next_anim);
    for (int c = 0; c < a.change_count; ++c) {
      const AnimStateChange& change = AnimChanges[a.first_change + c];
      for (int r = 0; r < change.range_count; ++r)
        reach(AnimRanges[change.first_range + r].next_anim);
    }
  }
  return true;
}

bool CheckOverlaps() {
  return check_loops::OverlapListsSurelyFit(Boxes, BoxCount, Overlaps, OverlapCount) ||
         check_loops::OverlapListsFitPlain(Boxes, BoxCount, Overlaps, OverlapCount);
}

bool CheckAnimatedTextures() {
  if (AnimTextureRangeWords == 0) return true;
  const auto* words = reinterpret_cast<const int16_t*>(AnimTextureRanges);
  WordWalk walk(words, AnimTextureRangeWords, 0);
  const int ranges = static_cast<uint16_t>(walk.Next());
  for (int r = 0; r < ranges; ++r) {
    const int entries = walk.Next() + 1;
    if (!walk.ok() || entries < 1 || !walk.Has(entries, 1)) return false;
    for (int e = 0; e < entries; ++e) {
      if (!InRange(static_cast<uint16_t>(walk.Next()), ObjectTextureCount)) return false;
    }
  }
  return walk.ok();
}

bool CheckSample(const uint8_t* data, int32_t size, int32_t offset) {
  if (!InRange(offset, size)) return false;
  const int32_t left = size - offset;
  if (left < 4 || std::memcmp(data + offset, "RIFF", 4) != 0) return true;
  if (left < 44) return false;
  const uint8_t* header = data + offset;
  const uint32_t stated =
      header[40] | header[41] << 8 | header[42] << 16 | static_cast<uint32_t>(header[43]) << 24;
  // The sound layer plays (stated - 44) bytes from the end of the 44-byte header.
  return stated >= 44 && stated <= static_cast<uint32_t>(left);
}

bool CheckSampleMap() {
  for (int16_t entry : EffectSampleMap) {
    if (entry >= SampleInfoCount) return false;
  }
  for (int32_t i = 0; i < SampleInfoCount; ++i) {
    const SampleInfo& info = SampleInfos[i];
    const int alternatives = (info.flags >> 2) & 15;
    const int span = alternatives > 1 ? alternatives : 1;
    if (info.first_sample < 0 || info.first_sample + span > LevelSampleCount) return false;
  }
  return true;
}

bool CheckFloorList(const uint16_t* data, int32_t count, int32_t index, const FloorLimits& limits,
                    bool strict) {
  int32_t at = index;
  auto next = [&](uint16_t& word) {
    if (!InRange(at, count)) return false;
    word = data[at++];
    return true;
  };
  for (;;) {
    uint16_t function;
    if (!next(function)) return false;
    uint16_t word;
    switch (FloorEntryKindOf(function)) {
      case kFloorPortal:
        if (!next(word) || !InRange(word, limits.rooms)) return false;
        break;
      case kFloorSlope:
      case kCeilingSlope:
        if (!next(word)) return false;
        break;
      case kFloorTrigger: {
        if (!next(word)) return false;  // set-up word
        for (;;) {
          if (!next(word)) return false;
          const int operand = TriggerOperandOf(word);
          bool ok = true;
          switch (TriggerActionOf(word)) {
            case kActionObject:
            case kActionTarget:
              ok = InRange(operand, limits.items);
              break;
            case kActionCamera:
              ok = InRange(operand, limits.cameras) && next(word);
              break;
            case kActionCurrent:
              ok = InRange(operand, limits.cameras);
              break;
            case kActionFlipMap:
            case kActionFlipOn:
            case kActionFlipOff:
              ok = operand < kFlipGroupCount;
              break;
            case kActionMusic:
              ok = operand < kMusicTrackCount;
              break;
            case kActionFlipEffect:
              ok = operand < kFlipEffectCount;
              break;
            case kActionSecret:
              ok = operand < kSecretCount;
              break;
            default:
              break;
          }
          if (!ok) return false;
          if (IsLastFloorWord(word)) break;
        }
        break;
      }
      case kFloorDeadly:
        break;
      default:
        // The height queries stop the game on an unknown entry before reading further.
        return !strict;
    }
    if (IsLastFloorWord(function)) return true;
  }
}

namespace {

// The first bad sector of a room in the order the game would meet it, with its message.
int FailRoomSectors(int r, const Room& room) {
  char text[kMessageBufferSize];
  for (int s = 0; s < room.z_sectors * room.x_sectors; ++s) {
    const Sector& sector = room.floor[s];
    if (sector.box != -1 && !InRange(sector.box, BoxCount)) {
      std::snprintf(text, sizeof text, "LoadRoom(): Room %d sector %d box %d", r, s, sector.box);
      return Fail(text);
    }
    if (sector.floor_data_index &&
        !CheckFloorList(FloorData, FloorDataCount, sector.floor_data_index,
                        {RoomCount, LevelItemCount, LevelCameraCount}, false)) {
      std::snprintf(text, sizeof text, "LoadRoom(): Room %d sector %d floor data is malformed", r,
                    s);
      return Fail(text);
    }
  }
  return 1;
}

}  // namespace

int CheckLevelReferences(const check_loops::RoomsSeen* seen) {
  char text[kMessageBufferSize];
  const FloorLimits limits{RoomCount, LevelItemCount, LevelCameraCount};
  const check_loops::SectorBounds boxes = check_loops::BoxBounds(BoxCount);
  // Every sector's box at once when the reader saw them all.
  const bool boxes_seen_within =
      seen && seen->whole && check_loops::SectorsSeenWithin(*seen, boxes);
  for (int r = 0; r < RoomCount; ++r) {
    const Room& room = Rooms[r];
    if (!CheckRoomGeometry(room)) {
      std::snprintf(text, sizeof text, "LoadRoom(): Room %d geometry is malformed", r);
      return Fail(text);
    }
    const int sectors = room.z_sectors * room.x_sectors;
    bool fits = boxes_seen_within || check_loops::SectorsWithin(room.floor, sectors, boxes);
    for (const Sector *s = room.floor, *end = s + sectors; s < end && fits; ++s) {
      const uint16_t index = s->floor_data_index;
      fits = index == 0 || check_loops::FloorListFits(FloorData, FloorDataCount, index, limits);
    }
    if (!fits && !FailRoomSectors(r, room)) return 0;
  }
  for (int32_t m = 0; m < MeshPointerCount; ++m) {
    if (!CheckObjectMesh(MeshPointers[m])) {
      std::snprintf(text, sizeof text, "LoadObjects(): Mesh %d is malformed", m);
      return Fail(text);
    }
  }
  return 1;
}

namespace check_loops {

template <int corners>
bool FacesWithinPlain(const int16_t* faces, int count, uint16_t corner_limit,
                      uint16_t texture_limit) {
  for (int f = 0; f < count; ++f, faces += corners + 1) {
    for (int c = 0; c < corners; ++c) {
      if (static_cast<uint16_t>(faces[c]) >= corner_limit) return false;
    }
    if (static_cast<uint16_t>(faces[corners]) >= texture_limit) return false;
  }
  return true;
}

namespace {

// Eight words side by side. The processor's eight-at-once comparison is signed, so words
// and limits are compared with their top bits flipped, which orders them as unsigned.
using Lanes = int16_t __attribute__((vector_size(16)));
using Words = uint16_t __attribute__((vector_size(16)));
constexpr int16_t kTopBit = INT16_MIN;

Lanes Flipped(Words words) {
  return reinterpret_cast<Lanes>(words) ^ kTopBit;
}

Words Load(const void* at) {
  Words words;
  std::memcpy(&words, at, sizeof words);
  return words;
}

bool AnyLane(Lanes lanes) {
  uint64_t half[2];
  std::memcpy(half, &lanes, sizeof half);
  return (half[0] | half[1]) != 0;
}

}  // namespace

// Eight faces are (corners + 1) runs of eight words, and a word's place among them says its
// kind the same way in every group of eight faces, so each run is held to one row of
// limits. The last group is the last eight faces, some of them looked at twice.
template <int corners>
bool FacesWithin(const int16_t* faces, int count, uint16_t corner_limit, uint16_t texture_limit) {
  constexpr int kWords = corners + 1;
  if (count < 8 || corner_limit == 0 || texture_limit == 0) {
    return FacesWithinPlain<corners>(faces, count, corner_limit, texture_limit);
  }
  // A word is over its limit when it is above the limit less one.
  const Lanes corner_highest = Flipped(Words{} + static_cast<uint16_t>(corner_limit - 1));
  const Lanes texture_highest = Flipped(Words{} + static_cast<uint16_t>(texture_limit - 1));
  Lanes highest[kWords];
  for (int k = 0; k < kWords; ++k) {
    const Words place = Words{0, 1, 2, 3, 4, 5, 6, 7} + static_cast<uint16_t>(k * 8);
    const Lanes texture = place % static_cast<uint16_t>(kWords) == static_cast<uint16_t>(corners);
    highest[k] = (texture & texture_highest) | (~texture & corner_highest);
  }
  auto over = [&](const int16_t* group) {
    Lanes any = Flipped(Load(group)) > highest[0];
    for (int k = 1; k < kWords; ++k) any |= Flipped(Load(group + k * 8)) > highest[k];
    return any;
  };
  const int16_t* const last = faces + (count - 8) * kWords;
  Lanes any = over(last);
  for (const int16_t* group = faces; group < last; group += 8 * kWords) any |= over(group);
  return !AnyLane(any);
}

template bool FacesWithinPlain<1>(const int16_t*, int, uint16_t, uint16_t);
template bool FacesWithinPlain<3>(const int16_t*, int, uint16_t, uint16_t);
template bool FacesWithinPlain<4>(const int16_t*, int, uint16_t, uint16_t);
template bool FacesWithin<1>(const int16_t*, int, uint16_t, uint16_t);
template bool FacesWithin<3>(const int16_t*, int, uint16_t, uint16_t);
template bool FacesWithin<4>(const int16_t*, int, uint16_t, uint16_t);

namespace {

// A sector is four words (floor data, box, room below with floor, room above with ceiling),
// so two sectors fill eight lanes with the same kinds in the same places.
const Words kFloorLanes = {0xffff, 0, 0, 0, 0xffff, 0, 0, 0};
const Words kBoxLanes = {0, 0xffff, 0, 0, 0, 0xffff, 0, 0};
const Words kRoomLanes = {0, 0, 0xffff, 0xffff, 0, 0, 0xffff, 0xffff};

SectorBounds WithLanes(SectorBounds bounds) {
  const Lanes highest = Flipped((kFloorLanes & bounds.floor_data) | (kBoxLanes & bounds.box) |
                                (kRoomLanes & bounds.room));
  std::memcpy(bounds.lanes, &highest, sizeof highest);
  return bounds;
}

}  // namespace

// A room byte plus one wraps "none" to 0 and turns "below the count" into "at most the
// count"; a floor-data start of 0 (none) is below any count of at least 1.
SectorBounds LinkBounds(int32_t rooms, int32_t floor_words) {
  SectorBounds bounds;
  bounds.room = static_cast<uint16_t>(std::clamp(rooms, 0, 0xff));
  bounds.floor_data = static_cast<uint16_t>(std::clamp(floor_words, 1, 0x10000) - 1);
  return WithLanes(bounds);
}

// A box word plus one, unsigned: "none" becomes 0, box b becomes b + 1 (at most 0x8000) and
// every other negative word lands above 0x8000.
SectorBounds BoxBounds(int32_t boxes) {
  SectorBounds bounds;
  bounds.box = static_cast<uint16_t>(std::clamp(boxes, 0, 0x8000));
  return WithLanes(bounds);
}

// Each lane adds one where its kind says, keeps the bits its kind needs and is held to its
// bound. The last two sectors are looked at apart, the one before them perhaps twice.
bool SectorsWithin(const Sector* sectors, int count, const SectorBounds& bounds) {
  static_assert(sizeof(Sector) == 8);
  const uint16_t add[4] = {0, 1, 1, 1}, keep[4] = {0xffff, 0xffff, 0xff, 0xff};
  const uint16_t most[4] = {bounds.floor_data, bounds.box, bounds.room, bounds.room};
  if (std::endian::native != std::endian::little || count < 2) {
    for (int s = 0; s < count; ++s) {
      const Sector& sector = sectors[s];
      const uint16_t words[4] = {sector.floor_data_index, static_cast<uint16_t>(sector.box),
                                 static_cast<uint16_t>(sector.room_below),
                                 static_cast<uint16_t>(sector.room_above)};
      for (int k = 0; k < 4; ++k) {
        if (static_cast<uint16_t>((words[k] + add[k]) & keep[k]) > most[k]) return false;
      }
    }
    return true;
  }
  const Words adds = {0, 1, 1, 1, 0, 1, 1, 1};
  const Words keeps = {0xffff, 0xffff, 0xff, 0xff, 0xffff, 0xffff, 0xff, 0xff};
  Lanes highest;
  std::memcpy(&highest, bounds.lanes, sizeof highest);
  auto over = [&](const Sector* two) {
    return Flipped((Load(two) + adds) & keeps) > highest;
  };
  const Sector* const last = sectors + (count - 2);
  const Sector* at = sectors;
  Lanes any = over(last);
  for (; at + 2 < last; at += 4) any |= over(at) | over(at + 2);
  if (at < last) any |= over(at);
  return !AnyLane(any);
}

// Read as unsigned, a negative room word is above any count.
bool DoorsLeadWithin(const RoomDoor* doors, int count, int32_t rooms) {
  uint16_t most = 0;
  for (int d = 0; d < count; ++d) most = std::max(most, static_cast<uint16_t>(doors[d].room));
  return count == 0 || most < std::clamp(rooms, 0, 0x8000);
}

void CopySectorsSeeing(const uint8_t* bytes, Sector* sectors, int count, RoomsSeen& seen) {
  static_assert(sizeof(Sector) == 8);
  const Words adds = {0, 1, 1, 1, 0, 1, 1, 1};
  const Words keeps = {0xffff, 0xffff, 0xff, 0xff, 0xffff, 0xffff, 0xff, 0xff};
  Lanes most;
  std::memcpy(&most, seen.sector_most, sizeof most);
  auto* out = reinterpret_cast<uint8_t*>(sectors);
  auto see = [&](Words two) {
    const Lanes lanes = Flipped((two + adds) & keeps);
    most = lanes > most ? lanes : most;
  };
  int s = 0;
  for (; s + 2 <= count; s += 2) {
    const Words two = Load(bytes + s * 8);
    std::memcpy(out + s * 8, &two, sizeof two);
    see(two);
  }
  if (s < count) {
    // The last of an odd count fills both halves.
    uint64_t one;
    std::memcpy(&one, bytes + s * 8, sizeof one);
    std::memcpy(out + s * 8, &one, sizeof one);
    const uint64_t both[2] = {one, one};
    see(Load(both));
  }
  std::memcpy(seen.sector_most, &most, sizeof most);
}

void SeeDoors(const uint8_t* bytes, int count, RoomsSeen& seen) {
  for (int d = 0; d < count; ++d, bytes += kRoomDoorBytes) {
    seen.door_most = std::max(seen.door_most, (bytes[0] | bytes[1] << 8) + 1);
  }
}

bool SectorsSeenWithin(const RoomsSeen& seen, const SectorBounds& bounds) {
  Lanes most, highest;
  std::memcpy(&most, seen.sector_most, sizeof most);
  std::memcpy(&highest, bounds.lanes, sizeof highest);
  return !AnyLane(most > highest);
}

bool DoorsSeenWithin(const RoomsSeen& seen, int32_t rooms) {
  return seen.door_most <= std::clamp(rooms, 0, 0x8000);
}

bool OverlapListsFitPlain(const Box* boxes, int32_t box_count, const uint16_t* overlaps,
                          int32_t overlap_count) {
  for (int32_t b = 0; b < box_count; ++b) {
    int32_t at = BoxFirstOverlap(boxes[b].overlap_index);
    for (;; ++at) {
      if (!InRange(at, overlap_count)) return false;
      if (!InRange(OverlapBoxOf(overlaps[at]), box_count)) return false;
      if (overlaps[at] & kOverlapLast) break;
    }
  }
  return true;
}

// When every overlap word names a box that exists and no list starts after the last word
// that ends a list, every list ends inside the block. Words no list reaches are looked at
// too, so a bad one there leaves the answer to the plain walk.
bool OverlapListsSurelyFit(const Box* boxes, int32_t box_count, const uint16_t* overlaps,
                           int32_t overlap_count) {
  int32_t last_end = overlap_count - 1;
  while (last_end >= 0 && !(overlaps[last_end] & kOverlapLast)) --last_end;
  uint16_t box_most = 0;
  for (int32_t i = 0; i < overlap_count; ++i) {
    box_most = std::max(box_most, static_cast<uint16_t>(OverlapBoxOf(overlaps[i])));
  }
  int32_t start_most = 0;
  for (int32_t b = 0; b < box_count; ++b) {
    start_most = std::max(start_most, BoxFirstOverlap(boxes[b].overlap_index));
  }
  return box_most < box_count && start_most <= last_end;
}

bool FloorListFits(const uint16_t* data, int32_t count, int32_t index, const FloorLimits& limits) {
  if (index >= 0 && int64_t{index} + 1 < count) {
    const uint16_t function = data[index];
    if (FloorEntryKindOf(function) == kFloorPortal && IsLastFloorWord(function)) {
      return data[index + 1] < limits.rooms;
    }
  }
  return CheckFloorList(data, count, index, limits, false);
}

}  // namespace check_loops
