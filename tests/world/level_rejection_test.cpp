// Broken level files: each fails through the loader's own path with a message naming the
// block, or stops the game where a bad level always did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string>

#include "platform/game_system.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/level_writer.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_loader.h"

namespace {

using tools::FloorList;
using tools::LevelDescription;
using tools::WrittenLevel;

// Returns the byte offset the writer recorded for the named block. An unknown name marks the test
// failed but does not stop it, so the caller goes on with offset 0, the start of the file.
size_t BlockAt(const WrittenLevel& written, const std::string& name) {
  for (const tools::LevelBlock& b : written.blocks) {
    if (b.name == name) return b.offset;
  }
  ADD_FAILURE() << "no block " << name;
  return 0;
}

// Overwrites two bytes in little-endian order without changing the length: 1025 (0x0401) becomes
// 01 04 and -1 becomes ff ff. The at() calls throw when the position lies past the end, so a wrong
// offset cannot write outside the vector.
void PatchI16(std::vector<uint8_t>& bytes, size_t at, int16_t v) {
  bytes.at(at) = static_cast<uint8_t>(v);
  bytes.at(at + 1) = static_cast<uint8_t>(v >> 8);
}
// The four-byte form of PatchI16, lowest byte first: -5 is stored as fb ff ff ff.
void PatchI32(std::vector<uint8_t>& bytes, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) bytes.at(at + i) = static_cast<uint8_t>(v >> (8 * i));
}

// The reader that owns each block, as its failure message names it.
const char* ReaderOf(const std::string& block) {
  // Names must match the writer's block names exactly. A block added to the format with a reader
  // other than LoadObjects() needs a row here, or the truncation test will expect the fallback
  // name.
  static const std::pair<const char*, const char*> kOwners[] = {
      {"texture pages", "LoadTexturePages()"},
      {"spare word", "S_LoadLevel()"},
      {"rooms", "LoadRoom()"},
      {"floor data", "LoadRoom()"},
      {"sprite textures", "LoadSprites()"},
      {"sprite sequences", "LoadSprites()"},
      {"level cameras", "LoadCameras()"},
      {"sound sources", "LoadSoundSources()"},
      {"boxes", "LoadBoxes()"},
      {"overlaps", "LoadBoxes()"},
      {"zones", "LoadBoxes()"},
      {"animated textures", "LoadAnimatedTextures()"},
      {"items", "LoadItems()"},
      {"depth cue", "LoadDepthCue()"},
      {"palette", "LoadPalette()"},
      {"cinematic frames", "LoadCinematicFrames()"},
      {"demo input", "LoadDemoData()"},
      {"sound samples", "LoadLevelSamples()"},
  };
  for (const auto& [name, reader] : kOwners) {
    if (block == name) return reader;
  }
  return "LoadObjects()";  // blocks 6 to 16
}

// Cuts a good level at the start of a block and again one byte into it. Everything before the cut
// is whole, so the first reader that can run short is the one owning that block, and the message
// has to begin with its name.
TEST(LevelTruncation, EveryBlockBoundaryFailsInItsOwnReader) {
  testsupport::LevelFixture fixture;
  const WrittenLevel written = tools::WriteLevel(tools::MinimalLevel());
  // Starts at block 1 because the version word in front is whole in every cut of eight bytes or
  // more and so has no failing reader to name.
  for (size_t b = 1; b < written.blocks.size(); ++b) {
    const tools::LevelBlock& block = written.blocks[b];
    // With 0 the block is absent altogether, with 1 its first field is torn. For the texture
    // pages, which start at byte 4, both cuts are raised to 8 and test the same bytes.
    for (size_t extra : {size_t{0}, size_t{1}}) {
      // A file shorter than a level's first eight bytes is a stop of its own (LevelFatal).
      const size_t at = std::max<size_t>(block.offset + extra, 8);
      std::vector<uint8_t> cut(written.bytes.begin(), written.bytes.begin() + at);
      // Clears the text of the previous cut, so that a load failing without a message cannot pass
      // on an old one.
      std::memset(MessageBuffer, 0, sizeof MessageBuffer);
      EXPECT_EQ(fixture.LoadBytes(cut), 0) << block.name << " +" << extra;
      // rfind with position 0 can only match at the very start, which makes this a prefix test;
      // the rest of the message is left open and printed on failure.
      EXPECT_EQ(std::string(MessageBuffer).rfind(ReaderOf(block.name), 0), 0u)
          << block.name << " +" << extra << ": " << MessageBuffer;
    }
  }
}

