#include "world/level_checks.h"

#include <algorithm>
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
// unsigned, a negative word is above any count, so the largest word of each kind says
// whether all are in range: two running maxima, no test per word.
template <int corners>
bool CheckFaces(WordWalk& walk, int vertices, int32_t textures) {
  const int16_t count = walk.Next();
  if (!walk.Has(count, corners + 1)) return false;
  if (count == 0) return true;
  const int16_t* face = walk.Take(int64_t{count} * (corners + 1));
  uint16_t cornerMax = 0, textureMax = 0;
  for (int f = 0; f < count; ++f, face += corners + 1) {
    for (int c = 0; c < corners; ++c) cornerMax = std::max(cornerMax, static_cast<uint16_t>(face[c]));
    textureMax = std::max(textureMax, static_cast<uint16_t>(face[corners]));
  }
  // Counts stay below 0x8000, where the negative words begin.
  return cornerMax < std::min(vertices, 0x8000) && textureMax < std::min(textures, 0x8000);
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
  for (int32_t b = 0; b < BoxCount; ++b) {
    int32_t at = BoxFirstOverlap(Boxes[b].overlap_index);
    for (;; ++at) {
      if (!InRange(at, OverlapCount)) return false;
      if (!InRange(OverlapBoxOf(Overlaps[at]), BoxCount)) return false;
      if (Overlaps[at] & kOverlapLast) break;
    }
  }
  return true;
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

int CheckLevelReferences() {
  char text[kMessageBufferSize];
  for (int r = 0; r < RoomCount; ++r) {
    const Room& room = Rooms[r];
    if (!CheckRoomGeometry(room)) {
      std::snprintf(text, sizeof text, "LoadRoom(): Room %d geometry is malformed", r);
      return Fail(text);
    }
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
  }
  for (int32_t m = 0; m < MeshPointerCount; ++m) {
    if (!CheckObjectMesh(MeshPointers[m])) {
      std::snprintf(text, sizeof text, "LoadObjects(): Mesh %d is malformed", m);
      return Fail(text);
    }
  }
  return 1;
}
