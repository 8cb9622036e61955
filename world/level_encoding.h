// The level file's record layouts and packed words, written once for both directions:
// each Fields() lists a record's fields in file order and an Io either reads them (the
// loader) or writes them (our level writer), so the two can never disagree.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "base/byte_reader.h"
#include "world/level_types.h"

inline constexpr int32_t kLevelVersion = 32;

template <class R, class T>
concept RecordOf = std::same_as<std::remove_const_t<R>, T>;

// Reads fields in place through a ByteReader; a short read leaves zeros and fails the reader.
struct LevelReadIo {
  ByteReader& r;
  void U8(uint8_t& v) { v = r.U8(); }
  void I8(int8_t& v) { v = r.I8(); }
  void U16(uint16_t& v) { v = r.U16(); }
  void I16(int16_t& v) { v = r.I16(); }
  void U32(uint32_t& v) { v = r.U32(); }
  void I32(int32_t& v) { v = r.I32(); }
};

// Reads fields from bytes already known to hold the whole record array (taken from the
// file's reader once for all of it), so that no field needs a check of its own.
struct LevelSpanIo {
  const uint8_t* p;
  void U8(uint8_t& v) { v = *p++; }
  void I8(int8_t& v) { v = static_cast<int8_t>(*p++); }
  void U16(uint16_t& v) {
    v = static_cast<uint16_t>(p[0] | p[1] << 8);
    p += 2;
  }
  void I16(int16_t& v) {
    uint16_t u;
    U16(u);
    v = static_cast<int16_t>(u);
  }
  void U32(uint32_t& v) {
    v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
        static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
    p += 4;
  }
  void I32(int32_t& v) {
    uint32_t u;
    U32(u);
    v = static_cast<int32_t>(u);
  }
};

// Writes fields through any little-endian writer with the ByteWriter calls.
template <class W>
struct LevelWriteIo {
  W& w;
  void U8(const uint8_t& v) { w.U8(v); }
  void I8(const int8_t& v) { w.I8(v); }
  void U16(const uint16_t& v) { w.U16(v); }
  void I16(const int16_t& v) { w.I16(v); }
  void U32(const uint32_t& v) { w.U32(v); }
  void I32(const int32_t& v) { w.I32(v); }
};

template <class Io, class R>
requires RecordOf<R, ShortVector>
constexpr void Fields(Io& io, R& v) {
  io.I16(v.x);
  io.I16(v.y);
  io.I16(v.z);
}

template <class Io, class R>
requires RecordOf<R, BoundingBox>
constexpr void Fields(Io& io, R& b) {
  io.I16(b.x_min);
  io.I16(b.x_max);
  io.I16(b.y_min);
  io.I16(b.y_max);
  io.I16(b.z_min);
  io.I16(b.z_max);
}

template <class Io, class R>
requires RecordOf<R, Sector>
constexpr void Fields(Io& io, R& s) {
  io.U16(s.floor_data_index);
  io.I16(s.box);
  io.U8(s.room_below);
  io.I8(s.floor);
  io.U8(s.room_above);
  io.I8(s.ceiling);
}

template <class Io, class R>
requires RecordOf<R, RoomDoor>
constexpr void Fields(Io& io, R& d) {
  io.I16(d.room);
  Fields(io, d.normal);
  for (auto& c : d.corner) Fields(io, c);
}

template <class Io, class R>
requires RecordOf<R, RoomLight>
constexpr void Fields(Io& io, R& l) {
  io.I32(l.x);
  io.I32(l.y);
  io.I32(l.z);
  io.I16(l.intensity);
  io.I32(l.falloff);
}

template <class Io, class R>
requires RecordOf<R, RoomStaticMesh>
constexpr void Fields(Io& io, R& m) {
  io.I32(m.x);
  io.I32(m.y);
  io.I32(m.z);
  io.U16(m.y_rotation);
  io.I16(m.shade);
  io.U16(m.static_number);
}

// In the file frame_base is a byte offset into the frame block.
template <class Io, class R>
requires RecordOf<R, Anim>
constexpr void Fields(Io& io, R& a) {
  io.I32(a.frame_base);
  io.I16(a.interval);
  io.I16(a.state);
  io.I32(a.speed);
  io.I32(a.acceleration);
  io.I16(a.first_frame);
  io.I16(a.last_frame);
  io.I16(a.next_anim);
  io.I16(a.next_frame);
  io.I16(a.change_count);
  io.I16(a.first_change);
  io.I16(a.command_count);
  io.I16(a.first_command);
}