// The zone block is two sets of three arrays, and the message has to name the array that ran
// short. A cut at the end of one array leaves the next one without a single byte.
TEST(LevelTruncation, ZoneArraysAreNamed) {
  testsupport::LevelFixture fixture;
  const WrittenLevel written = tools::WriteLevel(tools::MinimalLevel());
  const size_t zones = BlockAt(written, "zones");
  // The array size follows from the two boxes of the minimal level, so this number has to change
  // if that level gains or loses a box.
  const size_t array = 2 * 2;  // two boxes of one i16 each
  // With four bytes to an array, the last cut lies 16 bytes in: the first set takes 12 and the
  // second set's ground_zone the next 4, so its ground2_zone is the one missing. The name is the
  // same in both sets.
  const std::pair<size_t, const char*> kCases[] = {
      {zones, "LoadBoxes(): Unable to load 'ground_zone'"},
      {zones + array, "LoadBoxes(): Unable to load 'ground2_zone'"},
      {zones + 2 * array, "LoadBoxes(): Unable to load 'fly_zone'"},
      {zones + 4 * array, "LoadBoxes(): Unable to load 'ground2_zone'"},
  };
  // Each cut must leave exactly the expected text in the buffer, not just the reader's name as in
  // the test above.
  for (const auto& [at, message] : kCases) {
    std::vector<uint8_t> cut(written.bytes.begin(), written.bytes.begin() + at);
    EXPECT_EQ(fixture.LoadBytes(cut), 0);
    EXPECT_STREQ(MessageBuffer, message);
  }
}

TEST(LevelTruncation, WithSoundOffTheFileMayEndAfterTheDemo) {
  testsupport::LevelFixture fixture;
  // Must be off before the load: the description below is written without samples, and with sound
  // on the loader would go looking for them.
  SoundEnabled = 0;
  LevelDescription level = tools::MinimalLevel();
  level.has_samples = false;
  EXPECT_EQ(fixture.Load(level), 1) << MessageBuffer;
  EXPECT_EQ(LevelSamplesLoaded, 0);
}

// One way to spoil a good level. The edit works on the description, before it is written, so the
// counts and offsets the writer derives still agree with the tables and only the edited value is
// wrong.
struct BrokenLevel {
  const char* name;
  std::function<void(LevelDescription&)> breaks;
  const char* message;  // what the message buffer starts with
};

// GoogleTest finds this overload by the argument's type and uses it to print the parameter;
// without it a failing case would show the raw bytes of the struct.
void PrintTo(const BrokenLevel& b, std::ostream* os) {
  *os << b.name;
}

// A valid mesh of one triangle, for cases that need a mesh of their own. Its vertices are numbered
// 0 to 2 and its face uses texture 0, so a case can break a single field and know that nothing
// else in it is wrong.
tools::ObjectMesh SmallMesh() {
  tools::ObjectMesh mesh;
  mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh.textured_triangles = {{{0, 1, 2}, 0}};
  return mesh;
}

