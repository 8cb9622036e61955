// The records a level is made of: rooms and their parts, animation data, object and static
// rows, textures, cameras, sound sources, pathing boxes, items and effects. These are the
// in-memory forms; the file forms and their packing are in level_encoding.h.
#pragma once

#include <cstdint>

struct CollisionRecord;
struct Item;

inline constexpr int kNumberObjects = 191;  // rows of ObjectTypeTable
inline constexpr int kNumberStaticObjects = 50;
inline constexpr int kMaxTexturePages = 32;
inline constexpr int kTexturePageSize = 256 * 256;
inline constexpr int kMaxObjectTextures = 2048;
inline constexpr int kMaxSpriteTextures = 512;
inline constexpr int kMaxRooms = 1024;
inline constexpr int kNumberItems = 256;
inline constexpr int kNumberEffects = 100;
inline constexpr int kDemoBufferSize = 36000;
inline constexpr int kNumberSoundEffects = 256;
inline constexpr int kDepthCueRows = 32;
inline constexpr int kPaletteColours = 256;

inline constexpr int kSectorSize = 1024;  // world units along one side of a floor square
inline constexpr int kSectorShift = 10;
inline constexpr int kHeightStep = 256;  // sector floor and ceiling bytes count in these
inline constexpr int16_t kNoHeight = -32512;
inline constexpr uint8_t kNoRoom = 255;  // sector room below / above
inline constexpr int16_t kNoItem = -1;   // list ends and empty heads

struct ShortVector {
  int16_t x, y, z;
  friend bool operator==(const ShortVector&, const ShortVector&) = default;
};

// x, y and z ranges, in this order (min, max each).
struct BoundingBox {
  int16_t x_min, x_max, y_min, y_max, z_min, z_max;
  friend bool operator==(const BoundingBox&, const BoundingBox&) = default;
};

// One floor square of a room; the same 8 bytes in the file.
struct Sector {
  uint16_t floor_data_index;  // 0: no floor data
  int16_t box;                // -1: none
  uint8_t room_below;         // kNoRoom: none
  int8_t floor;               // height / 256, y grows downward
  uint8_t room_above;
  int8_t ceiling;
  friend bool operator==(const Sector&, const Sector&) = default;
};

// A portal into the adjoining room: normal and four corners relative to the room.
struct RoomDoor {
  int16_t room;
  ShortVector normal;
  ShortVector corner[4];
  friend bool operator==(const RoomDoor&, const RoomDoor&) = default;
};

struct RoomLight {
  int32_t x, y, z;
  int16_t intensity;
  int32_t falloff;
  friend bool operator==(const RoomLight&, const RoomLight&) = default;
};

struct RoomStaticMesh {
  int32_t x, y, z;
  uint16_t y_rotation;
  int16_t shade;
  uint16_t static_number;
  friend bool operator==(const RoomStaticMesh&, const RoomStaticMesh&) = default;
};

inline constexpr uint16_t kRoomUnderWater = 1;

struct Room {
  int16_t* data;                // geometry words (vertices, faces, sprites)
  RoomDoor* doors;              // null when the room has no portal
  Sector* floor;                // z_sectors x x_sectors, column by column
  RoomLight* light;             // null when none
  RoomStaticMesh* static_mesh;  // null when none
  int32_t x, y, z;              // y is always 0
  int32_t vertical_bound[2];    // kept as read; the game logic never reads them
  int16_t z_sectors, x_sectors;
  int16_t ambient;
  int16_t light_count;
  int16_t static_count;
  int16_t bound_left, bound_right, bound_top, bound_bottom;
  int16_t bound_active;
  int16_t item_number;   // head of the room's item list
  int16_t fx_number;     // head of the room's effect list
  int16_t flipped_room;  // -1: none
  uint16_t flags;
  // Sizes of the variable parts, so readers of the geometry never run past it.
  int32_t data_words;
  int16_t door_count;
  friend bool operator==(const Room&, const Room&) = default;
};

// Sector (xi, zi) of a room; the caller keeps the indices inside the grid.
inline Sector& RoomSector(const Room& r, int xi, int zi) {
  return r.floor[zi + xi * r.z_sectors];
}

