#include "world/level_loader.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/byte_reader.h"
#include "display/display_layer.h"
#include "pc/dosfile.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "platform/digital_sound.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/scene.h"
#include "world/items.h"
#include "world/level_checks.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/object_types.h"

const char* const LevelFileNames[kLevelFileCount] = {
    "data\\gym.kvd",     "data\\level1.kvd",   "data\\level2.kvd",   "data\\level3a.kvd",
    "data\\level3b.kvd", "data\\level4.kvd",   "data\\level5.kvd",   "data\\level6.kvd",
    "data\\level7a.kvd", "data\\level7b.kvd",  "data\\level8a.kvd",  "data\\level8b.kvd",
    "data\\level8c.kvd", "data\\level10a.kvd", "data\\level10b.kvd", "data\\level10c.kvd",
    "data\\cut1.kvd",    "data\\cut2.kvd",     "data\\cut3.kvd",     "data\\cut4.kvd",
    "data\\title.kvd",   "data\\current.kvd",
};

char DataDriveLetter = 0;

namespace {

char DataPath[128];

// What the last LoadRoom saw of the rooms' links as it read them.
check_loops::RoomsSeen RoomsSeenInLoad;

// Leaves "<reader>(): <what>" in the message buffer and reports the block as failed.
int Fail(const char* reader, const char* format, ...) {
  char what[96];
  va_list args;
  va_start(args, format);
  std::vsnprintf(what, sizeof what, format, args);
  va_end(args);
  std::snprintf(MessageBuffer, sizeof MessageBuffer, "%s(): %s", reader, what);
  return 0;
}

// True when `count` records of `bytes` each are still in the file; a count larger than
// the file cannot be real, so it fails here before anything is allocated for it.
bool Holds(const ByteReader& file, int64_t count, int bytes) {
  return file.ok() && count >= 0 && count * bytes <= static_cast<int64_t>(file.remaining());
}

// Arena blocks are 4-byte aligned; records holding pointers need their own alignment, so
// the arena is stepped forward first when it is not there.
template <class T>
T* ArenaArray(int64_t count, int kind) {
  constexpr uintptr_t align = alignof(T);
  if constexpr (align > 4) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(GameArena.current);
    if (at % align) game_malloc(static_cast<int32_t>(align - at % align), kind);
  }
  return static_cast<T*>(game_malloc(static_cast<int32_t>(count * sizeof(T)), kind));
}

// The arena bytes game_malloc takes for `count` records, for types that need no step.
template <class T>
int64_t ArenaBytes(int64_t count) {
  static_assert(alignof(T) <= 4);
  return (count * static_cast<int64_t>(sizeof(T)) + 3) & ~int64_t{3};
}

// True when a record's bytes in memory are its file bytes as they stand (the same fields
// in the same order, little-endian, no gaps): then an array of them is one copy. Found
// once per type by reading a record of all-different bytes both ways.
template <class T>
bool StoredAsInTheFile() {
  if constexpr (sizeof(T) != RecordFileBytes<T>() || !std::is_trivially_copyable_v<T>) {
    return false;
  } else {
    static const bool same = [] {
      uint8_t bytes[sizeof(T)];
      for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
      T read{};
      LevelSpanIo io{bytes};
      Fields(io, read);
      return std::memcmp(&read, bytes, sizeof(T)) == 0;
    }();
    return same;
  }
}

// Fills `count` records from their file bytes, all known to be there. Each record is filled
// where it stays: built aside and copied in, its fields would be read back as one before
// they have all been stored.
// Taken in at each call: a room's arrays are a few records, where the call would cost as
// much as the copy.
template <class T>
[[gnu::always_inline]] inline void RecordsFrom(const uint8_t* bytes, T* block, int32_t count) {
  if (count > 0 && StoredAsInTheFile<T>()) {
    std::memcpy(block, bytes, static_cast<size_t>(count) * sizeof(T));
    return;
  }
  std::fill(block, block + count, T{});
  LevelSpanIo io{bytes};
  for (int32_t i = 0; i < count; ++i) Fields(io, block[i]);
}

// Reads `count` records of their file layout into `block`. The bytes of the whole array
// are taken at once; a short file leaves the records zeroed and the reader failed.
template <class T>
void ReadRecordsInto(ByteReader& file, T* block, int32_t count) {
  const auto bytes = file.Take(static_cast<size_t>(count) * RecordFileBytes<T>());
  if (bytes.size() != static_cast<size_t>(count) * RecordFileBytes<T>()) {
    std::fill(block, block + count, T{});
    return;
  }
  RecordsFrom(bytes.data(), block, count);
}

// The same into a fresh arena block.
template <class T>
T* ReadRecords(ByteReader& file, int32_t count, int kind) {
  T* block = ArenaArray<T>(count, kind);
  ReadRecordsInto(file, block, count);
  return block;
}

// `count` little-endian words from bytes known to hold them.
template <class T>
void WordsFrom(const uint8_t* p, T* block, int32_t count) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(block, p,
                static_cast<size_t>(count) * sizeof(T));  // the file's order is the machine's
    return;
  }
  for (int32_t i = 0; i < count; ++i, p += sizeof(T)) {
    if constexpr (sizeof(T) == 2) {
      block[i] = static_cast<T>(p[0] | p[1] << 8);
    } else {
      block[i] =
          static_cast<T>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
  }
}

template <class T>
T* ReadWords(ByteReader& file, int32_t count, int kind) {
  T* block = ArenaArray<T>(count, kind);
  const auto bytes = file.Take(static_cast<size_t>(count) * sizeof(T));
  if (bytes.size() != static_cast<size_t>(count) * sizeof(T)) {
    std::fill(block, block + count, T{});
    return block;
  }
  WordsFrom(bytes.data(), block, count);
  return block;
}

bool InRange(int64_t value, int64_t count) {
  return value >= 0 && value < count;
}

}  // namespace