// The cases lean on the minimal level being as small as it is: one room, one item, one animation,
// one object texture and two boxes. Often the bad number is the first one past such a table, so
// enlarging that level could turn a broken case into a good one. Sector 5 in the messages is At(1,
// 1) in a grid with four sectors to a column: 1 * 4 + 1.
const BrokenLevel kBrokenLevels[] = {
    {"DoorToMissingRoom",
     [](LevelDescription& l) {
       l.rooms[0].doors = {{4, {}, {}}};
     },
     "LoadRoom(): Room 0 door to room 4"},
    {"SectorBelowMissingRoom", [](LevelDescription& l) { l.rooms[0].At(1, 1).room_below = 3; },
     "LoadRoom(): Room 0 sector 5 names a missing room"},
    {"SectorFloorDataBeyondBlock",
     [](LevelDescription& l) { l.rooms[0].At(1, 1).floor_data_index = 9; },
     "LoadRoom(): Room 0 sector 5 floor data 9"},
    {"SectorBoxMissing", [](LevelDescription& l) { l.rooms[0].At(1, 1).box = 2; },
     "LoadRoom(): Room 0 sector 5 box 2"},
    {"FloorListWithoutEnd",
     [](LevelDescription& l) {
       // Append puts the list at the end of the floor data and gives back the index the sector
       // needs. Clearing bit 15 of the last word then removes the end mark, so a walk along the
       // list would run off the block.
       l.rooms[0].At(1, 1).floor_data_index = FloorList().Deadly().Append(l.floor_data);
       l.floor_data.back() &= 0x7fff;
     },
     "LoadRoom(): Room 0 sector 5 floor data is malformed"},
    {"PortalToMissingRoom",
     [](LevelDescription& l) {
       l.rooms[0].At(1, 1).floor_data_index = FloorList().Portal(2).Append(l.floor_data);
     },
     "LoadRoom(): Room 0 sector 5 floor data is malformed"},
    {"TriggerOnMissingItem",
     [](LevelDescription& l) {
       // The minimal level's only item is number 0, so the trigger's item 1 is the first that does
       // not exist. The list itself is well formed, yet the message is the same as for a list
       // without an end.
       l.rooms[0].At(1, 1).floor_data_index =
           FloorList().Trigger(0, 0, {{kActionObject, 1}}).Append(l.floor_data);
     },
     "LoadRoom(): Room 0 sector 5 floor data is malformed"},
    {"TriggerOnMissingCamera",
     [](LevelDescription& l) {
       // Camera 0 is already out of range here, because the minimal level has no cameras.
       l.rooms[0].At(1, 1).floor_data_index =
           FloorList().Trigger(0, 0, {{kActionCamera, 0, 0}}).Append(l.floor_data);
     },
     "LoadRoom(): Room 0 sector 5 floor data is malformed"},
    {"StaticNumberBeyondTable",
     [](LevelDescription& l) {
       l.rooms[0].statics = {{0, 0, 0, 0, 0, 50}};
     },
     "LoadRoom(): Room 0 static number 50"},
    {"FlippedRoomMissing", [](LevelDescription& l) { l.rooms[0].flipped_room = 1; },
     "LoadRoom(): Room 0 flipped room 1"},
    {"RoomFaceVertexMissing", [](LevelDescription& l) { l.rooms[0].geometry[18] = 4; },
     "LoadRoom(): Room 0 geometry is malformed"},
    {"RoomFaceTextureMissing", [](LevelDescription& l) { l.rooms[0].geometry[22] = 1; },
     "LoadRoom(): Room 0 geometry is malformed"},
    {"RoomFaceVertexNegative", [](LevelDescription& l) { l.rooms[0].geometry[18] = -1; },
     "LoadRoom(): Room 0 geometry is malformed"},
    {"RoomFaceTextureNegative", [](LevelDescription& l) { l.rooms[0].geometry[22] = -32768; },
     "LoadRoom(): Room 0 geometry is malformed"},
    {"RoomGeometryCut", [](LevelDescription& l) { l.rooms[0].geometry.pop_back(); },
     "LoadRoom(): Room 0 geometry is malformed"},
    {"EmptySectorGrid",
     [](LevelDescription& l) {
       // The sectors go together with the width, so the file holds as many sector records as its 0
       // x 4 grid announces and the grid size is the only thing to refuse.
       l.rooms[0].x_sectors = 0;
       l.rooms[0].sectors.clear();
     },
     "LoadRoom(): Bad sector grid 0 x 4"},
    {"MeshPointerBeyondMeshes", [](LevelDescription& l) { l.mesh_pointers[0] = 4000; },
     "LoadObjects(): Mesh 0 offset 4000 outside the meshes"},
    {"MeshFaceVertexMissing",
     [](LevelDescription& l) {
       // Mesh pointers are byte offsets and mesh words are two bytes each, so twice the present
       // size is where the appended mesh will start: after 20 words, byte 40. This has to be taken
       // before the insert below makes the vector longer.
       l.mesh_pointers[0] = static_cast<int32_t>(l.mesh_words.size() * 2);
       tools::ObjectMesh mesh = SmallMesh();
       // The mesh has vertices 0 to 2, so 3 is the first missing one.
       mesh.textured_triangles[0].vertex[2] = 3;
       const auto words = tools::EncodeObjectMesh(mesh);
       l.mesh_words.insert(l.mesh_words.end(), words.begin(), words.end());
     },
     "LoadObjects(): Mesh 0 is malformed"},
    {"MeshColourBeyondPalette",
     [](LevelDescription& l) {
       l.mesh_pointers[0] = static_cast<int32_t>(l.mesh_words.size() * 2);
       tools::ObjectMesh mesh = SmallMesh();
       // A coloured face carries a palette index where a textured one carries a texture number.
       // The last index of a 256-colour palette is 255.
       mesh.coloured_triangles = {{{0, 1, 2}, 256}};
       const auto words = tools::EncodeObjectMesh(mesh);
       l.mesh_words.insert(l.mesh_words.end(), words.begin(), words.end());
     },
     "LoadObjects(): Mesh 0 is malformed"},
    {"AnimNextMissing", [](LevelDescription& l) { l.anims[0].next_anim = 1; },
     "LoadObjects(): Anim 0 next anim 1"},
    {"AnimNextFrameOutsideNextAnim", [](LevelDescription& l) { l.anims[0].next_frame = 5; },
     "LoadObjects(): Anim 0 next frame 5"},
    {"RangeFrameOutsideItsAnim",
     [](LevelDescription& l) {
       // The minimal level has no state change that could lead to this range, and it is refused
       // all the same: ranges are checked on their own, not only when something uses them.
       l.ranges = {{0, 0, 0, -1}};
     },
     "LoadObjects(): Range 0 goes to anim 0 frame -1"},
    {"ObjectAnimationPastTheFrames", [](LevelDescription& l) { l.anims[0].last_frame = 3; },
     "LoadObjects(): Object 0 animations run past the frames"},
    {"AnimIntervalZero", [](LevelDescription& l) { l.anims[0].interval = 0; },
     "LoadObjects(): Anim 0 keyframe interval 0"},
    {"AnimFrameOffsetOdd", [](LevelDescription& l) { l.anims[0].frame_base = 3; },
     "LoadObjects(): Anim 0 frame offset 3"},
    {"AnimFrameOffsetBeyond", [](LevelDescription& l) { l.anims[0].frame_base = 400; },
     "LoadObjects(): Anim 0 frame offset out of range"},
    {"AnimChangesBeyond",
     [](LevelDescription& l) {
       // One change starting at change 0 already reaches past the end, since the table of state
       // changes is empty.
       l.anims[0].change_count = 1;
       l.anims[0].first_change = 0;
     },
     "LoadObjects(): Anim 0 state changes out of range"},
    {"StateChangeRangesBeyond",
     [](LevelDescription& l) {
       // The change asks for two ranges from range 0 and the table holds one. That one range is
       // itself valid, which keeps the failure on the count.
       l.changes = {{1, 2, 0}};
       l.ranges = {{0, 0, 0, 0}};
     },
     "LoadObjects(): State change 0 ranges out of range"},
    {"RangeToMissingAnim",
     [](LevelDescription& l) {
       l.ranges = {{0, 0, 5, 0}};
     },
     "LoadObjects(): Range 0 goes to anim 5 frame 0"},
    {"CommandCodeUnknown",
     [](LevelDescription& l) {
       // The animation must claim a command, here and in the next two cases, or the words in the
       // command table would belong to no animation.
       l.commands = {9};
       l.anims[0].command_count = 1;
     },
     "LoadObjects(): Anim 0 commands out of range"},
    {"CommandOperandsCut",
     [](LevelDescription& l) {
       // The code is known but the table ends after two operands, fewer than this command takes.
       l.commands = {kCommandSetPosition, 1, 2};
       l.anims[0].command_count = 1;
     },
     "LoadObjects(): Anim 0 commands out of range"},
    {"FlipEffectBeyondTable",
     [](LevelDescription& l) {
       // The operands are all present this time; it is the effect number 17 that lies outside the
       // table.
       l.commands = {kCommandFlipEffect, 0, 17};
       l.anims[0].command_count = 1;
     },
     "LoadObjects(): Anim 0 commands out of range"},
    {"ObjectNumberBeyondTable", [](LevelDescription& l) { l.objects[0].object_number = 191; },
     "LoadObjects(): Bad object number 191"},
    {"ObjectMeshesBeyond", [](LevelDescription& l) { l.objects[0].mesh_count = 2; },
     "LoadObjects(): Object 0 meshes out of range"},
    {"ObjectBonesBeyond",
     [](LevelDescription& l) {
       // The added mesh makes a mesh count of 2 valid, unlike in the case above. A second mesh
       // needs a bone link to join it to the first, and the level has no bone words, so the check
       // that fails is the one on bones.
       l.AddMesh(SmallMesh());
       l.objects[0].mesh_count = 2;
     },
     "LoadObjects(): Object 0 bones out of range"},
    {"ObjectAnimMissing", [](LevelDescription& l) { l.objects[0].anim_index = 1; },
     "LoadObjects(): Object 0 anim 1"},
    {"ObjectFrameOffsetOdd", [](LevelDescription& l) { l.objects[0].frame_offset = 1; },
     "LoadObjects(): Object 0 frame offset 1"},
    {"StaticRecordBeyondTable",
     [](LevelDescription& l) {
       l.statics = {StaticRecord{50, 0, {}, {}, 0}};
     },
     "LoadObjects(): Bad static number 50"},
    {"StaticMeshMissing",
     [](LevelDescription& l) {
       // Static number 2 is a good number; its mesh 1 is missing because the level has only mesh
       // pointer 0.
       l.statics = {StaticRecord{2, 1, {}, {}, 0}};
     },
     "LoadObjects(): Static 2 mesh 1"},
    {"TooManyObjectTextures",
     [](LevelDescription& l) { l.object_textures.resize(kMaxObjectTextures + 1); },
     "Too many Textures in level"},
    {"ObjectTexturePageMissing", [](LevelDescription& l) { l.object_textures[0].texture_page = 1; },
     "LoadObjects(): Object texture 0 page 1"},
    {"TooManySpriteTextures",
     [](LevelDescription& l) { l.sprite_textures.resize(kMaxSpriteTextures + 1); },
     "LoadSprites(): Bad sprite texture count 513"},
    {"SpriteTexturePageMissing", [](LevelDescription& l) { l.sprite_textures[0].texture_page = 2; },
     "LoadSprites(): Sprite texture 0 page 2"},
    {"SpriteSequenceBeyondSprites",
     [](LevelDescription& l) {
       // A sequence stores its length negated: -2 from sprite 0 asks for two sprites, more than
       // the level holds.
       l.sprite_sequences = {{84, -2, 0}};
     },
     "LoadSprites(): Sequence of object 84 out of range"},
    {"SpriteSequenceStaticBeyondTable",
     [](LevelDescription& l) {
       // Numbers from kNumberObjects upward stand for statics, so this is static 50. The message
       // gives the sum, 191 + 50 = 241.
       l.sprite_sequences = {{kNumberObjects + 50, -1, 0}};
     },
     "LoadSprites(): Bad sequence object 241"},
    {"SoundSourceEffectBeyondTable",
     [](LevelDescription& l) {
       l.sound_sources = {{0, 0, 0, 256, 0}};
     },
     "LoadSoundSources(): Source 0 effect 256"},
    {"NoBoxes",
     [](LevelDescription& l) {
       l.boxes.clear();
       // The four inner sectors named boxes that are now gone. Setting them to -1, "no box",
       // leaves the empty box table as the only thing wrong.
       l.rooms[0].At(1, 1).box = l.rooms[0].At(1, 2).box = -1;
       l.rooms[0].At(2, 1).box = l.rooms[0].At(2, 2).box = -1;
     },
     "LoadBoxes(): Unable to load boxes"},
    {"NoOverlaps", [](LevelDescription& l) { l.overlaps.clear(); },
     "LoadBoxes(): Unable to load box overlaps"},
    {"OverlapToMissingBox", [](LevelDescription& l) { l.overlaps[1] = OverlapWord(2, true); },
     "LoadBoxes(): Box overlaps are malformed"},
    {"OverlapListWithoutEnd", [](LevelDescription& l) { l.overlaps[1] = OverlapWord(0, false); },
     "LoadBoxes(): Box overlaps are malformed"},
    {"AnimatedTextureMissing",
     [](LevelDescription& l) {
       // One range follows, and its length is stored less one: 1 means two textures, 0 and 1. The
       // level has only texture 0.
       l.animated_textures = {1, 1, 0, 1};
     },
     "LoadAnimatedTextures(): Ranges are malformed"},
    {"AnimatedTexturesCut",
     [](LevelDescription& l) {
       // A stored length of 2 promises three textures, but the block ends after two.
       l.animated_textures = {1, 2, 0, 0};
     },
     "LoadAnimatedTextures(): Ranges are malformed"},
    {"TooManyItems", [](LevelDescription& l) { l.items.resize(kNumberItems + 1, l.items[0]); },
     "LoadItems(): Too Many Items being Loaded!!"},
    {"ItemRoomMissing", [](LevelDescription& l) { l.items[0].room = 1; },
     "LoadItems(): Item 0 room 1"},
    {"ItemOutsideItsRoom", [](LevelDescription& l) { l.items[0].x = 5000; },
     "LoadItems(): Item 0 lies outside room 0"},
    {"ItemOfObjectNotInLevel", [](LevelDescription& l) { l.items[0].object_number = 150; },
     "LoadItems(): Item 0 object 150 is not in this level"},
    {"EffectMapBeyondInfos", [](LevelDescription& l) { l.samples.effect_map[3] = 1; },
     "LoadLevelSamples(): Sample map out of range"},
    {"SampleInfoBeyondSamples", [](LevelDescription& l) { l.samples.infos[0].first_sample = 1; },
     "LoadLevelSamples(): Sample map out of range"},
    {"SampleAlternativesBeyondSamples",
     [](LevelDescription& l) { l.samples.infos[0].flags = 2 << 2; },
     "LoadLevelSamples(): Sample map out of range"},
    {"SampleOffsetBeyondData", [](LevelDescription& l) { l.samples.offsets[0] = 500; },
     "LoadLevelSamples(): Sample 0 at offset 500 is malformed"},
    {"SampleLengthBeyondData", [](LevelDescription& l) { l.samples.data[40] = 0xff; },
     "LoadLevelSamples(): Sample 0 at offset 0 is malformed"},
};

