// The loader's limits, fix-ups and the data drive.
#include "world/level_loader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "pc/drives.h"
#include "pc/machine.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/level_writer.h"
#include "world/items.h"
#include "world/level_data.h"

namespace {

using tools::LevelDescription;

TEST(LevelLimits, TablesFilledToTheirLastRowLoad) {
  testsupport::LevelFixture fixture;
  LevelDescription level = tools::MinimalLevel();
  level.rooms.resize(kMaxRooms, level.rooms[0]);
  level.object_textures.resize(kMaxObjectTextures, level.object_textures[0]);
  level.items.resize(kNumberItems, level.items[0]);
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  EXPECT_EQ(RoomCount, kMaxRooms);
  EXPECT_EQ(ObjectTextureCount, kMaxObjectTextures);
  EXPECT_EQ(LevelItemCount, kNumberItems);
  EXPECT_EQ(NextSpareItem, kNoItem);
  EXPECT_EQ(AllocItem(), kNoItem);
}

TEST(LevelFixups, MeshOffsetsRoundTowardZeroToWholeWords) {
  testsupport::LevelFixture fixture;
  LevelDescription level = tools::MinimalLevel();
  // The mesh moves three words in; an odd offset of 7 bytes still finds it at 6.
  level.mesh_words.insert(level.mesh_words.begin(), {0, 0, 0});
  level.mesh_pointers[0] = 7;
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  EXPECT_EQ(MeshPointers[0], 3);
}

TEST(LevelFixups, RoomsStartWithEmptyListsAndNoBounds) {
  testsupport::LevelFixture fixture;
  LevelDescription level = tools::MinimalLevel();
  level.items.clear();
  // A window 240 x 160 placed at (40, 20) on the screen: the empty rectangle is in window
  // coordinates, from its last column and row.
  const ScreenInfo screen = ScreenRecord;
  const auto view = Viewport;
  ScreenRecord.window_left = 40;
  ScreenRecord.window_top = 20;
  ScreenRecord.window_width = 240;
  ScreenRecord.window_height = 160;
  SetupViewport(40, 20, 240, 160, 10, 20480, 80, 320, nullptr);
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  EXPECT_EQ(Rooms[0].item_number, kNoItem);
  EXPECT_EQ(Rooms[0].fx_number, kNoItem);
  EXPECT_EQ(Rooms[0].bound_left, 239);
  EXPECT_EQ(Rooms[0].bound_right, 0);
  EXPECT_EQ(Rooms[0].bound_top, 159);
  EXPECT_EQ(Rooms[0].bound_bottom, 0);
  EXPECT_EQ(Rooms[0].bound_active, 0);
  ScreenRecord = screen;
  Viewport = view;
  EXPECT_EQ(Rooms[0].doors, nullptr);
  EXPECT_EQ(Rooms[0].static_mesh, nullptr);
}

TEST(LevelFixups, ALevelWithoutOptionalBlocksLeavesNothingOfTheLevelBefore) {
  testsupport::LevelFixture fixture;
  LevelDescription full = tools::MinimalLevel();
  full.cameras = {{1, 2, 3, 0, 0}};
  full.sound_sources = {{1, 2, 3, 0, 0}};
  full.cinematic_frames = {{1, 2, 3, 4, 5, 6, 7, 8}};
  ASSERT_EQ(fixture.Load(full), 1) << MessageBuffer;
  ASSERT_NE(LevelCameras, nullptr);

  LevelDescription bare = tools::MinimalLevel();
  bare.items.clear();
  ASSERT_EQ(fixture.Load(bare), 1) << MessageBuffer;
  EXPECT_EQ(LevelCameras, nullptr);
  EXPECT_EQ(LevelCameraCount, 0);
  EXPECT_EQ(SoundSources, nullptr);
  EXPECT_EQ(SoundSourceCount, 0);
  EXPECT_EQ(CinematicFrames, nullptr);
  EXPECT_EQ(CinematicFrameCount, 0);
  EXPECT_EQ(Items, nullptr);
  EXPECT_EQ(LevelItemCount, 0);
  EXPECT_EQ(NextActiveItem, kNoItem);
  ASSERT_NE(DemoBuffer, nullptr);
  EXPECT_EQ(DemoLength, 0);
}

// Every count and table of the level, by name: what a failed load must not leave behind.
std::vector<std::pair<const char*, int64_t>> LevelCounts() {
  const auto set = [](const void* p) { return static_cast<int64_t>(p != nullptr); };
  return {
      {"rooms", RoomCount},
      {"room table", set(Rooms)},
      {"floor data", FloorDataCount},
      {"meshes", MeshWordCount},
      {"mesh pointers", MeshPointerCount},
      {"animations", AnimCount},
      {"bones", BoneWordCount},
      {"frames", FrameWordCount},
      {"object textures", ObjectTextureCount},
      {"sprite textures", SpriteTextureCount},
      {"texture pages", TexturePageCount},
      {"level cameras", LevelCameraCount},
      {"sound sources", SoundSourceCount},
      {"boxes", BoxCount},
      {"box table", set(Boxes)},
      {"overlaps", OverlapCount},
      {"ground zone", set(GroundZone[0])},
      {"cinematic frames", CinematicFrameCount},
      {"sample infos", SampleInfoCount},
      {"items", LevelItemCount},
      {"item table", set(Items)},
  };
}

TEST(LevelFixups, ALoadThatFailsEarlyLeavesNothingOfTheLevelBefore) {
  testsupport::LevelFixture fixture;
  LevelDescription full = tools::MinimalLevel();
  full.cameras = {{1, 2, 3, 0, 0}};
  full.sound_sources = {{1, 2, 3, 0, 0}};
  full.cinematic_frames = {{1, 2, 3, 4, 5, 6, 7, 8}};
  full.bones = {0, 0, 0, 0};  // one link no object uses
  const tools::WrittenLevel written = tools::WriteLevel(full);
  ASSERT_EQ(fixture.LoadBytes(written.bytes), 1) << MessageBuffer;
  for (const auto& [name, value] : LevelCounts()) ASSERT_NE(value, 0) << name;

  // Only the version and the page count: the load fails in its first block, long before the
  // boxes.
  const std::vector<uint8_t> cut(written.bytes.begin(), written.bytes.begin() + 8);
  ASSERT_EQ(fixture.LoadBytes(cut), 0);
  for (const auto& [name, value] : LevelCounts()) EXPECT_EQ(value, 0) << name;
}

TEST(LevelFixups, SampleOffsetTableIsHandedBackToTheArena) {
  testsupport::LevelFixture fixture;
  LevelDescription level = tools::MinimalLevel();
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  const int32_t with_sound = GameArena.used;
  SoundEnabled = 0;
  ASSERT_EQ(fixture.Load(level), 1) << MessageBuffer;
  const int32_t without_sound = GameArena.used;
  // What stays is the info table and the sample data, not the offsets.
  EXPECT_EQ(with_sound - without_sound,
            static_cast<int32_t>(level.samples.infos.size() * sizeof(SampleInfo) +
                                 ((level.samples.data.size() + 3) & ~size_t{3})));
}

TEST(DataPath, IsTheDataDriveAndTheRelativePath) {
  DataDriveLetter = 'D';
  EXPECT_STREQ(MakeDataPath(LevelFileNames[kTitleLevel]), "D:\\data\\title.kvd");
  EXPECT_STREQ(MakeDataPath("data\\cut1.kvd"), "D:\\data\\cut1.kvd");
}

TEST(DataPath, FileExtensionReplacesFromTheFirstDot) {
  const std::pair<const char*, const char*> kCases[] = {
      {"level1.kvd", "level1.pcx"},
      {"title", "title.pcx"},
      {"a.b.c", "a.pcx"},
  };
  for (const auto& [name, expected] : kCases) {
    char buffer[32];
    std::strcpy(buffer, name);
    SetFileExtension(buffer, "pcx");
    EXPECT_STREQ(buffer, expected) << name;
  }
}

TEST(DataDrive, IsTheFirstDriveHoldingTheTitleLevel) {
  testsupport::TempDir empty, first, second;
  first.Write("DATA/TITLE.KVD", "x");
  second.Write("data/title.kvd", "x");
  pc::MapDrive('C', empty.path());
  pc::MapDrive('F', first.path());
  pc::MapDrive('H', second.path());
  FindDataDrive();
  EXPECT_EQ(DataDriveLetter, 'F');
}

TEST(DataDrive, NoDriveWithTheDataStopsTheProgram) {
  testsupport::TempDir empty;
  pc::MapDrive('C', empty.path());
  pc::SetEndHook([](int exitCode) {
    std::fprintf(stderr, "host finished %d", exitCode);
    return exitCode;
  });
  EXPECT_EXIT(FindDataDrive(), testing::ExitedWithCode(1), "^host finished 1$");
}

}  // namespace