void ClearLevelCounts() {
  Rooms = nullptr;
  RoomCount = 0;
  FloorData = nullptr;
  FloorDataCount = 0;
  Meshes = nullptr;
  MeshWordCount = 0;
  MeshPointers = nullptr;
  MeshPointerCount = 0;
  Anims = nullptr;
  AnimCount = 0;
  AnimChanges = nullptr;
  AnimChangeCount = 0;
  AnimRanges = nullptr;
  AnimRangeCount = 0;
  AnimCommands = nullptr;
  AnimCommandCount = 0;
  Bones = nullptr;
  BoneWordCount = 0;
  Frames = nullptr;
  FrameWordCount = 0;
  ObjectTextureCount = 0;
  SpriteTextureCount = 0;
  TexturePageCount = 0;
  for (uint8_t*& page : TexturePageTable) page = nullptr;
  LevelCameras = nullptr;
  LevelCameraCount = 0;
  SoundSources = nullptr;
  SoundSourceCount = 0;
  Boxes = nullptr;
  BoxCount = 0;
  Overlaps = nullptr;
  OverlapCount = 0;
  for (int map = 0; map < 2; ++map) GroundZone[map] = Ground2Zone[map] = FlyZone[map] = nullptr;
  AnimTextureRanges = nullptr;
  AnimTextureRangeWords = 0;
  CinematicFrames = nullptr;
  CinematicFrameCount = 0;
  DemoBuffer = nullptr;
  DemoLength = 0;
  SampleInfos = nullptr;
  SampleInfoCount = 0;
  LevelSampleCount = 0;
  LevelSamplesLoaded = 0;
  Items = nullptr;
  LevelItemCount = 0;
  NextSpareItem = kNoItem;
  NextActiveItem = kNoItem;
}

int ReadRoomFieldByField(ByteReader& file, Room& room) {
  room = Room{};
  room.x = file.I32();
  room.y = 0;
  room.z = file.I32();
  room.vertical_bound[0] = file.I32();
  room.vertical_bound[1] = file.I32();

  const int32_t words = file.I32();
  if (!Holds(file, words, 2)) return Fail("LoadRoom", "Bad room mesh size %d", words);
  room.data = ReadWords<int16_t>(file, words, kArenaRoomMesh);
  room.data_words = words;

  const int16_t doors = file.I16();
  if (!Holds(file, doors, kRoomDoorBytes)) return Fail("LoadRoom", "Bad door count %d", doors);
  room.door_count = doors;
  if (doors) room.doors = ReadRecords<RoomDoor>(file, doors, kArenaRoomDoor);

  room.z_sectors = file.I16();
  room.x_sectors = file.I16();
  const int64_t sectors = int64_t{room.z_sectors} * room.x_sectors;
  if (room.z_sectors < 1 || room.x_sectors < 1 || !Holds(file, sectors, kSectorBytes)) {
    return Fail("LoadRoom", "Bad sector grid %d x %d", room.x_sectors, room.z_sectors);
  }
  room.floor = ReadRecords<Sector>(file, static_cast<int32_t>(sectors), kArenaRoomFloor);

  room.ambient = file.I16();
  room.light_count = file.I16();
  if (!Holds(file, room.light_count, kRoomLightBytes)) {
    return Fail("LoadRoom", "Bad light count %d", room.light_count);
  }
  if (room.light_count) {
    room.light = ReadRecords<RoomLight>(file, room.light_count, kArenaRoomLights);
  }
  room.static_count = file.I16();
  if (!Holds(file, room.static_count, kRoomStaticMeshBytes)) {
    return Fail("LoadRoom", "Bad static mesh count %d", room.static_count);
  }
  if (room.static_count) {
    room.static_mesh =
        ReadRecords<RoomStaticMesh>(file, room.static_count, kArenaRoomStaticMeshInfos);
  }
  room.flipped_room = file.I16();
  room.flags = file.U16();

  SetEmptyRectangle(room);
  room.bound_active = 0;
  room.item_number = kNoItem;
  room.fx_number = kNoItem;
  if (!file.ok()) return Fail("LoadRoom", "Short read in rooms");
  return 1;
}

namespace {

int16_t Le16(const uint8_t* p) {
  return static_cast<int16_t>(p[0] | p[1] << 8);
}

int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 |
                              static_cast<uint32_t>(p[3]) << 24);
}

// Where each part of a room record starts, from its counts.
struct RoomParts {
  int32_t words;
  int16_t doors, z_sectors, x_sectors, lights, statics;
  const uint8_t *mesh, *door, *sector, *light, *static_mesh, *tail;
};

// Finds the parts of the room record at `p` when all of it lies within `left` bytes and
// every count in it is one ReadRoomFieldByField takes; false leaves the room to it.
bool FindRoomParts(const uint8_t* p, size_t left, RoomParts& parts) {
  const uint8_t* const end = p + left;
  // Whether `bytes` more bytes are there, counted from `at`.
  auto there = [end](const uint8_t* at, int64_t bytes) { return bytes <= end - at; };
  if (!there(p, 20)) return false;
  parts.words = Le32(p + 16);
  parts.mesh = p + 20;
  if (parts.words < 0 || !there(parts.mesh, int64_t{parts.words} * 2 + 2)) return false;
  const uint8_t* at = parts.mesh + int64_t{parts.words} * 2;
  parts.doors = Le16(at);
  parts.door = at + 2;
  if (parts.doors < 0 || !there(parts.door, int64_t{parts.doors} * kRoomDoorBytes + 4)) {
    return false;
  }
  at = parts.door + int64_t{parts.doors} * kRoomDoorBytes;
  parts.z_sectors = Le16(at);
  parts.x_sectors = Le16(at + 2);
  parts.sector = at + 4;
  const int64_t sectors = int64_t{parts.z_sectors} * parts.x_sectors;
  if (parts.z_sectors < 1 || parts.x_sectors < 1 ||
      !there(parts.sector, sectors * kSectorBytes + 4)) {
    return false;
  }
  at = parts.sector + sectors * kSectorBytes;
  parts.lights = Le16(at + 2);
  parts.light = at + 4;
  if (parts.lights < 0 || !there(parts.light, int64_t{parts.lights} * kRoomLightBytes + 2)) {
    return false;
  }
  at = parts.light + int64_t{parts.lights} * kRoomLightBytes;
  parts.statics = Le16(at);
  parts.static_mesh = at + 2;
  if (parts.statics < 0 ||
      !there(parts.static_mesh, int64_t{parts.statics} * kRoomStaticMeshBytes + 4)) {
    return false;
  }
  parts.tail = parts.static_mesh + int64_t{parts.statics} * kRoomStaticMeshBytes;
  return true;
}

// room = Room{} in a few wide stores: a string store's start-up costs more than the room.
void ClearRoom(Room& room) {
#if defined(__SSE2__)
  if constexpr (std::is_trivially_copyable_v<Room> && sizeof(Room) == 96) {
    // Written out: as a loop it is turned back into the string store.
    auto* bytes = reinterpret_cast<__m128i*>(&room);
    const __m128i zero = _mm_setzero_si128();
    _mm_storeu_si128(bytes, zero);
    _mm_storeu_si128(bytes + 1, zero);
    _mm_storeu_si128(bytes + 2, zero);
    _mm_storeu_si128(bytes + 3, zero);
    _mm_storeu_si128(bytes + 4, zero);
    _mm_storeu_si128(bytes + 5, zero);
    return;
  }
#endif
  room = Room{};
}