class LevelRejection : public testing::TestWithParam<BrokenLevel> {};

// Loads the level whole, spoils it and loads it again. The first load shows that the failure comes
// from the edit alone, and it also means that the broken level arrives while another one is in
// place.
TEST_P(LevelRejection, FailsNamingTheBlock) {
  testsupport::LevelFixture fixture;
  LevelDescription level = tools::MinimalLevel();
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  GetParam().breaks(level);
  EXPECT_EQ(fixture.Load(level), 0);
  // Compares the whole buffer, so a message with anything after the expected text fails too.
  EXPECT_STREQ(MessageBuffer, GetParam().message);
}

// Uses the case name in place of an index, so a failure reads
// Levels/LevelRejection.FailsNamingTheBlock/NoBoxes. GoogleTest accepts only letters, digits and
// underscores here, and no name may occur twice.
INSTANTIATE_TEST_SUITE_P(Levels, LevelRejection, testing::ValuesIn(kBrokenLevels),
                         [](const testing::TestParamInfo<BrokenLevel>& info) {
                           return std::string(info.param.name);
                         });

// Counts that no description can hold, patched into a written file.
struct BrokenCount {
  const char* name;
  const char* block;
  // Zero when the block opens with its count. The huge room mesh uses 2 + 16: two bytes for the
  // i16 room count, then 16 bytes of the first room's record.
  size_t skip;  // bytes from the block start to the count
  // Has to fit an i16 when wide is false, because it is narrowed before it is written.
  int32_t value;
  // True patches four bytes, false two. It must match the field in the file: too narrow leaves the
  // upper half of the old count, too wide runs into the data behind it.
  bool wide;  // i32 or i16
  const char* message;
};