namespace {

// The buffer the file's tail is read through is kept between loads: a small level after a
// large one reads only its own bytes, and the large one loads again whole.
TEST(LevelReads, LevelsOfDifferentSizesLoadOneAfterAnother) {
  testsupport::LevelFixture fixture;
  LevelDescription large = tools::MinimalLevel();
  large.rooms.resize(40, large.rooms[0]);
  const LevelDescription small = tools::MinimalLevel();
  ASSERT_EQ(fixture.Load(large), 1) << MessageBuffer;
  EXPECT_EQ(RoomCount, 40);
  ASSERT_EQ(fixture.Load(small), 1) << MessageBuffer;
  EXPECT_EQ(RoomCount, 1);
  ASSERT_EQ(fixture.Load(large), 1) << MessageBuffer;
  EXPECT_EQ(RoomCount, 40);
}

}  // namespace

namespace {

// The colour ramps turned from the depth-cue rows sixteen at a time, held to the plain turn
// over random tables, each written between guard bytes that must stay as they were.
TEST(DepthCueRamps, TurnedInSquaresAsOneByOne) {
  constexpr size_t kBytes = size_t{kDepthCueRows} * kPaletteColours, kGuard = 64;
  std::mt19937 random(5);
  for (int i = 0; i < 50; ++i) {
    std::vector<uint8_t> rows(kBytes);
    for (uint8_t& b : rows) b = static_cast<uint8_t>(random());
    std::vector<uint8_t> plain(kBytes + 2 * kGuard, 0xC3), quick(kBytes + 2 * kGuard, 0xC3);
    RampsFromRowsPlain(rows.data(), plain.data() + kGuard);
    RampsFromRows(rows.data(), quick.data() + kGuard);
    ASSERT_EQ(quick, plain) << "table " << i;
    // The plain turn put every byte where its shade and colour say.
    const int s = static_cast<int>(random() % kDepthCueRows);
    const int c = static_cast<int>(random() % kPaletteColours);
    EXPECT_EQ(plain[kGuard + c * kDepthCueRows + s], rows[s * kPaletteColours + c]);
  }
}

}  // namespace