// ReadRoomFieldByField for a record FindRoomParts has found whole: the same fields and the same
// arena blocks in the same order, with one bounds check for the record instead of one a
// field. Returns the record's bytes.
size_t ReadWholeRoom(const uint8_t* p, const RoomParts& parts, Room& room,
                     check_loops::RoomsSeen& seen) {
  ClearRoom(room);
  room.x = Le32(p);
  room.y = 0;
  room.z = Le32(p + 4);
  room.vertical_bound[0] = Le32(p + 8);
  room.vertical_bound[1] = Le32(p + 12);
  const int32_t sectors = int32_t{parts.z_sectors} * parts.x_sectors;
  // The blocks follow one another in the arena, each rounded as game_malloc rounds it, so
  // when all of them fit they are taken at once; otherwise one by one, for the message
  // naming the block that does not fit.
  const int64_t mesh_bytes = ArenaBytes<int16_t>(parts.words);
  const int64_t door_bytes = parts.doors ? ArenaBytes<RoomDoor>(parts.doors) : 0;
  const int64_t floor_bytes = ArenaBytes<Sector>(sectors);
  const int64_t light_bytes = parts.lights ? ArenaBytes<RoomLight>(parts.lights) : 0;
  const int64_t static_bytes = parts.statics ? ArenaBytes<RoomStaticMesh>(parts.statics) : 0;
  const int64_t all = mesh_bytes + door_bytes + floor_bytes + light_bytes + static_bytes;
  if (all <= GameArena.free) {
    auto* at = static_cast<uint8_t*>(game_malloc(static_cast<int32_t>(all), kArenaRoomMesh));
    room.data = reinterpret_cast<int16_t*>(at);
    at += mesh_bytes;
    if (parts.doors) room.doors = reinterpret_cast<RoomDoor*>(at);
    at += door_bytes;
    room.floor = reinterpret_cast<Sector*>(at);
    at += floor_bytes;
    if (parts.lights) room.light = reinterpret_cast<RoomLight*>(at);
    at += light_bytes;
    if (parts.statics) room.static_mesh = reinterpret_cast<RoomStaticMesh*>(at);
  } else {
    room.data = ArenaArray<int16_t>(parts.words, kArenaRoomMesh);
    if (parts.doors) room.doors = ArenaArray<RoomDoor>(parts.doors, kArenaRoomDoor);
    room.floor = ArenaArray<Sector>(sectors, kArenaRoomFloor);
    if (parts.lights) room.light = ArenaArray<RoomLight>(parts.lights, kArenaRoomLights);
    if (parts.statics) {
      room.static_mesh = ArenaArray<RoomStaticMesh>(parts.statics, kArenaRoomStaticMeshInfos);
    }
  }
  WordsFrom(parts.mesh, room.data, parts.words);
  room.data_words = parts.words;
  room.door_count = parts.doors;
  if (parts.doors) RecordsFrom(parts.door, room.doors, parts.doors);
  room.z_sectors = parts.z_sectors;
  room.x_sectors = parts.x_sectors;
  if (StoredAsInTheFile<Sector>()) {
    check_loops::CopySectorsSeeing(parts.sector, room.floor, sectors, seen);
  } else {
    RecordsFrom(parts.sector, room.floor, sectors);
    seen.whole = false;
  }
  check_loops::SeeDoors(parts.door, parts.doors, seen);
  room.ambient = Le16(parts.light - 4);
  room.light_count = parts.lights;
  if (parts.lights) RecordsFrom(parts.light, room.light, parts.lights);
  room.static_count = parts.statics;
  if (parts.statics) RecordsFrom(parts.static_mesh, room.static_mesh, parts.statics);
  room.flipped_room = Le16(parts.tail);
  room.flags = static_cast<uint16_t>(Le16(parts.tail + 2));
  for (int m = 0; m < room.static_count; ++m) {
    if (room.static_mesh[m].static_number >= kNumberStaticObjects) seen.rest_within = false;
  }
  if (room.flipped_room != -1 && !InRange(room.flipped_room, RoomCount)) {
    seen.rest_within = false;
  }
  SetEmptyRectangle(room);
  room.bound_active = 0;
  room.item_number = kNoItem;
  room.fx_number = kNoItem;
  return static_cast<size_t>(parts.tail + 4 - p);
}

}  // namespace

// A room wholly in the file is read from a view of the rest of it, and the reader moved
// past it; anything else goes field by field, to fail where and as it always did.
// What it saw of the room's links is added to `seen`.
int ReadRoomSeeing(ByteReader& file, Room& room, check_loops::RoomsSeen& seen) {
  const size_t at = file.pos();
  const auto rest = file.Take(file.remaining());
  RoomParts parts;
  if (FindRoomParts(rest.data(), rest.size(), parts)) {
    file.Seek(at + ReadWholeRoom(rest.data(), parts, room, seen));
    return 1;
  }
  file.Seek(at);
  seen.whole = false;
  return ReadRoomFieldByField(file, room);
}

int ReadRoom(ByteReader& file, Room& room) {
  check_loops::RoomsSeen seen;
  return ReadRoomSeeing(file, room, seen);
}