void PrintTo(const BrokenCount& b, std::ostream* os) {
  *os << b.name;
}

// Negative counts stand beside ones that are too large. 0x10000000 records of 16 bytes or more
// come to at least 2^32 bytes, which a 32-bit size could not hold, so such a count has to be
// refused before it is multiplied out.
const BrokenCount kBrokenCounts[] = {
    {"PagesAboveTable", "texture pages", 0, 33, true, "LoadTexturePages(): Bad page count 33"},
    {"PagesNegative", "texture pages", 0, -1, true, "LoadTexturePages(): Bad page count -1"},
    {"RoomsNegative", "rooms", 0, -1, false, "LoadRoom(): Bad room count -1"},
    {"RoomsAboveTable", "rooms", 0, 1025, false, "LoadRoom(): Too many rooms"},
    {"RoomMeshHuge", "rooms", 2 + 16, 0x7fffffff, true,
     "LoadRoom(): Bad room mesh size 2147483647"},
    {"FloorDataNegative", "floor data", 0, -5, true, "LoadRoom(): Bad floor data count -5"},
    {"MeshWordsNegative", "mesh words", 0, -1, true, "LoadObjects(): Bad mesh size"},
    {"AnimsHuge", "animations", 0, 0x10000000, true, "LoadObjects(): Bad anim count"},
    {"ObjectsNegative", "objects", 0, -2, true, "LoadObjects(): Bad object count"},
    {"CamerasNegative", "level cameras", 0, -1, true, "LoadCameras(): Bad camera count"},
    {"SourcesHuge", "sound sources", 0, 1000000, true,
     "LoadSoundSources(): Bad sound source count"},
    {"BoxesNegative", "boxes", 0, -3, true, "LoadBoxes(): Unable to load boxes"},
    {"ItemsNegative", "items", 0, -1, true, "LoadItems(): Bad item count -1"},
    {"CinematicNegative", "cinematic frames", 0, -1, false,
     "LoadCinematicFrames(): Bad frame count -1"},
    {"DemoNegative", "demo input", 0, -7, false, "LoadDemoData(): Bad demo length -7"},
    {"DemoBeyondFile", "demo input", 0, 30000, false, "LoadDemoData(): Bad demo length 30000"},
    {"SampleInfosNegative", "sound samples", 512, -1, true,
     "LoadLevelSamples(): Bad sample info count -1"},
};