template <class Io, class R>
requires RecordOf<R, AnimStateChange>
constexpr void Fields(Io& io, R& c) {
  io.I16(c.goal_state);
  io.I16(c.range_count);
  io.I16(c.first_range);
}

template <class Io, class R>
requires RecordOf<R, AnimRange>
constexpr void Fields(Io& io, R& r) {
  io.I16(r.low_frame);
  io.I16(r.high_frame);
  io.I16(r.next_anim);
  io.I16(r.next_frame);
}

// The object record: geometry of one ObjectType row.
struct ObjectRecord {
  int32_t object_number;
  int16_t mesh_count;
  int16_t first_mesh;
  int32_t bone_index;    // in 32-bit words
  int32_t frame_offset;  // bytes into the frame block
  int16_t anim_index;
  friend bool operator==(const ObjectRecord&, const ObjectRecord&) = default;
};

template <class Io, class R>
requires RecordOf<R, ObjectRecord>
constexpr void Fields(Io& io, R& o) {
  io.I32(o.object_number);
  io.I16(o.mesh_count);
  io.I16(o.first_mesh);
  io.I32(o.bone_index);
  io.I32(o.frame_offset);
  io.I16(o.anim_index);
}

struct StaticRecord {
  int32_t static_number;
  int16_t mesh_number;
  BoundingBox view_box;
  BoundingBox collision_box;
  uint16_t flags;
  friend bool operator==(const StaticRecord&, const StaticRecord&) = default;
};

template <class Io, class R>
requires RecordOf<R, StaticRecord>
constexpr void Fields(Io& io, R& s) {
  io.I32(s.static_number);
  io.I16(s.mesh_number);
  Fields(io, s.view_box);
  Fields(io, s.collision_box);
  io.U16(s.flags);
}

template <class Io, class R>
requires RecordOf<R, ObjectTexture>
constexpr void Fields(Io& io, R& t) {
  io.U16(t.draw_attribute);
  io.U16(t.texture_page);
  for (auto& c : t.corner) {
    io.U16(c.u);
    io.U16(c.v);
  }
}

template <class Io, class R>
requires RecordOf<R, SpriteTexture>
constexpr void Fields(Io& io, R& t) {
  io.U16(t.texture_page);
  io.U8(t.x);
  io.U8(t.y);
  io.U16(t.width);
  io.U16(t.height);
  io.I16(t.left);
  io.I16(t.top);
  io.I16(t.right);
  io.I16(t.bottom);
}

// Object numbers from kNumberObjects up name static number (object number - kNumberObjects).
struct SpriteSequenceRecord {
  int32_t object_number;
  int16_t negated_count;
  int16_t first_sprite;
  friend bool operator==(const SpriteSequenceRecord&, const SpriteSequenceRecord&) = default;
};

template <class Io, class R>
requires RecordOf<R, SpriteSequenceRecord>
constexpr void Fields(Io& io, R& s) {
  io.I32(s.object_number);
  io.I16(s.negated_count);
  io.I16(s.first_sprite);
}

template <class Io, class R>
requires RecordOf<R, LevelCamera>
constexpr void Fields(Io& io, R& c) {
  io.I32(c.x);
  io.I32(c.y);
  io.I32(c.z);
  io.I16(c.room);
  io.U16(c.flags);
}

template <class Io, class R>
requires RecordOf<R, SoundSource>
constexpr void Fields(Io& io, R& s) {
  io.I32(s.x);
  io.I32(s.y);
  io.I32(s.z);
  io.I16(s.effect);
  io.U16(s.flags);
}

template <class Io, class R>
requires RecordOf<R, Box>
constexpr void Fields(Io& io, R& b) {
  io.I32(b.z_min);
  io.I32(b.z_max);
  io.I32(b.x_min);
  io.I32(b.x_max);
  io.I16(b.height);
  io.U16(b.overlap_index);
}

struct ItemRecord {
  int16_t object_number;
  int16_t room;
  int32_t x, y, z;
  int16_t heading;
  int16_t shade;
  uint16_t flags;
  friend bool operator==(const ItemRecord&, const ItemRecord&) = default;
};

template <class Io, class R>
requires RecordOf<R, ItemRecord>
constexpr void Fields(Io& io, R& i) {
  io.I16(i.object_number);
  io.I16(i.room);
  io.I32(i.x);
  io.I32(i.y);
  io.I32(i.z);
  io.I16(i.heading);
  io.I16(i.shade);
  io.U16(i.flags);
}