namespace {

// References between rooms, checked once every room is in.
int CheckRoomLinks(int index, const Room& room, const check_loops::SectorBounds& links) {
  // All doors or sectors at once; one by one only to name the first bad one.
  if (!check_loops::DoorsLeadWithin(room.doors, room.door_count, RoomCount)) {
    for (int d = 0; d < room.door_count; ++d) {
      if (!InRange(room.doors[d].room, RoomCount)) {
        return Fail("LoadRoom", "Room %d door to room %d", index, room.doors[d].room);
      }
    }
  }
  const int sectors = room.z_sectors * room.x_sectors;
  if (!check_loops::SectorsWithin(room.floor, sectors, links)) {
    for (int s = 0; s < sectors; ++s) {
      const Sector& sector = room.floor[s];
      if ((sector.room_below != kNoRoom && sector.room_below >= RoomCount) ||
          (sector.room_above != kNoRoom && sector.room_above >= RoomCount)) {
        return Fail("LoadRoom", "Room %d sector %d names a missing room", index, s);
      }
      if (sector.floor_data_index >= FloorDataCount && sector.floor_data_index != 0) {
        return Fail("LoadRoom", "Room %d sector %d floor data %d", index, s,
                    sector.floor_data_index);
      }
    }
  }
  for (int m = 0; m < room.static_count; ++m) {
    if (room.static_mesh[m].static_number >= kNumberStaticObjects) {
      return Fail("LoadRoom", "Room %d static number %d", index, room.static_mesh[m].static_number);
    }
  }
  if (room.flipped_room != -1 && !InRange(room.flipped_room, RoomCount)) {
    return Fail("LoadRoom", "Room %d flipped room %d", index, room.flipped_room);
  }
  return 1;
}

bool FrameWithin(int frame, const Anim& anim) {
  return frame >= anim.first_frame && frame <= anim.last_frame;
}

int CheckAnims() {
  for (int32_t i = 0; i < AnimCount; ++i) {
    const Anim& a = Anims[i];
    if (!InRange(a.frame_base, FrameWordCount) && !(a.frame_base == 0 && FrameWordCount == 0)) {
      return Fail("LoadObjects", "Anim %d frame offset out of range", i);
    }
    if (a.interval < 1) return Fail("LoadObjects", "Anim %d keyframe interval %d", i, a.interval);
    if (!InRange(a.next_anim, AnimCount)) {
      return Fail("LoadObjects", "Anim %d next anim %d", i, a.next_anim);
    }
    if (!FrameWithin(a.next_frame, Anims[a.next_anim])) {
      return Fail("LoadObjects", "Anim %d next frame %d", i, a.next_frame);
    }
    if (a.change_count < 0 ||
        (a.change_count &&
         (a.first_change < 0 || a.first_change + a.change_count > AnimChangeCount))) {
      return Fail("LoadObjects", "Anim %d state changes out of range", i);
    }
    if (!CheckAnimCommands(a)) return Fail("LoadObjects", "Anim %d commands out of range", i);
  }
  for (int32_t i = 0; i < AnimChangeCount; ++i) {
    const AnimStateChange& c = AnimChanges[i];
    if (c.range_count < 0 ||
        (c.range_count && (c.first_range < 0 || c.first_range + c.range_count > AnimRangeCount))) {
      return Fail("LoadObjects", "State change %d ranges out of range", i);
    }
  }
  for (int32_t i = 0; i < AnimRangeCount; ++i) {
    const AnimRange& r = AnimRanges[i];
    if (!InRange(r.next_anim, AnimCount) || !FrameWithin(r.next_frame, Anims[r.next_anim])) {
      return Fail("LoadObjects", "Range %d goes to anim %d frame %d", i, r.next_anim, r.next_frame);
    }
  }
  return 1;
}

int LoadObjectRecord(const ObjectRecord& o) {
  if (!InRange(o.object_number, kNumberObjects)) {
    return Fail("LoadObjects", "Bad object number %d", o.object_number);
  }
  if (o.mesh_count < 0 ||
      (o.mesh_count && (o.first_mesh < 0 || o.first_mesh + o.mesh_count > MeshPointerCount))) {
    return Fail("LoadObjects", "Object %d meshes out of range", o.object_number);
  }
  if (o.mesh_count > 1 &&
      (o.bone_index < 0 ||
       int64_t{o.bone_index} + int64_t{kBoneLinkWords} * (o.mesh_count - 1) > BoneWordCount)) {
    return Fail("LoadObjects", "Object %d bones out of range", o.object_number);
  }
  if (o.frame_offset < 0 || o.frame_offset % 2 ||
      (!InRange(o.frame_offset / 2, FrameWordCount) && o.frame_offset != 0)) {
    return Fail("LoadObjects", "Object %d frame offset %d", o.object_number, o.frame_offset);
  }
  if (!InRange(o.anim_index, AnimCount)) {
    return Fail("LoadObjects", "Object %d anim %d", o.object_number, o.anim_index);
  }
  if (o.mesh_count > 0 && !CheckObjectFrames(o.anim_index, o.mesh_count)) {
    return Fail("LoadObjects", "Object %d animations run past the frames", o.object_number);
  }
  ObjectType& row = ObjectTypeTable[o.object_number];
  row.mesh_count = o.mesh_count;
  row.first_mesh = o.first_mesh;
  row.bone_index = o.bone_index;
  row.frame_base = o.frame_offset / 2;
  row.anim_index = o.anim_index;
  row.flags |= kObjectLoaded;
  return 1;
}

}  // namespace

int IgnoreCriticalError() {
  return 0;
}

void FindDataDrive() {
  pc::SetInterruptHandler(0x24, [](pc::Regs& regs, pc::SRegs&, bool) {
    regs.eax = (regs.eax & ~0xffu) | static_cast<uint8_t>(IgnoreCriticalError());
  });
  for (char letter = 'C'; letter <= 'Z'; ++letter) {
    char path[32];
    std::snprintf(path, sizeof path, "%c:\\data\\title.kvd", letter);
    const int handle = pc::DosOpen(path, pc::DosOpenMode::Read);
    if (handle >= 0) {
      pc::DosClose(handle);
      DataDriveLetter = letter;
      return;
    }
  }
  std::printf("\nERROR: Please insert the KrelZandor CD\n");
  std::fflush(stdout);
  // Not finding the game's data is a failure, and a failure never exits with 0. The end
  // goes through the machine so the host still finishes its captures and sound file.
  pc::EndProgram(1);
}

const char* MakeDataPath(const char* relative) {
  std::snprintf(DataPath, sizeof DataPath, "%c:\\%s", DataDriveLetter, relative);
  return DataPath;
}

void SetFileExtension(char* name, const char* ext) {
  char* dot = std::strchr(name, '.');
  if (!dot) dot = name + std::strlen(name);
  dot[0] = '.';
  std::memcpy(dot + 1, ext, 3);
  dot[4] = 0;
}

namespace {

// The page count's checks: 1 when `pages` pages fill the `after` bytes that follow the
// count, else 0 (with a message, except for a level without pages).
int TexturePagesFit(int32_t pages, bool countRead, size_t after) {
  if (!countRead) return Fail("LoadTexturePages", "Short read in page count");
  if (pages == 0) return 0;
  if (pages < 0 || pages > kMaxTexturePages ||
      int64_t{pages} * kTexturePageSize > static_cast<int64_t>(after)) {
    return Fail("LoadTexturePages", "Bad page count %d", pages);
  }
  return 1;
}

// The arena block that holds the pages, entered in the page table.
uint8_t* TexturePageBlock(int32_t pages) {
  uint8_t* block = ArenaArray<uint8_t>(int64_t{pages} * kTexturePageSize, kArenaSpriteTextures);
  for (int i = 0; i < pages; ++i) TexturePageTable[i] = block + i * kTexturePageSize;
  TexturePageCount = pages;
  return block;
}

}  // namespace