class LevelCountRejection : public testing::TestWithParam<BrokenCount> {};

// Changes only the count and leaves the data behind it as written. The reader must refuse the
// number itself, with a message naming the block, instead of reading on with it.
TEST_P(LevelCountRejection, FailsNamingTheBlock) {
  testsupport::LevelFixture fixture;
  WrittenLevel written = tools::WriteLevel(tools::MinimalLevel());
  const BrokenCount& c = GetParam();
  const size_t at = BlockAt(written, c.block) + c.skip;
  if (c.wide) {
    PatchI32(written.bytes, at, c.value);
  } else {
    PatchI16(written.bytes, at, static_cast<int16_t>(c.value));
  }
  EXPECT_EQ(fixture.LoadBytes(written.bytes), 0);
  EXPECT_STREQ(MessageBuffer, c.message);
}

INSTANTIATE_TEST_SUITE_P(Counts, LevelCountRejection, testing::ValuesIn(kBrokenCounts),
                         [](const testing::TestParamInfo<BrokenCount>& info) {
                           return std::string(info.param.name);
                         });

// Where the game always stopped on a bad level, it still does.
struct FatalLevel {
  const char* name;
  // Called in the test body, so the table builds no level files while the program's static objects
  // are being set up.
  std::function<std::vector<uint8_t>()> bytes;
  const char* message;  // a regular expression for the error output
};

