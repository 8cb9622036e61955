// A level written by our writer reads back block by block as it was written.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "platform/game_system.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/level_writer.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"

namespace {

using tools::FloorList;
using tools::LevelDescription;

// Every block holds something: two rooms joined by a portal, floor data of every kind, a
// three-mesh object with bones, state changes, commands, sprites, cameras, sources, samples.
LevelDescription RichLevel() {
  // The minimal level already has one room and one texture page, so records pushed below come
  // after existing ones, while lists that are assigned are replaced whole.
  LevelDescription level = tools::MinimalLevel();
  level.texture_pages.push_back(std::vector<uint8_t>(kTexturePageSize, 0x5a));

  // The copy is taken before room 0 gets its statics, doors and flipped room, so the second room
  // does not inherit them.
  tools::LevelRoom second = level.rooms[0];
  second.x = 3072;
  second.flags = kRoomUnderWater;
  second.ambient = 1200;
  second.lights.push_back({5000, -300, 1000, 2000, 9000});
  level.rooms[0].statics = {{1500, -10, 2500, 0x4000, 300, 3}};
  level.rooms[0].flipped_room = 1;
  level.rooms[0].ambient = 700;
  // Corners are in the room's own coordinates: x 3072 is the near edge of column 3 with squares of
  // 1024, and z 1024 to 3072 spans rows 1 and 2. The same opening lies at x 0 in the second room,
  // with the normal reversed.
  level.rooms[0].doors = {
      {1,
       {-1, 0, 0},
       {{3072, 0, 1024}, {3072, 0, 3072}, {3072, -1024, 3072}, {3072, -1024, 1024}}}};
  second.doors = {{0, {1, 0, 0}, {{0, 0, 1024}, {0, 0, 3072}, {0, -1024, 3072}, {0, -1024, 1024}}}};
  // The vector stores a copy, so the second room's doors have to be set before this. Its squares
  // are reached through level.rooms from here on.
  level.rooms.push_back(second);
  // The two rows behind the portal's width. Each square gets a floor data list of its own, and
  // Append returns the index to store in the sector.
  for (int zi = 1; zi <= 2; ++zi) {
    level.rooms[0].At(3, zi).floor_data_index = FloorList().Portal(1).Append(level.floor_data);
    level.rooms[1].At(0, zi).floor_data_index = FloorList().Portal(0).Append(level.floor_data);
  }
  // One square carries both slopes, a trigger with three actions and the deadly mark. The camera
  // action brings an extra word of its own, which the other two actions lack.
  level.rooms[0].At(1, 1).floor_data_index =
      FloorList()
          .FloorSlope(2, -1)
          .CeilingSlope(0, 1)
          .Trigger(0, TriggerSetupWord(5, true, 31),
                   {{kActionObject, 1},
                    {kActionCamera, 0, CameraActionWord(3, true, 2, false)},
                    {kActionMusic, 3}})
          .Deadly()
          .Append(level.floor_data);

  // Object 150 has three meshes, two bone links and frames of 16 words.
  tools::ObjectMesh cube;
  cube.radius = 100;
  cube.vertices = {{-50, -50, -50}, {50, -50, -50}, {50, 50, -50}, {-50, 50, -50}};
  cube.normals = {{0, 0, -16384}, {0, 0, -16384}, {0, 0, -16384}, {0, 0, -16384}};
  cube.textured_quads = {{{0, 1, 2, 3}, 1}};
  cube.coloured_triangles = {{{0, 1, 2}, 200}};
  // The object names only its first mesh and a count, so its three meshes must be added one after
  // another.
  const int16_t first = level.AddMesh(cube);
  level.AddMesh(cube);
  level.AddMesh(cube);
  // Four words for each link, a flag word and an offset, so two links take eight words. Three
  // meshes need two links, as the first mesh hangs from none.
  level.bones = {kBonePush, 0, -100, 0, kBonePop | kBoneRotateX, 50, 0, 25};
  // Taken before the new frames are added, so that it points at the first of them. It counts
  // bytes, hence the 2: with 16 words already there it is 32, which the loader turns back into
  // word 16.
  const int32_t frame_offset = static_cast<int32_t>(level.frames.size() * 2);
  // Frames 10 to 20 every second frame: six keyframes of 16 words.
  for (int w = 0; w < 6 * 16; ++w) level.frames.push_back(static_cast<int16_t>(w * 3 - 7));

  level.anims.push_back(Anim{frame_offset, 2, 9, 0x28000, -0x800, 10, 20, 1, 11, 1, 0, 3, 0});
  level.changes = {{4, 2, 0}};
  level.ranges = {{10, 14, 0, 0}, {15, 20, 1, 12}};
  // Commands differ in length: 4 words to set a position, then 3 for the sound and 3 for the flip
  // effect.
  level.commands = {kCommandSetPosition, 1, 2, 3, kCommandSound, 15, 7, kCommandFlipEffect, 16, 4};
  level.objects.push_back(ObjectRecord{150, 3, first, 0, frame_offset, 1});
  level.statics = {StaticRecord{3, 0, {-10, 10, -20, 0, -30, 30}, {-11, 11, -21, 1, -31, 31}, 1}};
  level.object_textures.push_back(
      ObjectTexture{1, 1, {{0x100, 0x200}, {0x300, 0x400}, {0x500, 0x600}, {0x700, 0x800}}});
  level.sprite_textures.push_back(SpriteTexture{1, 16, 32, 0x2000, 0x800, -8, -16, 8, 0});
  // A number below kNumberObjects lands in the object table, while kNumberObjects + 9 lands at row
  // 9 of the static table. The middle value is the sprite count, negated.
  level.sprite_sequences = {{84, -2, 0}, {kNumberObjects + 9, -1, 1}};
  level.cameras = {{100, 200, 300, 1, 0}, {400, 500, 600, 7, 12}};
  level.sound_sources = {{1500, -500, 1500, 0, kSoundSourceNormalMap}};
  level.animated_textures = {1, 1, 0, 1};
  level.items.push_back(ItemRecord{150, 1, 4600, -256, 2000, 0x4000, 2000, 0x0600});
  level.cinematic_frames = {{1, 2, 3, 4, 5, 6, 80, -9}, {-1, -2, -3, -4, -5, -6, 81, 9}};
  level.demo = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  for (int s = 0; s < kDepthCueRows; ++s) {
    // Colour 0 gets the row number, which is not zero from row 1 on, so the DepthCue check can
    // tell that the loader clears that column.
    for (int c = 0; c < kPaletteColours; ++c) level.depth_cue[s][c] = static_cast<uint8_t>(c ^ s);
  }
  // Colour 0 is deliberately not black here, so the Palette check sees the loader blacken it.
  // Colour 5 supplies the numbers for the water tint.
  level.palette[0] = {10, 20, 30};
  level.palette[5] = {63, 30, 10};
  level.samples.infos.push_back(SampleInfo{0, 1000, 200, 2 << 2});
  // The size before the five bytes are added is the offset of the first of them, so this must come
  // before the insert.
  level.samples.offsets.push_back(static_cast<int32_t>(level.samples.data.size()));
  level.samples.data.insert(level.samples.data.end(), {1, 2, 3, 4, 5});
  level.samples.effect_map[7] = 1;
  return level;
}

// One case of the parameterised test: a name, and a check that compares the loader's global tables
// with the description they were written from.
struct BlockCheck {
  // Becomes part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::function<void(const LevelDescription&)> check;
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const BlockCheck& block, std::ostream* os) {
  *os << block.name;
}

// Compares a loaded table with the written records. The count is asserted first, so a wrong one
// ends this helper before the loop can read past the vector. That assertion leaves only the
// helper: the calling check goes on with its next line.
template <class T>
void ExpectSame(const T* loaded, int32_t count, const std::vector<T>& written) {
  ASSERT_EQ(count, static_cast<int32_t>(written.size()));
  for (int32_t i = 0; i < count; ++i) EXPECT_EQ(loaded[i], written[i]) << "record " << i;
}

// Copies a loaded block into a vector, so that a single EXPECT_EQ compares both length and
// contents.
template <class T>
std::vector<T> Records(const T* block, int32_t count) {
  return std::vector<T>(block, block + count);
}

const BlockCheck kBlocks[] = {
    {"TexturePages",
     [](const LevelDescription& l) {
       // The minimal level's page and the one added. The assertion guards the loop, which indexes
       // both tables.
       ASSERT_EQ(TexturePageCount, 2);
       for (int p = 0; p < 2; ++p) {
         EXPECT_EQ(0,
                   std::memcmp(TexturePageTable[p], l.texture_pages[p].data(), kTexturePageSize));
       }
     }},
    {"Rooms",
     [](const LevelDescription& l) {
       ASSERT_EQ(RoomCount, 2);
       for (int r = 0; r < 2; ++r) {
         const Room& room = Rooms[r];
         const tools::LevelRoom& w = l.rooms[r];
         EXPECT_EQ(room.x, w.x);
         // The record holds x and z but no y, so the loader must supply the 0. The bounds flag and
         // the effect number at the end of this check are likewise set on loading.
         EXPECT_EQ(room.y, 0);
         EXPECT_EQ(room.z, w.z);
         EXPECT_EQ(room.vertical_bound[0], w.vertical_bound[0]);
         EXPECT_EQ(room.vertical_bound[1], w.vertical_bound[1]);
         EXPECT_EQ(Records(room.data, room.data_words), w.geometry);
         ExpectSame(room.doors, room.door_count, w.doors);
         EXPECT_EQ(room.z_sectors, w.z_sectors);
         EXPECT_EQ(room.x_sectors, w.x_sectors);
         ExpectSame(room.floor, room.z_sectors * room.x_sectors, w.sectors);
         EXPECT_EQ(room.ambient, w.ambient);
         ExpectSame(room.light, room.light_count, w.lights);
         ExpectSame(room.static_mesh, room.static_count, w.statics);
         EXPECT_EQ(room.flipped_room, w.flipped_room);
         EXPECT_EQ(room.flags, w.flags);
         EXPECT_EQ(room.bound_active, 0);
         EXPECT_EQ(room.fx_number, kNoItem);
       }
     }},
    {"FloorData",
     [](const LevelDescription& l) { ExpectSame(FloorData, FloorDataCount, l.floor_data); }},
    {"Meshes",
     [](const LevelDescription& l) {
       ExpectSame(Meshes, MeshWordCount, l.mesh_words);
       ASSERT_EQ(MeshPointerCount, static_cast<int32_t>(l.mesh_pointers.size()));
       for (int32_t m = 0; m < MeshPointerCount; ++m) {
         // Mesh pointers are written as byte offsets and kept as word indexes: 200 becomes 100.
         EXPECT_EQ(MeshPointers[m], l.mesh_pointers[m] / 2);
       }
     }},
    {"Animations",
     [](const LevelDescription& l) {
       ASSERT_EQ(AnimCount, static_cast<int32_t>(l.anims.size()));
       for (int32_t a = 0; a < AnimCount; ++a) {
         // Works on a copy, because frame_base is a byte offset in the description and a word
         // index once loaded.
         Anim expected = l.anims[a];
         expected.frame_base /= 2;
         EXPECT_EQ(Anims[a], expected);
       }
       ExpectSame(AnimChanges, AnimChangeCount, l.changes);
       ExpectSame(AnimRanges, AnimRangeCount, l.ranges);
       ExpectSame(AnimCommands, AnimCommandCount, l.commands);
       ExpectSame(Bones, BoneWordCount, l.bones);
       ExpectSame(Frames, FrameWordCount, l.frames);
     }},
    {"Objects",
     [](const LevelDescription& l) {
       for (const ObjectRecord& o : l.objects) {
         // Rows are found by object number and not by place in the file.
         const ObjectType& row = ObjectTypeTable[o.object_number];
         EXPECT_EQ(row.mesh_count, o.mesh_count);
         EXPECT_EQ(row.first_mesh, o.first_mesh);
         EXPECT_EQ(row.bone_index, o.bone_index);
         EXPECT_EQ(row.frame_base, o.frame_offset / 2);
         EXPECT_EQ(row.anim_index, o.anim_index);
         EXPECT_TRUE(row.flags & kObjectLoaded);
       }
     }},
    {"Statics",
     [](const LevelDescription& l) {
       // RichLevel assigns the statics list whole, so record 0 is its only one.
       const StaticRecord& s = l.statics[0];
       const StaticObject& row = StaticObjectTable[s.static_number];
       EXPECT_EQ(row.mesh_number, s.mesh_number);
       EXPECT_EQ(row.flags, s.flags);
       EXPECT_EQ(row.view_box, s.view_box);
       EXPECT_EQ(row.collision_box, s.collision_box);
     }},
    {"ObjectTextures",
     [](const LevelDescription& l) {
       ExpectSame(ObjectTextureTable, ObjectTextureCount, l.object_textures);
     }},
    {"SpriteTextures",
     [](const LevelDescription& l) {
       ExpectSame(SpriteTextureTable, SpriteTextureCount, l.sprite_textures);
     }},
    {"SpriteSequences",
     [](const LevelDescription&) {
       // Sequence 84 went to the object table, with its negated sprite count as the mesh count and
       // its first sprite as the first mesh.
       EXPECT_EQ(ObjectTypeTable[84].mesh_count, -2);
       EXPECT_EQ(ObjectTypeTable[84].first_mesh, 0);
       EXPECT_TRUE(ObjectTypeTable[84].flags & kObjectLoaded);
       // The other sequence, kNumberObjects + 9, went to static 9, where only the first sprite
       // number is checked.
       EXPECT_EQ(StaticObjectTable[9].mesh_number, 1);
     }},
    {"Cameras",
     [](const LevelDescription& l) { ExpectSame(LevelCameras, LevelCameraCount, l.cameras); }},
    {"SoundSources",
     [](const LevelDescription& l) {
       ExpectSame(SoundSources, SoundSourceCount, l.sound_sources);
     }},
    {"Boxes",
     [](const LevelDescription& l) {
       ExpectSame(Boxes, BoxCount, l.boxes);
       ExpectSame(Overlaps, OverlapCount, l.overlaps);
     }},
    {"Zones",
     [](const LevelDescription& l) {
       for (int map = 0; map < 2; ++map) {
         // The description holds boxes but no zones, so the expected ones are worked out afresh,
         // once for each of the two maps.
         const tools::ZoneSet zones = tools::FloodFillZones(l, map == 1);
         ExpectSame(GroundZone[map], BoxCount, zones.ground);
         ExpectSame(Ground2Zone[map], BoxCount, zones.ground2);
         ExpectSame(FlyZone[map], BoxCount, zones.fly);
       }
     }},
    {"AnimatedTextures",
     [](const LevelDescription& l) {
       ExpectSame(AnimTextureRanges, AnimTextureRangeWords, l.animated_textures);
     }},
    {"Items",
     [](const LevelDescription& l) {
       ASSERT_EQ(LevelItemCount, static_cast<int>(l.items.size()));
       for (int i = 0; i < LevelItemCount; ++i) {
         const Item& item = Items[i];
         const ItemRecord& w = l.items[i];
         EXPECT_EQ(item.object_number, w.object_number);
         EXPECT_EQ(item.room_number, w.room);
         EXPECT_EQ(item.pos.x, w.x);
         EXPECT_EQ(item.pos.y, w.y);
         EXPECT_EQ(item.pos.z, w.z);
         // The cast compares bit patterns: a heading of -0x4000 would have to load as 0xC000.
         EXPECT_EQ(item.pos.y_rot, static_cast<uint16_t>(w.heading));
         EXPECT_EQ(item.shade, w.shade);
         EXPECT_EQ(item.flags, w.flags);
       }
     }},
    {"DepthCue",
     [](const LevelDescription& l) {
       for (int s = 0; s < kDepthCueRows; ++s) {
         for (int c = 0; c < kPaletteColours; ++c) {
           // Colour 0 must be zero in every row, whatever the level holds there.
           const uint8_t expected = c == 0 ? 0 : l.depth_cue[s][c];
           EXPECT_EQ(DepthCueTable[s][c], expected);
           // The ramp table holds the same values with the indexes swapped, colour first and row
           // second.
           EXPECT_EQ(ColourRampTable[c][s], expected);
         }
       }
     }},
    {"Palette",
     [](const LevelDescription& l) {
       // Starts at 1 because the loader makes colour 0 black, although the level gives it 10, 20,
       // 30. The loop after this one checks that.
       for (int c = 1; c < kPaletteColours; ++c) {
         for (int k = 0; k < 3; ++k) EXPECT_EQ(GamePalette[c][k], l.palette[c][k]);
       }
       for (int k = 0; k < 3; ++k) EXPECT_EQ(GamePalette[0][k], 0);
       // Red and green drop to two thirds while blue stays: 63, 30, 10 becomes 42, 20, 10.
       EXPECT_EQ(WaterPalette[5][0], 42);
       EXPECT_EQ(WaterPalette[5][1], 20);
       EXPECT_EQ(WaterPalette[5][2], 10);
       EXPECT_EQ(WaterPaletteSelected, 0);
     }},
    {"CinematicFrames",
     [](const LevelDescription& l) {
       ExpectSame(CinematicFrames, CinematicFrameCount, l.cinematic_frames);
     }},
    {"Demo",
     [](const LevelDescription& l) {
       EXPECT_EQ(DemoReadPosition, 0);
       ExpectSame(DemoBuffer, DemoLength, l.demo);
     }},
    {"Samples",
     [](const LevelDescription& l) {
       for (int e = 0; e < kNumberSoundEffects; ++e) {
         EXPECT_EQ(EffectSampleMap[e], l.samples.effect_map[e]);
       }
       ExpectSame(SampleInfos, SampleInfoCount, l.samples.infos);
       EXPECT_EQ(LevelSampleCount, static_cast<int32_t>(l.samples.offsets.size()));
       EXPECT_EQ(LevelSamplesLoaded, 1);
     }},
};

// Holds no state of its own; the parameter picks which block is checked.
class LevelRoundTrip : public testing::TestWithParam<BlockCheck> {};

// Each case builds, writes and loads the whole level again, so blocks are judged independently and
// a failure names the block at fault.
TEST_P(LevelRoundTrip, BlockReadsBackAsWritten) {
  const LevelDescription level = RichLevel();
  // The description must pass the level checker first, so that a mismatch found later points at
  // writing or loading. Comparing with an empty list prints the problems found.
  ASSERT_EQ(tools::CheckLevel(level), std::vector<std::string>{});
  // Declared in the test body so that it outlives the check, which reads the loaded tables through
  // global pointers.
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  GetParam().check(level);
}

// Uses the block's name as the suffix of the test's name in place of a running number.
INSTANTIATE_TEST_SUITE_P(Blocks, LevelRoundTrip, testing::ValuesIn(kBlocks),
                         [](const testing::TestParamInfo<BlockCheck>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