int LoadTexturePages(ByteReader& file) {
  const int32_t pages = file.I32();
  if (!TexturePagesFit(pages, file.ok(), file.remaining())) return 0;
  file.Bytes(TexturePageBlock(pages), static_cast<size_t>(pages) * kTexturePageSize);
  return pages;
}

int LoadRoom(ByteReader& file) {
  RoomsSeenInLoad = check_loops::RoomsSeen{};
  const int16_t count = file.I16();
  if (count > kMaxRooms) {
    std::snprintf(MessageBuffer, sizeof MessageBuffer, "LoadRoom(): Too many rooms");
    return 0;
  }
  if (count < 0 || !file.ok()) return Fail("LoadRoom", "Bad room count %d", count);
  Rooms = ArenaArray<Room>(count, kArenaRoomInfos);
  RoomCount = count;
  // The records are fetched a little ahead of where they are taken apart: the counts that
  // say where each part starts are then at hand when they are reached.
  constexpr size_t kAhead = 2048;
  const size_t start = file.pos();
  const auto records = file.Take(file.remaining());
  file.Seek(start);
  size_t fetched = 0;
  for (int i = 0; i < count; ++i) {
    const size_t wanted = std::min(records.size(), file.pos() - start + kAhead);
    for (; fetched < wanted; fetched += 64) __builtin_prefetch(records.data() + fetched);
    if (!ReadRoomSeeing(file, Rooms[i], RoomsSeenInLoad)) return 0;
  }
  const int32_t words = file.I32();
  if (!Holds(file, words, 2)) return Fail("LoadRoom", "Bad floor data count %d", words);
  FloorData = ReadWords<uint16_t>(file, words, kArenaFloorData);
  FloorDataCount = words;
  if (!file.ok()) return Fail("LoadRoom", "Short read in floor data");
  const check_loops::SectorBounds links = check_loops::LinkBounds(RoomCount, FloorDataCount);
  const check_loops::RoomsSeen& seen = RoomsSeenInLoad;
  if (seen.whole && check_loops::SectorsSeenWithin(seen, links) &&
      check_loops::DoorsSeenWithin(seen, RoomCount) && seen.rest_within) {
    return 1;
  }
  for (int i = 0; i < count; ++i) {
    if (!CheckRoomLinks(i, Rooms[i], links)) return 0;
  }
  return 1;
}

int LoadObjects(ByteReader& file) {
  MeshWordCount = file.I32();
  if (!Holds(file, MeshWordCount, 2)) return Fail("LoadObjects", "Bad mesh size");
  Meshes = ReadWords<int16_t>(file, MeshWordCount, kArenaMeshes);

  MeshPointerCount = file.I32();
  if (!Holds(file, MeshPointerCount, 4)) return Fail("LoadObjects", "Bad mesh pointer count");
  MeshPointers = ReadWords<int32_t>(file, MeshPointerCount, kArenaMeshPointers);
  for (int32_t i = 0; i < MeshPointerCount; ++i) {
    const int32_t offset = MeshPointers[i];
    MeshPointers[i] = MeshWordIndex(offset);
    if (!InRange(MeshPointers[i], MeshWordCount)) {
      return Fail("LoadObjects", "Mesh %d offset %d outside the meshes", i, offset);
    }
  }

  AnimCount = file.I32();
  if (!Holds(file, AnimCount, kAnimBytes)) return Fail("LoadObjects", "Bad anim count");
  Anims = ReadRecords<Anim>(file, AnimCount, kArenaAnims);
  AnimChangeCount = file.I32();
  if (!Holds(file, AnimChangeCount, kAnimStateChangeBytes)) {
    return Fail("LoadObjects", "Bad state change count");
  }
  AnimChanges = ReadRecords<AnimStateChange>(file, AnimChangeCount, kArenaStructs);
  AnimRangeCount = file.I32();
  if (!Holds(file, AnimRangeCount, kAnimRangeBytes)) return Fail("LoadObjects", "Bad range count");
  AnimRanges = ReadRecords<AnimRange>(file, AnimRangeCount, kArenaRanges);
  AnimCommandCount = file.I32();
  if (!Holds(file, AnimCommandCount, 2)) return Fail("LoadObjects", "Bad command count");
  AnimCommands = ReadWords<int16_t>(file, AnimCommandCount, kArenaCommands);
  BoneWordCount = file.I32();
  if (!Holds(file, BoneWordCount, 4)) return Fail("LoadObjects", "Bad bone count");
  Bones = ReadWords<int32_t>(file, BoneWordCount, kArenaBones);
  FrameWordCount = file.I32();
  if (!Holds(file, FrameWordCount, 2)) return Fail("LoadObjects", "Bad frame count");
  Frames = ReadWords<int16_t>(file, FrameWordCount, kArenaFrames);
  if (!file.ok()) return Fail("LoadObjects", "Short read in animations");

  // Frame offsets are bytes in the file and whole words here.
  for (int32_t i = 0; i < AnimCount; ++i) {
    if (Anims[i].frame_base < 0 || Anims[i].frame_base % 2) {
      return Fail("LoadObjects", "Anim %d frame offset %d", i, Anims[i].frame_base);
    }
    Anims[i].frame_base /= 2;
  }
  if (!CheckAnims()) return 0;

  const int32_t objects = file.I32();
  if (!Holds(file, objects, kObjectRecordBytes)) return Fail("LoadObjects", "Bad object count");
  for (int32_t i = 0; i < objects; ++i) {
    if (!LoadObjectRecord(ReadRecord<ObjectRecord>(file))) return 0;
  }
  SetupObjectTypes();

  const int32_t statics = file.I32();
  if (!Holds(file, statics, kStaticRecordBytes)) return Fail("LoadObjects", "Bad static count");
  for (int32_t i = 0; i < statics; ++i) {
    const StaticRecord s = ReadRecord<StaticRecord>(file);
    if (!InRange(s.static_number, kNumberStaticObjects)) {
      return Fail("LoadObjects", "Bad static number %d", s.static_number);
    }
    if (!InRange(s.mesh_number, MeshPointerCount)) {
      return Fail("LoadObjects", "Static %d mesh %d", s.static_number, s.mesh_number);
    }
    StaticObject& row = StaticObjectTable[s.static_number];
    row.mesh_number = s.mesh_number;
    row.view_box = s.view_box;
    row.collision_box = s.collision_box;
    row.flags = s.flags;
  }

  const int32_t textures = file.I32();
  if (textures > kMaxObjectTextures) {
    std::snprintf(MessageBuffer, sizeof MessageBuffer, "Too many Textures in level");
    return 0;
  }
  if (!Holds(file, textures, kObjectTextureBytes)) {
    return Fail("LoadObjects", "Bad object texture count %d", textures);
  }
  ReadRecordsInto(file, ObjectTextureTable, textures);
  for (int32_t i = 0; i < textures; ++i) {
    if (ObjectTextureTable[i].texture_page >= TexturePageCount) {
      return Fail("LoadObjects", "Object texture %d page %d", i,
                  ObjectTextureTable[i].texture_page);
    }
  }
  ObjectTextureCount = textures;
  if (!file.ok()) return Fail("LoadObjects", "Short read in objects");
  return 1;
}