void PrintTo(const FatalLevel& f, std::ostream* os) {
  *os << f.name;
}

// Writes the minimal level with one change applied. Each call starts from a fresh description, so
// cases cannot affect one another.
std::vector<uint8_t> Written(const std::function<void(LevelDescription&)>& change) {
  LevelDescription level = tools::MinimalLevel();
  change(level);
  return tools::WriteLevel(level).bytes;
}

// The first `count` bytes of a good level: its version, then part of its page count.
std::vector<uint8_t> FirstBytes(size_t count) {
  std::vector<uint8_t> bytes = tools::WriteLevel(tools::MinimalLevel()).bytes;
  // Meant for counts below the level's full length; a larger one would pad the file with zero
  // bytes.
  bytes.resize(count);
  return bytes;
}

// In the patterns a plain dot stands for the backslash of the path, while parentheses and the dot
// before the extension are escaped. A pattern may match anywhere in the error output, which is why
// some cases give only the middle of the sentence.
const FatalLevel kFatalLevels[] = {
    {"Version31", [] { return Written([](LevelDescription& l) { l.version = 31; }); },
     "Level 1 \\(D:.data.test\\.kvd\\) is version 31 \\(this game code is version 32\\)"},
    {"Version33", [] { return Written([](LevelDescription& l) { l.version = 33; }); },
     "Level 1 \\(D:.data.test\\.kvd\\) is version 33 \\(this game code is version 32\\)"},
    {"Empty", [] { return std::vector<uint8_t>{}; }, "Level 1 \\(D:.data.test\\.kvd\\) is empty\n"},
    {"OneByte", [] { return FirstBytes(1); },
     "Level 1 \\(D:.data.test\\.kvd\\) is cut short: it holds 1 byte of the 8 every level "
     "starts with\n"},
    {"ThreeBytes", [] { return FirstBytes(3); }, "is cut short: it holds 3 bytes of the 8 "},
    {"FourBytes", [] { return FirstBytes(4); }, "is cut short: it holds 4 bytes of the 8 "},
    {"SevenBytes", [] { return FirstBytes(7); }, "is cut short: it holds 7 bytes of the 8 "},
    {"SevenBytesOfVersion31",
     [] {
       // Seven bytes hold the whole version word, and it is a wrong one, yet the expected
       // complaint is about the length: the size is checked before the version.
       std::vector<uint8_t> bytes = Written([](LevelDescription& l) { l.version = 31; });
       bytes.resize(7);
       return bytes;
     },
     "Level 1 \\(D:.data.test\\.kvd\\) is cut short: it holds 7 bytes of the 8 every level "
     "starts with\n"},
    {"EightBytesOfVersion31",
     [] {
       // One byte more completes the header, and now the version is what stops the game, although
       // the texture pages are missing as well.
       std::vector<uint8_t> bytes = Written([](LevelDescription& l) { l.version = 31; });
       bytes.resize(8);
       return bytes;
     },
     "Level 1 \\(D:.data.test\\.kvd\\) is version 31 \\(this game code is version 32\\)"},
    {"ItemObject191",
     [] {
       // Appended after the level's own item 0, so the message speaks of item 1. A number outside
       // the object table ends the program, whereas 150, inside the table but not in the level,
       // only makes the load fail.
       return Written([](LevelDescription& l) {
         l.items.push_back(ItemRecord{191, 0, 0, 0, 0, 0, 0, 0});
       });
     },
     "LoadItems\\(\\): Bad Object number \\(191\\) on Item 1"},
    {"ItemObjectNegative",
     [] {
       return Written([](LevelDescription& l) {
         l.items.push_back(ItemRecord{-1, 0, 0, 0, 0, 0, 0, 0});
       });
     },
     "LoadItems\\(\\): Bad Object number \\(-1\\) on Item 1"},
    {"NoSampleInfos", [] { return Written([](LevelDescription& l) { l.samples.infos.clear(); }); },
     "No Sample Infos!!"},
    {"NoSampleData", [] { return Written([](LevelDescription& l) { l.samples.data.clear(); }); },
     "No Sample Data"},
    {"NoSamples", [] { return Written([](LevelDescription& l) { l.samples.offsets.clear(); }); },
     "No Samples!!"},
};

