// The title screen and the demo: the recorded words, placing the player, which level's demo
// runs next, the start record a demo borrows, the generators restarted so that every
// replay is the same game, a key ending the demo, and the title's answers.
#include "frontend/title_demo.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/game_flow.h"
#include "frontend/inventory.h"
#include "frontend/save_games.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/frontend/ring_session.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_loader.h"
#include "world/player/player.h"

namespace {

constexpr uint8_t kKeyEnter = 0x1C;
constexpr uint8_t kKeyEsc = 0x01;
constexpr uint8_t kKeyLeft = 0x4B;  // with the extended prefix
constexpr uint8_t kKeyRight = 0x4D;

// A demo block: the player's placement, then one input word per frame, then the end.
std::vector<uint8_t> DemoBlock(const std::vector<int32_t>& placement, int frames, int32_t input) {
  std::vector<int32_t> words = placement;
  words.insert(words.end(), static_cast<size_t>(frames), input);
  words.push_back(kDemoEnd);
  std::vector<uint8_t> bytes;
  for (const int32_t w : words) {
    for (int i = 0; i < 4; ++i)
      bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
  }
  return bytes;
}

tools::LevelDescription DemoLevel(int frames) {
  tools::LevelDescription level = PlayableLevel();
  level.items = {ItemRecord{0, 0, 2048, 0, 2048, 0, 4096, 0}};
  level.demo = DemoBlock({1536, 0, 2560, 0, 0x4000, 0, 0}, frames, kInputForward);
  return level;
}

TEST(DemoInput, RecordedWordsUntilTheEndMarkerOrTheBufferEnds) {
  std::vector<uint8_t> buffer(kDemoBufferSize, 0);
  const auto put = [&](int index, int32_t w) {
    for (int i = 0; i < 4; ++i)
      buffer[4 * index + i] = static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i));
  };
  put(7, 0x11);
  put(8, kInputJump | kInputSelect);
  put(9, kDemoEnd);
  put(8999, 0x44);
  DemoBuffer = buffer.data();
  struct Case {
    int32_t position;
    int32_t word;
    int32_t next_position;
  };
  const Case cases[] = {
      {7, 0x11, 8},
      {8, kInputJump | kInputSelect, 9},
      {9, kDemoEnd, 9},  // the end marker holds
      {8999, 0x44, 9000},
      {9000, kDemoEnd, 9000},
      {123456, kDemoEnd, 123456},
      {-4, kDemoEnd, -4},
  };
  for (const Case& c : cases) {
    DemoReadPosition = c.position;
    ReadDemoInput();
    EXPECT_EQ(InputFlags, c.word) << c.position;
    EXPECT_EQ(DemoReadPosition, c.next_position) << c.position;
  }
  DemoBuffer = nullptr;
  DemoReadPosition = 0;
  ReadDemoInput();
  EXPECT_EQ(InputFlags, kDemoEnd);
}

class DemoTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    SaveGame = SaveGameBlock{};
    LastDemoLevel = 1;
  }
};

TEST_F(DemoTest, DemosAlternateBetweenTheLevelsWithRecordingsAndGiveBackTheirRecords) {
  PlaceLevel(2, DemoLevel(20));
  PlaceLevel(3, DemoLevel(10));
  const LevelStartRecord marker = {7, 8, 9, 10, 1, 2, 3, 4, 2, 0x40};
  SaveGame.start[2] = marker;
  SaveGame.start[3] = marker;
  for (const int32_t level : {2, 3, 2, 3}) {
    EXPECT_EQ(StartDemo(), kFlowTitle);
    EXPECT_EQ(LastDemoLevel, level);
    EXPECT_EQ(CurrentLevel, level);
    EXPECT_EQ(DemoReadPosition, 7 + (level == 2 ? 20 : 10)) << "the whole recording was read";
    EXPECT_EQ(InputFlags, kDemoEnd);
    EXPECT_EQ(std::memcmp(&SaveGame.start[level], &marker, sizeof marker), 0) << level;
    EXPECT_EQ(TextStartingWith("Demo Mode"), "");
  }
}