int LoadSprites(ByteReader& file) {
  const int32_t sprites = file.I32();
  if (sprites > kMaxSpriteTextures || !Holds(file, sprites, kSpriteTextureBytes)) {
    return Fail("LoadSprites", "Bad sprite texture count %d", sprites);
  }
  ReadRecordsInto(file, SpriteTextureTable, sprites);
  for (int32_t i = 0; i < sprites; ++i) {
    if (SpriteTextureTable[i].texture_page >= TexturePageCount) {
      return Fail("LoadSprites", "Sprite texture %d page %d", i,
                  SpriteTextureTable[i].texture_page);
    }
  }
  SpriteTextureCount = sprites;

  const int32_t sequences = file.I32();
  if (!Holds(file, sequences, kSpriteSequenceBytes)) {
    return Fail("LoadSprites", "Bad sprite sequence count %d", sequences);
  }
  for (int32_t i = 0; i < sequences; ++i) {
    const SpriteSequenceRecord s = ReadRecord<SpriteSequenceRecord>(file);
    const int count = -s.negated_count;
    if (s.object_number < 0 || s.object_number >= kNumberObjects + kNumberStaticObjects) {
      return Fail("LoadSprites", "Bad sequence object %d", s.object_number);
    }
    if (s.object_number < kNumberObjects) {
      if (count < 0 || s.first_sprite < 0 || s.first_sprite + count > sprites) {
        return Fail("LoadSprites", "Sequence of object %d out of range", s.object_number);
      }
      ObjectType& row = ObjectTypeTable[s.object_number];
      row.mesh_count = s.negated_count;
      row.first_mesh = s.first_sprite;
      row.flags |= kObjectLoaded;
    } else {
      if (!InRange(s.first_sprite, sprites)) {
        return Fail("LoadSprites", "Sequence of object %d out of range", s.object_number);
      }
      StaticObjectTable[s.object_number - kNumberObjects].mesh_number = s.first_sprite;
    }
  }
  if (!file.ok()) return Fail("LoadSprites", "Short read in sprites");
  return 1;
}

int LoadCameras(ByteReader& file) {
  const int32_t count = file.I32();
  if (!Holds(file, count, kLevelCameraBytes)) return Fail("LoadCameras", "Bad camera count");
  LevelCameraCount = count;
  if (count == 0) return 1;
  LevelCameras = ReadRecords<LevelCamera>(file, count, kArenaCameras);
  return 1;
}

int LoadSoundSources(ByteReader& file) {
  const int32_t count = file.I32();
  if (!Holds(file, count, kSoundSourceBytes)) {
    return Fail("LoadSoundSources", "Bad sound source count");
  }
  SoundSourceCount = count;
  if (count == 0) return 1;
  SoundSources = ReadRecords<SoundSource>(file, count, kArenaSoundFx);
  for (int32_t i = 0; i < count; ++i) {
    if (!InRange(SoundSources[i].effect, kNumberSoundEffects)) {
      return Fail("LoadSoundSources", "Source %d effect %d", i, SoundSources[i].effect);
    }
  }
  return 1;
}

int LoadBoxes(ByteReader& file) {
  const int32_t count = file.I32();
  if (count <= 0 || !Holds(file, count, kBoxBytes)) {
    std::snprintf(MessageBuffer, sizeof MessageBuffer, "LoadBoxes(): Unable to load boxes");
    return 0;
  }
  Boxes = ReadRecords<Box>(file, count, kArenaBoxes);
  BoxCount = count;

  const int32_t overlaps = file.I32();
  if (overlaps <= 0 || !Holds(file, overlaps, 2)) {
    std::snprintf(MessageBuffer, sizeof MessageBuffer, "LoadBoxes(): Unable to load box overlaps");
    return 0;
  }
  Overlaps = ReadWords<uint16_t>(file, overlaps, kArenaOverlaps);
  OverlapCount = overlaps;

  static constexpr const char* kZoneNames[3] = {"ground_zone", "ground2_zone", "fly_zone"};
  for (int map = 0; map < 2; ++map) {
    int16_t** zones[3] = {&GroundZone[map], &Ground2Zone[map], &FlyZone[map]};
    for (int z = 0; z < 3; ++z) {
      if (!Holds(file, count, 2)) {
        std::snprintf(MessageBuffer, sizeof MessageBuffer, "LoadBoxes(): Unable to load '%s'",
                      kZoneNames[z]);
        return 0;
      }
      *zones[z] = ReadWords<int16_t>(file, count, z == 2 ? kArenaFlyZone : kArenaGroundZone);
    }
  }
  if (!CheckOverlaps()) return Fail("LoadBoxes", "Box overlaps are malformed");
  return 1;
}

int LoadAnimatedTextures(ByteReader& file) {
  const int32_t words = file.I32();
  if (!Holds(file, words, 2)) return Fail("LoadAnimatedTextures", "Bad word count %d", words);
  AnimTextureRanges = ReadWords<uint16_t>(file, words, kArenaAnimatingTextureRanges);
  AnimTextureRangeWords = words;
  if (!CheckAnimatedTextures()) return Fail("LoadAnimatedTextures", "Ranges are malformed");
  return 1;
}