class LevelFatal : public testing::TestWithParam<FatalLevel> {};

// EXPECT_EXIT runs the load in a child process, so the exit ends the child and the test program
// goes on. The child must leave with code 1 and its error output must match the pattern; a load
// that merely returns 0 fails the test.
TEST_P(LevelFatal, StopsTheGame) {
  testsupport::LevelFixture fixture;
  const std::vector<uint8_t> bytes = GetParam().bytes();
  EXPECT_EXIT(fixture.LoadBytes(bytes), testing::ExitedWithCode(1), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Levels, LevelFatal, testing::ValuesIn(kFatalLevels),
                         [](const testing::TestParamInfo<FatalLevel>& info) {
                           return std::string(info.param.name);
                         });

// Eight bytes are a whole header: a good version and a page count the file does not hold go
// the loader's own way, as any level cut short after its header does.
TEST(LevelTruncation, EightBytesAreAWholeHeader) {
  testsupport::LevelFixture fixture;
  const std::vector<uint8_t> bytes = FirstBytes(8);
  // Puts the little-endian page count together from bytes 4 to 7, the shifts binding tighter than
  // the ors: 01 00 00 00 gives 1.
  const int32_t pages = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24;
  // A count of zero would need no page data, and the eight bytes would then not fail at this
  // block.
  ASSERT_GT(pages, 0);
  EXPECT_EQ(fixture.LoadBytes(bytes), 0);
  EXPECT_EQ(std::string(MessageBuffer),
            "LoadTexturePages(): Bad page count " + std::to_string(pages));
}

// Goes to the loader directly, since the fixture's own calls always supply a file. The message
// must show the full path, with the data drive put before the relative name, and the system's text
// for a missing file.
TEST(LevelFatal, MissingFileNamesThePath) {
  testsupport::LevelFixture fixture;
  EXPECT_EXIT(S_LoadLevel("data\\missing.kvd", 3), testing::ExitedWithCode(1),
              "S_LoadLevel\\(\\): Could not open D:.data.missing\\.kvd: No such file or directory");
}

}  // namespace

namespace {

// A sector's box word on the box count and around it, at random sectors of a room: the
// level loads exactly when the word is "none" or names a box, and otherwise the message names
// the first such sector.
TEST(LevelSectorBoxes, LoadsOnlyWhenTheBoxIsThere) {
  testsupport::LevelFixture fixture;
  // A fixed seed gives the same sectors and values on every run, so a failure can be repeated.
  std::mt19937 random(9);
  const LevelDescription good = tools::MinimalLevel();
  const int boxes = static_cast<int>(good.boxes.size());
  // With the minimal level's two boxes these are -1, -2, 0, 1, 2, 3, 32767 and -32768. Only -1, 0
  // and 1 may load; -2 shows that not every negative number means "none".
  const int values[] = {-1, -2, 0, boxes - 1, boxes, boxes + 1, 0x7fff, -0x8000};
  const int sectors = static_cast<int>(good.rooms[0].sectors.size());
  for (int i = 0; i < 24; ++i) {
    // A fresh copy each round keeps a single altered sector in the level, so the sector in the
    // message has to be s.
    LevelDescription level = good;
    const int s = static_cast<int>(random() % sectors);
    const int value = values[random() % std::size(values)];
    level.rooms[0].sectors[s].box = static_cast<int16_t>(value);
    SCOPED_TRACE(testing::Message() << "sector " << s << " box " << value);
    const bool there = value == -1 || (value >= 0 && value < boxes);
    // Loaded ahead of the check, so the MessageBuffer printed with a failure belongs to this load.
    const int loaded = fixture.Load(level);
    EXPECT_EQ(loaded, there ? 1 : 0) << MessageBuffer;
    if (!there) {
      EXPECT_EQ(std::string(MessageBuffer),
                "LoadRoom(): Room 0 sector " + std::to_string(s) + " box " + std::to_string(value));
    }
  }
}

}  // namespace
