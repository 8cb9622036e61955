// Our own level files: a level described in code, checked against the rules a playable
// level keeps, and written in the game's version-32 layout. Tests build their fixtures with
// it; it writes broken files on purpose too, since WriteLevel writes whatever it is given.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "world/level_encoding.h"
#include "world/level_types.h"

namespace tools {

struct RoomVertex {
  int16_t x, y, z, shade;
};
struct RoomFace4 {
  int16_t vertex[4];
  int16_t texture;
};
struct RoomFace3 {
  int16_t vertex[3];
  int16_t texture;
};
struct RoomSprite {
  int16_t vertex;
  int16_t sprite;
};

struct RoomGeometry {
  std::vector<RoomVertex> vertices;
  std::vector<RoomFace4> quads;
  std::vector<RoomFace3> triangles;
  std::vector<RoomSprite> sprites;
};
std::vector<int16_t> EncodeRoomGeometry(const RoomGeometry& geometry);

struct MeshFace4 {
  int16_t vertex[4];
  int16_t texture;  // object texture, or palette colour for coloured faces
};
struct MeshFace3 {
  int16_t vertex[3];
  int16_t texture;
};

struct ObjectMesh {
  ShortVector centre{};
  int16_t radius = 0;
  int16_t flags = 0;  // bit 0: may cross the near plane
  std::vector<ShortVector> vertices;
  std::vector<ShortVector> normals;  // either normals or shades, one per vertex
  std::vector<int16_t> shades;
  std::vector<MeshFace4> textured_quads;
  std::vector<MeshFace3> textured_triangles;
  std::vector<MeshFace4> coloured_quads;
  std::vector<MeshFace3> coloured_triangles;
};
std::vector<int16_t> EncodeObjectMesh(const ObjectMesh& mesh);

struct LevelRoom {
  int32_t x = 0, z = 0;
  int32_t vertical_bound[2] = {0, 0};
  std::vector<int16_t> geometry;  // EncodeRoomGeometry, or raw words for broken files
  std::vector<RoomDoor> doors;
  int16_t z_sectors = 0, x_sectors = 0;
  std::vector<Sector> sectors;  // z_sectors x x_sectors, column by column
  int16_t ambient = 0;
  std::vector<RoomLight> lights;
  std::vector<RoomStaticMesh> statics;
  int16_t flipped_room = -1;
  uint16_t flags = 0;

  Sector& At(int xi, int zi) { return sectors[zi + xi * z_sectors]; }
};

// Ground, ground2 and fly zone of every box, for one map.
struct ZoneSet {
  std::vector<int16_t> ground, ground2, fly;
};

struct LevelSamples {
  std::array<int16_t, kNumberSoundEffects> effect_map;  // all -1 to start with
  std::vector<SampleInfo> infos;
  std::vector<uint8_t> data;
  std::vector<int32_t> offsets;
  LevelSamples() { effect_map.fill(-1); }
};

struct LevelDescription {
  int32_t version = kLevelVersion;
  std::vector<std::vector<uint8_t>> texture_pages;  // kTexturePageSize bytes each
  std::vector<LevelRoom> rooms;
  std::vector<uint16_t> floor_data{0};  // word 0 stays unused: index 0 means "none"
  std::vector<int16_t> mesh_words;
  std::vector<int32_t> mesh_pointers;  // byte offsets into mesh_words
  std::vector<Anim> anims;             // frame_base as a byte offset into frames
  std::vector<AnimStateChange> changes;
  std::vector<AnimRange> ranges;
  std::vector<int16_t> commands;
  std::vector<int32_t> bones;
  std::vector<int16_t> frames;
  std::vector<ObjectRecord> objects;
  std::vector<StaticRecord> statics;
  std::vector<ObjectTexture> object_textures;
  std::vector<SpriteTexture> sprite_textures;
  std::vector<SpriteSequenceRecord> sprite_sequences;
  std::vector<LevelCamera> cameras;
  std::vector<SoundSource> sound_sources;
  std::vector<Box> boxes;
  std::vector<uint16_t> overlaps;
  // Left empty, the zones come from the zone builder; set, they are written as they are.
  std::array<ZoneSet, 2> zones;
  std::vector<uint16_t> animated_textures;
  std::vector<ItemRecord> items;
  std::array<std::array<uint8_t, kPaletteColours>, kDepthCueRows> depth_cue{};
  std::array<std::array<uint8_t, 3>, kPaletteColours> palette{};
  std::vector<CinematicFrame> cinematic_frames;
  std::vector<uint8_t> demo;
  bool has_samples = true;  // false ends the file after the demo block
  LevelSamples samples;

  // Adds a mesh and returns its number.
  int16_t AddMesh(const ObjectMesh& mesh);
  // Points mesh `index` at a new mesh (the old one's words stay, unused).
  void ReplaceMesh(int16_t index, const ObjectMesh& mesh);
};

// Zone numbers for one map (`flipped` picks it) from the boxes and their overlaps.
using ZoneBuilder = std::function<ZoneSet(const LevelDescription& level, bool flipped)>;

// Boxes joined through overlaps share a zone: ground zones across steps of at most one
// (256 units) or two (512) heights, fly zones across any overlap.
ZoneSet FloodFillZones(const LevelDescription& level, bool flipped);

// One sector's floor-data list; entries are added in list order and Append marks the last.
class FloorList {
 public:
  FloorList& Portal(int room);
  FloorList& FloorSlope(int z_slope, int x_slope);
  FloorList& CeilingSlope(int z_slope, int x_slope);
  struct Action {
    int action;
    int operand;
    uint16_t camera_word = 0;  // for camera actions: CameraActionWord without the last bit
  };
  FloorList& Trigger(int trigger_kind, uint16_t setup_word, const std::vector<Action>& actions);
  FloorList& Deadly();
  // Appends the list to the level's floor data and returns its index for the sector.
  uint16_t Append(std::vector<uint16_t>& floor_data) const;

 private:
  std::vector<std::vector<uint16_t>> entries_;
};

// Where each block starts in a written file, for cutting files at block boundaries.
struct LevelBlock {
  std::string name;
  size_t offset;
};

struct WrittenLevel {
  std::vector<uint8_t> bytes;
  std::vector<LevelBlock> blocks;
};

// Writes the level as described, without checking it.
WrittenLevel WriteLevel(const LevelDescription& level, const ZoneBuilder& zones = FloodFillZones);

// The rules a playable level keeps; each broken rule is one line naming the block.
std::vector<std::string> CheckLevel(const LevelDescription& level);

// A small valid level: a walled room of 4 x 4 sectors with a floor and ceiling, the
// player's object with one mesh, one animation and one frame, a texture page, one item
// (the player), one box, an identity depth cue and a grey palette, a sound sample.
LevelDescription MinimalLevel();

}  // namespace tools