int LoadItems(ByteReader& file) {
  const int32_t count = file.I32();
  if (!file.ok()) return Fail("LoadItems", "Short read in items");
  if (count == 0) return 1;
  if (count > kNumberItems) {
    std::snprintf(MessageBuffer, sizeof MessageBuffer,
                  "LoadItems(): Too Many Items being Loaded!!");
    return 0;
  }
  if (!Holds(file, count, kItemRecordBytes)) return Fail("LoadItems", "Bad item count %d", count);
  Items = ArenaArray<Item>(kNumberItems, kArenaItems);
  LevelItemCount = count;
  ChainSpareItems(kNumberItems);

  for (int i = 0; i < count; ++i) {
    const ItemRecord r = ReadRecord<ItemRecord>(file);
    Item& item = Items[i];
    item.object_number = r.object_number;
    item.room_number = r.room;
    item.pos.x = r.x;
    item.pos.y = r.y;
    item.pos.z = r.z;
    item.pos.y_rot = static_cast<uint16_t>(r.heading);
    item.shade = r.shade;
    item.flags = r.flags;
    if (r.object_number < 0 || r.object_number >= kNumberObjects) {
      std::snprintf(MessageBuffer, sizeof MessageBuffer,
                    "LoadItems(): Bad Object number (%d) on Item %d", r.object_number, i);
      FatalExit(MessageBuffer);
    }
    if (!InRange(r.room, RoomCount)) return Fail("LoadItems", "Item %d room %d", i, r.room);
    const Room& room = Rooms[r.room];
    const int xi = (r.x - room.x) >> kSectorShift;
    const int zi = (r.z - room.z) >> kSectorShift;
    if (!InRange(xi, room.x_sectors) || !InRange(zi, room.z_sectors)) {
      return Fail("LoadItems", "Item %d lies outside room %d", i, r.room);
    }
    // An object the level does not hold would be set up from another level's rows.
    const ObjectType& object = ObjectTypeTable[r.object_number];
    if (!(object.flags & kObjectLoaded) || !InRange(object.anim_index, AnimCount)) {
      return Fail("LoadItems", "Item %d object %d is not in this level", i, r.object_number);
    }
    SetupItem(static_cast<int16_t>(i));
  }
  return 1;
}

int LoadDepthCue(ByteReader& file) {
  if (!file.Bytes(DepthCueTable, sizeof DepthCueTable)) {
    return Fail("LoadDepthCue", "Short read in depth cue");
  }
  for (int s = 0; s < kDepthCueRows; ++s) DepthCueTable[s][0] = 0;
  RampsFromRows(&DepthCueTable[0][0], &ColourRampTable[0][0]);
  return 1;
}

void RampsFromRowsPlain(const uint8_t* rows, uint8_t* ramps) {
  for (int s = 0; s < kDepthCueRows; ++s) {
    for (int c = 0; c < kPaletteColours; ++c) {
      ramps[c * kDepthCueRows + s] = rows[s * kPaletteColours + c];
    }
  }
}

// Sixteen shades of sixteen colours at a time: four rounds of interleaving row i with row
// i + 8 turn the square about its diagonal.
void RampsFromRows(const uint8_t* rows, uint8_t* ramps) {
#if defined(__SSE2__)
  static_assert(kDepthCueRows % 16 == 0 && kPaletteColours % 16 == 0);
  for (int s0 = 0; s0 < kDepthCueRows; s0 += 16) {
    for (int c0 = 0; c0 < kPaletteColours; c0 += 16) {
      __m128i square[16];
      for (int i = 0; i < 16; ++i) {
        square[i] = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(rows + (s0 + i) * kPaletteColours + c0));
      }
      for (int round = 0; round < 4; ++round) {
        __m128i next[16];
        for (int i = 0; i < 8; ++i) {
          next[2 * i] = _mm_unpacklo_epi8(square[i], square[i + 8]);
          next[2 * i + 1] = _mm_unpackhi_epi8(square[i], square[i + 8]);
        }
        std::copy(next, next + 16, square);
      }
      for (int i = 0; i < 16; ++i) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(ramps + (c0 + i) * kDepthCueRows + s0),
                         square[i]);
      }
    }
  }
#else
  RampsFromRowsPlain(rows, ramps);
#endif
}

int LoadPalette(ByteReader& file) {
  if (!file.Bytes(GamePalette, sizeof GamePalette)) {
    return Fail("LoadPalette", "Short read in palette");
  }
  GamePalette[0][0] = GamePalette[0][1] = GamePalette[0][2] = 0;
  for (int c = 0; c < kPaletteColours; ++c) {
    WaterPalette[c][0] = static_cast<uint8_t>(GamePalette[c][0] * 2 / 3);
    WaterPalette[c][1] = static_cast<uint8_t>(GamePalette[c][1] * 2 / 3);
    WaterPalette[c][2] = GamePalette[c][2];
  }
  WaterPaletteSelected = 0;
  return 1;
}

int LoadCinematicFrames(ByteReader& file) {
  const int16_t count = file.I16();
  if (!Holds(file, count, kCinematicFrameBytes)) {
    return Fail("LoadCinematicFrames", "Bad frame count %d", count);
  }
  CinematicFrameCount = count;
  if (count) CinematicFrames = ReadRecords<CinematicFrame>(file, count, kArenaCinematicFrames);
  return 1;
}

int LoadDemoData(ByteReader& file) {
  DemoReadPosition = 0;
  DemoBuffer = ArenaArray<uint8_t>(kDemoBufferSize, kArenaLoadDemoBuffer);
  const int16_t length = file.I16();
  if (!file.ok() || length < 0 || !Holds(file, length, 1)) {
    return Fail("LoadDemoData", "Bad demo length %d", length);
  }
  DemoLength = length;
  if (length) file.Bytes(DemoBuffer, static_cast<size_t>(length));
  return 1;
}

namespace {

const uint8_t* SampleBlockEnd = nullptr;

SampleData SampleInPlace(const char* name) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(name);
  return {bytes, static_cast<int32_t>(SampleBlockEnd - bytes)};
}

}  // namespace