TEST_F(DemoTest, AMissingDemoLevelReturnsToTheTitleWithTheDemoRecord) {
  PlaceLevel(2, DemoLevel(20));
  LastDemoLevel = 2;
  SaveGame.start[3] = LevelStartRecord{7, 8, 9, 10, 1, 2, 3, 4, 2, 0x40};
  EXPECT_EQ(StartDemo(), kFlowTitle);
  EXPECT_EQ(LastDemoLevel, 3);
  const LevelStartRecord& r = SaveGame.start[3];
  EXPECT_EQ(r.pistol_ammo, 1000);
  EXPECT_EQ(r.gun_status, 0);
  EXPECT_EQ(r.gun_type, 1);
  EXPECT_EQ(r.flags, 0x40 | kStartAvailable | kStartPistols);
  EXPECT_EQ(r.magnum_ammo, 8);
}

TEST_F(DemoTest, AHeldKeyEndsTheDemoBeforeItsFirstRecordedWord) {
  PlaceLevel(2, DemoLevel(20));
  KeyboardState->keys[0x1E] = 1;
  KeyboardState->held_count = 1;
  EXPECT_EQ(StartDemo(), kFlowTitle);
  EXPECT_EQ(DemoReadPosition, 7);
  KeyboardState->keys[0x1E] = 0;
  KeyboardState->held_count = 0;
}

TEST_F(DemoTest, TheRecordingPlacesThePlayer) {
  tools::LevelDescription level = PlayableLevel();
  level.items = {ItemRecord{0, 0, 2048, 0, 2048, 0, 4096, 0}};
  PlaceLevel(2, level);
  ASSERT_EQ(StartLevel(2), 1);
  std::vector<uint8_t> buffer = DemoBlock({1536, -100, 2560, 0x1234, 0x18000, 0x7fff, 0}, 1, 5);
  buffer.resize(kDemoBufferSize);
  DemoBuffer = buffer.data();
  DemoReadPosition = 0;
  PlayerItem = &Items[0];
  SetupDemoPlayer();
  EXPECT_EQ(DemoReadPosition, 7);
  EXPECT_EQ(Items[0].pos.x, 1536);
  EXPECT_EQ(Items[0].pos.y, -100);
  EXPECT_EQ(Items[0].pos.z, 2560);
  EXPECT_EQ(Items[0].pos.x_rot, 0x1234);
  EXPECT_EQ(Items[0].pos.y_rot, 0x8000);  // the low 16 bits
  EXPECT_EQ(Items[0].pos.z_rot, 0x7fff);
  EXPECT_EQ(Items[0].room_number, 0);
  EXPECT_EQ(Items[0].floor, 0);  // the floor under the placed player
  // A room the level does not have leaves the player in its own.
  buffer = DemoBlock({2048, 0, 2048, 0, 0, 0, 5}, 1, 5);
  buffer.resize(kDemoBufferSize);
  DemoBuffer = buffer.data();
  DemoReadPosition = 0;
  SetupDemoPlayer();
  EXPECT_EQ(Items[0].room_number, 0);
  EXPECT_EQ(Items[0].pos.x, 2048);
  PlayerItem = nullptr;
}