template <class Io, class R>
requires RecordOf<R, CinematicFrame>
constexpr void Fields(Io& io, R& f) {
  io.I16(f.target_x);
  io.I16(f.target_y);
  io.I16(f.target_z);
  io.I16(f.camera_x);
  io.I16(f.camera_y);
  io.I16(f.camera_z);
  io.I16(f.fov);
  io.I16(f.roll);
}

template <class Io, class R>
requires RecordOf<R, SampleInfo>
constexpr void Fields(Io& io, R& s) {
  io.I16(s.first_sample);
  io.I16(s.volume);
  io.I16(s.chance);
  io.U16(s.flags);
}

template <class W, class R>
void WriteRecord(W& writer, const R& record) {
  LevelWriteIo<W> io{writer};
  Fields(io, record);
}

// File sizes of the records, checked against their field lists below.
inline constexpr int kSectorBytes = 8;
inline constexpr int kRoomDoorBytes = 32;
inline constexpr int kRoomLightBytes = 18;
inline constexpr int kRoomStaticMeshBytes = 18;
inline constexpr int kAnimBytes = 32;
inline constexpr int kAnimStateChangeBytes = 6;
inline constexpr int kAnimRangeBytes = 8;
inline constexpr int kObjectRecordBytes = 18;
inline constexpr int kStaticRecordBytes = 32;
inline constexpr int kObjectTextureBytes = 20;
inline constexpr int kSpriteTextureBytes = 16;
inline constexpr int kSpriteSequenceBytes = 8;
inline constexpr int kLevelCameraBytes = 16;
inline constexpr int kSoundSourceBytes = 16;
inline constexpr int kBoxBytes = 20;
inline constexpr int kItemRecordBytes = 22;
inline constexpr int kCinematicFrameBytes = 16;
inline constexpr int kSampleInfoBytes = 8;

// Floor data: each entry starts with a function word.
enum FloorEntryKind : uint16_t {
  kFloorPortal = 1,
  kFloorSlope = 2,
  kCeilingSlope = 3,
  kFloorTrigger = 4,
  kFloorDeadly = 5,
};
inline constexpr uint16_t kFloorEnd = 0x8000;  // last entry of a list, last action

inline constexpr uint16_t FloorFunction(int kind, int trigger_kind, bool last) {
  return static_cast<uint16_t>((kind & 0xff) | ((trigger_kind & 0x3f) << 8) |
                               (last ? kFloorEnd : 0));
}
inline constexpr int FloorEntryKindOf(uint16_t word) {
  return word & 0xff;
}
inline constexpr int TriggerKindOf(uint16_t word) {
  return (word >> 8) & 0x3f;
}
inline constexpr bool IsLastFloorWord(uint16_t word) {
  return (word & kFloorEnd) != 0;
}

// Slope operand: high byte the z slope, low byte the x slope, each signed.
inline constexpr uint16_t SlopeWord(int z_slope, int x_slope) {
  return static_cast<uint16_t>(((z_slope & 0xff) << 8) | (x_slope & 0xff));
}
inline constexpr int SlopeZ(uint16_t word) {
  return static_cast<int8_t>(word >> 8);
}
inline constexpr int SlopeX(uint16_t word) {
  return static_cast<int8_t>(word & 0xff);
}

inline constexpr uint16_t kTriggerOneShot = 0x100;
inline constexpr uint16_t kTriggerCodeBits = 0x3e00;

inline constexpr uint16_t TriggerSetupWord(int timer, bool one_shot, int mask) {
  return static_cast<uint16_t>((timer & 0xff) | (one_shot ? kTriggerOneShot : 0) |
                               ((mask & 0x1f) << 9));
}
inline constexpr int TriggerTimerOf(uint16_t word) {
  return word & 0xff;
}
inline constexpr int TriggerMaskOf(uint16_t word) {
  return (word >> 9) & 0x1f;
}

enum TriggerAction : int {
  kActionObject = 0,
  kActionCamera = 1,
  kActionCurrent = 2,
  kActionFlipMap = 3,
  kActionFlipOn = 4,
  kActionFlipOff = 5,
  kActionTarget = 6,
  kActionFinish = 7,
  kActionMusic = 8,
  kActionFlipEffect = 9,
  kActionSecret = 10,
};

