// The game-flow request loop: every group goes to its action with the level number it
// carries, levels that cannot be selected fall through to the title, and the quit, the
// title level and unknown groups end the program with their messages.
#include "frontend/game_flow.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "pc/drives.h"
#include "pc/machine.h"
#include "tests/support/temp_dir.h"

namespace {

struct Called {
  std::string action;
  int32_t n = -1;
};
Called called;

// Each fake action answers with a word of its own so the loop's result can be checked.
int32_t FakePlayLevel(int32_t n) {
  called = {"play", n};
  return 0x1000 + n;
}
int FakeCutscene(int n) {
  called = {"cutscene", n};
  return 0x2000 + n;
}
int32_t FakeDemo() {
  called = {"demo", -1};
  return 0x3000;
}
int32_t FakeTitle() {
  called = {"title", -1};
  return 0x4000;
}
int32_t FakeCompleteLevel(int32_t n) {
  called = {"complete", n};
  return 0x5000 + n;
}

class GameFlowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kept_ = GameFlowActionTable;
    GameFlowActionTable = {FakePlayLevel, FakeCutscene, FakeDemo, FakeTitle, FakeCompleteLevel};
    called = {};
    pc::InstallMachine();
    pc::SetCurrentDirectoryFolder(dir_.path());
  }
  void TearDown() override { GameFlowActionTable = kept_; }

  GameFlowActions kept_{};
  testsupport::TempDir dir_;
};

TEST_F(GameFlowTest, EachGroupRunsItsActionWithTheLevelNumber) {
  struct Case {
    GameFlowRequest request;
    const char* action;
    int32_t n;
    GameFlowRequest next;
  };
  const Case cases[] = {
      {0x000, "play", 0, 0x1000},       // the training level
      {0x001, "play", 1, 0x1001},       // a new game
      {0x00f, "play", 15, 0x100f},      // the last level
      {0x013, "play", 19, 0x1013},      // every level up to 21 is selectable
      {0x015, "play", 21, 0x1015},      // the save block's position
      {0x050, "cutscene", 16, 0x2010},  // cut-scenes 16 to 19
      {0x053, "cutscene", 19, 0x2013},  //
      {0x0c0, "demo", -1, 0x3000},      // the demo
      {0x0c5, "demo", -1, 0x3000},      // its level bits are ignored
      {0x100, "title", -1, 0x4000},     // the title
      {0x105, "title", -1, 0x4000},     //
      {0x1c0, "title", -1, 0x4000},     // the title's second group
      {0x1ff, "title", -1, 0x4000},     //
      {0x140, "complete", 0, 0x5000},   // level n completed
      {0x14f, "complete", 15, 0x500f},  //
      {0x153, "complete", 19, 0x5013},  //
      {0x016, "", -1, kFlowTitle},      // past the playable levels: the title
      {0x03f, "", -1, kFlowTitle},      //
  };
  for (const Case& c : cases) {
    called = {};
    EXPECT_EQ(HandleGameFlowRequest(c.request), c.next) << std::hex << c.request;
    EXPECT_EQ(called.action, c.action) << std::hex << c.request;
    EXPECT_EQ(called.n, c.n) << std::hex << c.request;
  }
}

TEST_F(GameFlowTest, UnknownGroupsEndWithTheirGroupAndLevel) {
  struct Case {
    GameFlowRequest request;
    const char* message;
  };
  const Case cases[] = {
      {0x080, "MAIN: Unknown request 80 0"},      {0x0bf, "MAIN: Unknown request 80 63"},
      {0x200, "MAIN: Unknown request 200 0"},     {0x3c5, "MAIN: Unknown request 3c0 5"},
      {0x10040, "MAIN: Unknown request 10040 0"}, {-1, "MAIN: Unknown request ffffffc0 63"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(HandleGameFlowRequest(c.request), ::testing::ExitedWithCode(1),
                std::string(c.message) + "\n\n$")
        << c.message;
  }
}

TEST_F(GameFlowTest, PlayingTheTitleLevelEndsTheProgram) {
  EXPECT_EXIT(HandleGameFlowRequest(0x014), ::testing::ExitedWithCode(1), "MAIN: play title\n\n$");
}

TEST_F(GameFlowTest, QuitWritesTheSettingsAndEndsWithExitCodeZero) {
  for (const GameFlowRequest quit : {0x180, 0x1bf}) {
    std::filesystem::remove(dir_.path() / "settings.dat");
    EXPECT_EXIT(HandleGameFlowRequest(quit), ::testing::ExitedWithCode(0), " \n\n\n$");
    ASSERT_TRUE(std::filesystem::exists(dir_.path() / "settings.dat")) << std::hex << quit;
    EXPECT_EQ(std::filesystem::file_size(dir_.path() / "settings.dat"), 46u);
  }
}

}  // namespace