struct Anim {
  int32_t frame_base;  // first word of the animation's frames in Frames
  int16_t interval;    // a keyframe every this many frames
  int16_t state;
  int32_t speed;         // 16.16
  int32_t acceleration;  // 16.16 per frame
  int16_t first_frame, last_frame;
  int16_t next_anim, next_frame;
  int16_t change_count, first_change;
  int16_t command_count, first_command;
  friend bool operator==(const Anim&, const Anim&) = default;
};

struct AnimStateChange {
  int16_t goal_state;
  int16_t range_count;
  int16_t first_range;
  friend bool operator==(const AnimStateChange&, const AnimStateChange&) = default;
};

struct AnimRange {
  int16_t low_frame, high_frame;
  int16_t next_anim, next_frame;
  friend bool operator==(const AnimRange&, const AnimRange&) = default;
};

// Animation command codes and the number of operand words each takes.
enum AnimCommandCode : int16_t {
  kCommandSetPosition = 1,
  kCommandJump = 2,
  kCommandEmptyHands = 3,
  kCommandDeactivate = 4,
  kCommandSound = 5,
  kCommandFlipEffect = 6,
};
// Operand words of each command code (index = code); -1 marks a code that does not exist.
inline constexpr int kAnimCommandOperands[7] = {-1, 3, 2, 0, 0, 2, 2};

// Bone link flags (first of the four words of a link).
inline constexpr int32_t kBonePop = 1;
inline constexpr int32_t kBonePush = 2;
inline constexpr int32_t kBoneRotateX = 4;
inline constexpr int32_t kBoneRotateY = 8;
inline constexpr int32_t kBoneRotateZ = 16;
inline constexpr int kBoneLinkWords = 4;

// A frame: bounds (6 words), root offset (3), one unread word, then 2 words per mesh.
inline constexpr int kFrameHeaderWords = 10;
inline constexpr int FrameWords(int meshes) {
  return kFrameHeaderWords + 2 * meshes;
}

using InitialiseRoutine = void (*)(int16_t item_number);
using ControlRoutine = void (*)(int16_t item_number);
using HeightRoutine = void (*)(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);
using DrawRoutine = void (*)(Item* item);
using CollisionRoutine = void (*)(int16_t item_number, Item* player, CollisionRecord* coll);

inline constexpr uint16_t kObjectLoaded = 1 << 0;
inline constexpr uint16_t kObjectIntelligent = 1 << 1;
inline constexpr uint16_t kObjectSavePosition = 1 << 2;
inline constexpr uint16_t kObjectSaveHitPoints = 1 << 3;
inline constexpr uint16_t kObjectSaveFlags = 1 << 4;
inline constexpr uint16_t kObjectSaveAnim = 1 << 5;

struct ObjectType {
  int16_t mesh_count;  // negated sprite count for sprite objects
  int16_t first_mesh;  // first sprite for sprite objects
  int32_t bone_index;  // first bone word in Bones
  int32_t frame_base;  // first word of the object's frames in Frames
  InitialiseRoutine initialise;
  ControlRoutine control;
  HeightRoutine floor;
  HeightRoutine ceiling;
  DrawRoutine draw;
  CollisionRoutine collision;
  int16_t anim_index;
  int16_t hit_points;
  int16_t pivot_length;
  int16_t radius;
  int16_t smartness;
  int16_t shadow_size;
  uint16_t flags;
  friend bool operator==(const ObjectType&, const ObjectType&) = default;
};

inline constexpr uint16_t kStaticNoCollision = 1;

struct StaticObject {
  int16_t mesh_number;
  uint16_t flags;
  BoundingBox view_box;
  BoundingBox collision_box;
  friend bool operator==(const StaticObject&, const StaticObject&) = default;
};

struct TextureCorner {
  uint16_t u, v;  // texel in the high byte, fraction in the low byte
  friend bool operator==(const TextureCorner&, const TextureCorner&) = default;
};

struct ObjectTexture {
  uint16_t draw_attribute;  // 0 opaque, 1 texel 0 transparent
  uint16_t texture_page;
  TextureCorner corner[4];
  friend bool operator==(const ObjectTexture&, const ObjectTexture&) = default;
};

struct SpriteTexture {
  uint16_t texture_page;
  uint8_t x, y;            // texel offset within the page
  uint16_t width, height;  // in 1/256 texels
  int16_t left, top, right, bottom;
  friend bool operator==(const SpriteTexture&, const SpriteTexture&) = default;
};

inline constexpr uint16_t kCameraUsed = 0x100;