// One replay in a fresh process: a line per presented frame with the frame's hash and the
// items' state, then the two generators' next numbers.
std::string ReplayInChild(const testsupport::TempDir& out, const char* name, int32_t seed) {
  const std::string path = (out.path() / name).string();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    std::ofstream dump(path);
    pc::SetFramePresenter([&dump] {
      uint32_t hash = 2166136261u;
      for (uint32_t i = 0; i < kBackBufferBytes; ++i)
        hash = (hash ^ ScreenRecord.back_buffer[i]) * 16777619u;
      dump << std::hex << hash << std::dec;
      for (int i = 0; i < LevelItemCount; ++i) {
        const Item& item = Items[i];
        dump << " | " << item.pos.x << ',' << item.pos.y << ',' << item.pos.z << ','
             << item.pos.y_rot << ' ' << item.anim_number << ':' << item.frame_number << ' '
             << item.current_anim_state << ' ' << item.hit_points;
      }
      dump << '\n';
    });
    SeedControlRandom(seed);
    SeedDrawRandom(seed * 3);
    StartDemo();
    dump << "randoms " << NextControlRandom() << ' ' << NextDrawRandom() << '\n';
    dump.close();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

TEST_F(DemoTest, TwoReplaysFromAFreshStartAreTheSameGame) {
  PlaceLevel(2, DemoLevel(40));
  const testsupport::TempDir out;
  const std::string first = ReplayInChild(out, "first.txt", 12345);
  const std::string second = ReplayInChild(out, "second.txt", -777);
  ASSERT_GT(std::count(first.begin(), first.end(), '\n'), 10) << first;
  EXPECT_EQ(first, second);
}

class TitleTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    PlacePicture("data\\titleh", 3);
    TitleLevelLoaded = 0;
    IdleFlag = 0;
    SavedGameCount = 0;
  }
  void TearDown() override {
    pc::SetFramePresenter({});
    for (uint8_t key : {kKeyEnter, kKeyEsc}) KeyboardState->keys[key] = 0;
    FrontEndTest::TearDown();
  }
};

TEST_F(TitleTest, AnUntouchedTitleRunsTheDemoAndKeepsTheTitleLevel) {
  PlaceLevel(kTitleLevel, PlayableLevel());
  EXPECT_EQ(TitleScreen(), kFlowDemo);
  EXPECT_EQ(IdleFlag, 0);
  EXPECT_EQ(TitleLevelLoaded, 1);
  EXPECT_EQ(CurrentLevel, kTitleLevel);
  // Loaded already: the second title does not load it again, so a vanished file is no matter.
  std::filesystem::remove(drive_.path() / "data" / "title.kvd");
  EXPECT_EQ(TitleScreen(), kFlowDemo);
}

TEST_F(TitleTest, TheTitlesChoices) {
  PlaceLevel(kTitleLevel, PlayableLevel());
  SaveGame.start[5].flags = kStartAvailable;
  // With no saved game the passport opens on "New Game".
  TapKeysOnTexts({{"Game", kKeyEnter}, {"New Game", kKeyEnter}});
  EXPECT_EQ(TitleScreen(), kFirstGameLevel);  // a new game
  EXPECT_EQ(SaveGame.start[5].flags & kStartAvailable, 0);
  EXPECT_EQ(SaveGame.start[1].flags & kStartAvailable, kStartAvailable);
  TapKeysOnTexts({{"Game", kKeyEnter}, {"New Game", kKeyRight, true}, {"Exit Game", kKeyEnter}});
  EXPECT_EQ(TitleScreen(), kFlowQuit);
  // Left past the controls and the sound to the training level, which is chosen by a
  // second press once it has come forward.
  TapKeysOnTexts({{"Game", kKeyLeft, true},
                  {"Controls", kKeyLeft, true},
                  {"Sound", kKeyLeft, true},
                  {"Training Hall", kKeyEnter},
                  {"Training Hall", kKeyEnter}});
  EXPECT_EQ(TitleScreen(), kTrainingLevel);
}

// Without its level the title has no ring to offer: the program stops as a failure and says
// why, never as the quit a player chose.
TEST_F(TitleTest, ATitleLevelThatDoesNotLoadIsAFatalStop) {
  const std::filesystem::path file = drive_.path() / "data" / "title.kvd";
  EXPECT_EXIT(TitleScreen(), ::testing::ExitedWithCode(1),
              "Krel Zandor .*StartLevel\\(\\): Cannot find file '.*title.kvd'");
  PlaceLevel(kTitleLevel, PlayableLevel());
  std::filesystem::resize_file(file, 100);
  EXPECT_EXIT(TitleScreen(), ::testing::ExitedWithCode(1),
              "Krel Zandor .*Level 20 \\(D:.data.title.kvd\\): [A-Za-z_]+\\(\\): ");
}

}  // namespace