int LoadLevelSamples(ByteReader& file) {
  if (!SoundEnabled) return 1;
  for (int16_t& entry : EffectSampleMap) entry = file.I16();
  const int32_t infos = file.I32();
  if (!file.ok()) return Fail("LoadLevelSamples", "Short read in sample map");
  if (infos == 0) FatalExit("No Sample Infos!!");
  if (!Holds(file, infos, kSampleInfoBytes)) {
    return Fail("LoadLevelSamples", "Bad sample info count %d", infos);
  }
  SampleInfos = ReadRecords<SampleInfo>(file, infos, kArenaSampleInfos);
  SampleInfoCount = infos;

  const int32_t size = file.I32();
  if (!file.ok()) return Fail("LoadLevelSamples", "Short read in sample data");
  if (size == 0) FatalExit("No Sample Data");
  if (!Holds(file, size, 1)) return Fail("LoadLevelSamples", "Bad sample data size %d", size);
  uint8_t* data = ArenaArray<uint8_t>(size, kArenaSamples);
  file.Bytes(data, static_cast<size_t>(size));

  const int32_t samples = file.I32();
  if (!file.ok()) return Fail("LoadLevelSamples", "Short read in sample offsets");
  if (samples == 0) FatalExit("No Samples!!");
  if (!Holds(file, samples, 4)) return Fail("LoadLevelSamples", "Bad sample count %d", samples);
  const int32_t table_bytes = (samples + 1) * 4;
  int32_t* offsets = ArenaArray<int32_t>(samples + 1, kArenaSampleOffsets);
  for (int32_t i = 1; i <= samples; ++i) offsets[i] = file.I32();
  if (!file.ok()) return Fail("LoadLevelSamples", "Short read in sample offsets");
  for (int32_t i = 1; i <= samples; ++i) {
    if (!CheckSample(data, size, offsets[i])) {
      return Fail("LoadLevelSamples", "Sample %d at offset %d is malformed", i - 1, offsets[i]);
    }
  }
  LevelSampleCount = samples;
  if (!CheckSampleMap()) return Fail("LoadLevelSamples", "Sample map out of range");
  // The samples stay where they are in the arena: the loader routine only tells the sound
  // layer how many bytes it may read from each one, up to the end of the sample block.
  SampleBlockEnd = data + size;
  std::vector<SampleListEntry> list(static_cast<size_t>(samples) + 1);
  list[0].loader = SampleInPlace;
  for (int32_t i = 1; i <= samples; ++i) {
    list[i].name = reinterpret_cast<const char*>(data + offsets[i]);
  }
  S_DigitalLoadSamples(list.data(), -samples);
  LevelSamplesLoaded = 1;
  game_release((table_bytes + 3) & ~3);
  return 1;
}

int S_LoadLevel(const char* name, int level) {
  const char* path = MakeDataPath(name);
  game_arena_reset();
  ClearLevelCounts();

  int32_t opened = -1;
  errno = 0;
  const int handle = pc::DosOpen(path, pc::DosOpenMode::Read, &opened);
  if (handle < 0) {
    std::snprintf(MessageBuffer, sizeof MessageBuffer, "S_LoadLevel(): Could not open %s: %s", path,
                  pc::DosErrorText(errno ? errno : EIO));
    FatalExit(MessageBuffer);
  }
  // The version and the page count come first; the pages, most of a level, are read
  // straight into their arena block, and only the rest of the file through a buffer (both
  // in one read).
  const int64_t length = std::max<int32_t>(opened, 0);
  uint8_t head[8];
  const int32_t headGot =
      pc::DosRead(handle, head, static_cast<uint32_t>(std::min<int64_t>(length, sizeof head)));
  ByteReader header(head, headGot > 0 ? static_cast<size_t>(headGot) : 0);
  const int32_t version = header.I32();
  const int32_t pages = header.I32();
  const int64_t after = header.ok() ? length - static_cast<int64_t>(sizeof head) : 0;
  const int64_t pageBytes = int64_t{pages} * kTexturePageSize;
  int fits = 0;
  bool pagesRead = false;
  // The buffer stays from one load to the next: a level's worth of fresh memory would be
  // mapped in and cleared by the system on every load.
  static std::unique_ptr<uint8_t[]> rest;
  static size_t restBytes = 0;
  int32_t got = 0;
  if (version == kLevelVersion) {
    fits = TexturePagesFit(pages, header.ok(), static_cast<size_t>(after));
    if (fits) {
      const int64_t restWanted = std::max<int64_t>(after - pageBytes, 0);
      // Left uninitialised: the read fills it, and only what was read is looked at.
      if (restBytes < static_cast<size_t>(restWanted)) {
        restBytes = static_cast<size_t>(restWanted);
        rest.reset(new uint8_t[restBytes]);
      }
      const int32_t read =
          pc::DosReadTwo(handle, TexturePageBlock(pages), static_cast<uint32_t>(pageBytes),
                         rest.get(), static_cast<uint32_t>(restWanted));
      pagesRead = read >= pageBytes;
      if (pagesRead) got = static_cast<int32_t>(read - pageBytes);
    }
  }
  pc::DosClose(handle);
  // A file without its whole header holds no version to speak of: it is said for what it is.
  const int32_t held = std::max<int32_t>(headGot, 0);
  if (held == 0) {
    std::snprintf(MessageBuffer, sizeof MessageBuffer, "Level %d (%s) is empty", level, path);
    FatalExit(MessageBuffer);
  }
  if (held < static_cast<int32_t>(sizeof head)) {
    std::snprintf(MessageBuffer, sizeof MessageBuffer,
                  "Level %d (%s) is cut short: it holds %d byte%s of the %d every level starts "
                  "with",
                  level, path, held, held == 1 ? "" : "s", static_cast<int>(sizeof head));
    FatalExit(MessageBuffer);
  }
  if (version != kLevelVersion) {
    std::snprintf(MessageBuffer, sizeof MessageBuffer,
                  "Level %d (%s) is version %d (this game code is version %d)", level, path,
                  version, kLevelVersion);
    FatalExit(MessageBuffer);
  }
  if (!fits) return 0;
  // The file shrank while it was read.
  if (!pagesRead) return Fail("LoadTexturePages", "Bad page count %d", pages);
  ByteReader file(rest.get(), got > 0 ? static_cast<size_t>(got) : 0);
  file.I32();
  if (!file.ok()) return Fail("S_LoadLevel", "Short read in spare word");

  using BlockReader = int (*)(ByteReader&);
  static constexpr BlockReader kBlocks[] = {
      LoadRoom,         LoadObjects, LoadSprites,          LoadCameras,
      LoadSoundSources, LoadBoxes,   LoadAnimatedTextures, LoadItems,
      LoadDepthCue,     LoadPalette, LoadCinematicFrames,  LoadDemoData,
      LoadLevelSamples,
  };
  for (BlockReader reader : kBlocks) {
    if (!reader(file)) return 0;
  }
  // References that point forward in the file are checked once everything is in.
  // Item set-up since the rooms were read only closes squares (to squares that lead
  // nowhere) or puts back what was read, so what was seen of them still bounds them.
  if (!CheckLevelReferences(&RoomsSeenInLoad)) return 0;
  if (!BoardActive) S_InitBoard();
  S_UploadTexturePages(TexturePageTable[0], TexturePageCount);
  return 1;
}

int LoadLevelByNumber(int level) {
  return S_LoadLevel(LevelFileNames[level], level);
}

int LoadTitleLevel() {
  return S_LoadLevel(LevelFileNames[kTitleLevel], kTitleLevel);
}