// A fixed camera; water-current entries keep their strength in room and their box in flags.
struct LevelCamera {
  int32_t x, y, z;
  int16_t room;
  uint16_t flags;
  friend bool operator==(const LevelCamera&, const LevelCamera&) = default;
};

inline constexpr uint16_t kSoundSourceNormalMap = 0x80;
inline constexpr uint16_t kSoundSourceFlippedMap = 0x40;

struct SoundSource {
  int32_t x, y, z;
  int16_t effect;
  uint16_t flags;
  friend bool operator==(const SoundSource&, const SoundSource&) = default;
};

inline constexpr uint16_t kOverlapIndexMask = 0x3fff;
inline constexpr uint16_t kOverlapLast = 0x8000;
// Flags of a box's overlap word.
inline constexpr uint16_t kBoxBlocked = 0x4000;    // a block stands in it now
inline constexpr uint16_t kBoxBlockable = 0x8000;  // a block can stand in it

struct Box {
  int32_t z_min, z_max, x_min, x_max;
  int16_t height;
  uint16_t overlap_index;  // bits 0-13 first entry in Overlaps, bits 14-15 flags
  friend bool operator==(const Box&, const Box&) = default;
};

// One frame of a cut-scene camera path, relative to the cut-scene origin.
struct CinematicFrame {
  int16_t target_x, target_y, target_z;
  int16_t camera_x, camera_y, camera_z;
  int16_t fov;
  int16_t roll;
  friend bool operator==(const CinematicFrame&, const CinematicFrame&) = default;
};

struct SampleInfo {
  int16_t first_sample;
  int16_t volume;
  int16_t chance;
  uint16_t flags;  // bits 0-1 play mode, 2-5 alternatives, 12 no pan, 13 pitch, 14 volume
  friend bool operator==(const SampleInfo&, const SampleInfo&) = default;
};

struct Position3D {
  int32_t x, y, z;
  uint16_t x_rot, y_rot, z_rot;
  friend bool operator==(const Position3D&, const Position3D&) = default;
};

// Item flags.
inline constexpr uint16_t kItemOneShot = 1 << 8;   // in the level file: invisible at start
inline constexpr uint16_t kItemCodeBits = 0x3e00;  // the five activation bits
inline constexpr uint16_t kItemReverse = 1 << 14;
inline constexpr uint16_t kItemKilled = 1 << 15;

// Item status word.
inline constexpr uint16_t kStatusActive = 1 << 0;  // on the active list
inline constexpr uint16_t kStatusFieldMask = 3 << 1;
inline constexpr uint16_t kStatusGravity = 1 << 3;
inline constexpr uint16_t kStatusHit = 1 << 4;
inline constexpr uint16_t kStatusCollidable = 1 << 5;
inline constexpr uint16_t kStatusLookedAt = 1 << 6;
inline constexpr uint16_t kStatusSpare = 1 << 7;

// Values of the two-bit status field.
enum ItemStatus : uint16_t {
  kItemInactive = 0,
  kItemActive = 1,
  kItemDeactivated = 2,
  kItemInvisible = 3,
};

struct Item {
  int32_t floor;
  uint32_t touch_bits;
  uint32_t mesh_bits;
  int16_t object_number;
  int16_t current_anim_state;
  int16_t goal_anim_state;
  int16_t required_anim_state;
  int16_t anim_number;
  int16_t frame_number;
  int16_t room_number;
  int16_t next_item;
  int16_t next_active;
  int16_t speed;
  int16_t fall_speed;
  int16_t hit_points;
  int16_t box_number;
  int16_t timer;
  uint16_t flags;
  int16_t shade;
  void* data;
  Position3D pos;
  uint16_t status;
  friend bool operator==(const Item&, const Item&) = default;
};

inline uint16_t ItemStatusField(const Item& item) {
  return static_cast<uint16_t>((item.status & kStatusFieldMask) >> 1);
}
inline void SetItemStatusField(Item& item, uint16_t field) {
  item.status = static_cast<uint16_t>((item.status & ~kStatusFieldMask) | ((field & 3) << 1));
}

struct Effect {
  Position3D pos;
  int16_t room_number;
  int16_t object_number;
  int16_t next_fx;
  int16_t next_active;
  int16_t speed;
  int16_t fall_speed;
  int16_t frame_number;
  int16_t counter;
  int16_t shade;
  friend bool operator==(const Effect&, const Effect&) = default;
};