inline constexpr uint16_t TriggerActionWord(int action, int operand, bool last) {
  return static_cast<uint16_t>((operand & 0x3ff) | ((action & 0xf) << 10) | (last ? kFloorEnd : 0));
}
inline constexpr int TriggerActionOf(uint16_t word) {
  return (word >> 10) & 0xf;
}
inline constexpr int TriggerOperandOf(uint16_t word) {
  return word & 0x3ff;
}

// The extra word after a camera action.
inline constexpr uint16_t CameraActionWord(int seconds, bool one_shot, int speed, bool last) {
  return static_cast<uint16_t>((seconds & 0xff) | (one_shot ? 0x100 : 0) | ((speed & 0x1f) << 9) |
                               (last ? kFloorEnd : 0));
}
inline constexpr int CameraSecondsOf(uint16_t word) {
  return word & 0xff;
}
inline constexpr bool CameraOneShotOf(uint16_t word) {
  return (word & 0x100) != 0;
}
inline constexpr int CameraSpeedOf(uint16_t word) {
  return (word >> 9) & 0x1f;
}

// Overlap list entries: a box number, bit 15 on the last entry of a box's list.
inline constexpr uint16_t OverlapWord(int box, bool last) {
  return static_cast<uint16_t>((box & 0x7fff) | (last ? kOverlapLast : 0));
}
inline constexpr int OverlapBoxOf(uint16_t word) {
  return word & 0x7fff;
}

inline constexpr uint16_t BoxOverlapField(int first_overlap, int flags) {
  return static_cast<uint16_t>((first_overlap & kOverlapIndexMask) | ((flags & 3) << 14));
}
inline constexpr int BoxFirstOverlap(uint16_t field) {
  return field & kOverlapIndexMask;
}

// Mesh pointers are byte offsets into the mesh block, rounded toward zero to whole words.
inline constexpr int32_t MeshWordIndex(int32_t byte_offset) {
  return byte_offset / 2;
}

// Counts the bytes a record's field list takes in the file.
struct LevelSizeIo {
  int bytes = 0;
  constexpr void U8(const uint8_t&) { bytes += 1; }
  constexpr void I8(const int8_t&) { bytes += 1; }
  constexpr void U16(const uint16_t&) { bytes += 2; }
  constexpr void I16(const int16_t&) { bytes += 2; }
  constexpr void U32(const uint32_t&) { bytes += 4; }
  constexpr void I32(const int32_t&) { bytes += 4; }
};

template <class R>
constexpr int RecordFileBytes() {
  R record{};
  LevelSizeIo io;
  Fields(io, record);
  return io.bytes;
}

// One record read from the file. When all of it is there its bytes are taken at once and
// its fields read without a check each; a record the file cuts short reads as far as it goes.
template <class R>
R ReadRecord(ByteReader& reader) {
  R record{};
  if (reader.remaining() >= static_cast<size_t>(RecordFileBytes<R>())) {
    LevelSpanIo io{reader.Take(RecordFileBytes<R>()).data()};
    Fields(io, record);
  } else {
    LevelReadIo io{reader};
    Fields(io, record);
  }
  return record;
}

static_assert(RecordFileBytes<Sector>() == kSectorBytes);
static_assert(RecordFileBytes<RoomDoor>() == kRoomDoorBytes);
static_assert(RecordFileBytes<RoomLight>() == kRoomLightBytes);
static_assert(RecordFileBytes<RoomStaticMesh>() == kRoomStaticMeshBytes);
static_assert(RecordFileBytes<Anim>() == kAnimBytes);
static_assert(RecordFileBytes<AnimStateChange>() == kAnimStateChangeBytes);
static_assert(RecordFileBytes<AnimRange>() == kAnimRangeBytes);
static_assert(RecordFileBytes<ObjectRecord>() == kObjectRecordBytes);
static_assert(RecordFileBytes<StaticRecord>() == kStaticRecordBytes);
static_assert(RecordFileBytes<ObjectTexture>() == kObjectTextureBytes);
static_assert(RecordFileBytes<SpriteTexture>() == kSpriteTextureBytes);
static_assert(RecordFileBytes<SpriteSequenceRecord>() == kSpriteSequenceBytes);
static_assert(RecordFileBytes<LevelCamera>() == kLevelCameraBytes);
static_assert(RecordFileBytes<SoundSource>() == kSoundSourceBytes);
static_assert(RecordFileBytes<Box>() == kBoxBytes);
static_assert(RecordFileBytes<ItemRecord>() == kItemRecordBytes);
static_assert(RecordFileBytes<CinematicFrame>() == kCinematicFrameBytes);
static_assert(RecordFileBytes<SampleInfo>() == kSampleInfoBytes);
