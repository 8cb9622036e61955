// The level sequence: which levels may be played, the music and secrets of each, what
// follows a finished level with its statistics, the end sequence, and level starts that
// must fail without stopping the game.
#include "frontend/level_sequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "display/display_layer.h"
#include "frontend/game_flow.h"
#include "frontend/inventory.h"
#include "frontend/save_games.h"
#include "pc/faults.h"
#include "platform/game_system.h"
#include "render/overlay.h"
#include "render/text_strings.h"
#include "tests/frontend/front_end_fixture.h"
#include "world/camera.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/level_loader.h"
#include "world/triggers.h"

namespace {

TEST(LevelTables, EveryLevelUpToTwentyOneIsSelectableByItsLow16Bits) {
  struct Case {
    int32_t n;
    int selectable;
  };
  const Case cases[] = {
      {-1, 0}, {0, 1},  {1, 1},      {15, 1},      {19, 1},           {20, 1},           {21, 1},
      {22, 0}, {63, 0}, {0x7fff, 0}, {0x10015, 1}, {-0x10000 + 3, 1}, {-0x10000 + 22, 0}};
  for (const Case& c : cases) EXPECT_EQ(IsLevelSelectable(c.n), c.selectable) << c.n;
}

TEST(LevelTables, MusicAndSecretsOfEachLevel) {
  const int16_t music[kLevelNumbers] = {0,  57, 57, 57, 57, 59, 59, 59, 58, 58, 59,
                                        59, 59, 58, 60, 60, 0,  0,  0,  0,  2,  0};
  const uint8_t secrets[kGameLevels] = {0, 3, 3, 5, 3, 4, 3, 3, 3, 2, 3, 3, 1, 3, 3, 3};
  for (int n = 0; n < kLevelNumbers; ++n) EXPECT_EQ(LevelMusicTable[n], music[n]) << n;
  for (int n = 0; n < kGameLevels; ++n) EXPECT_EQ(LevelSecretCounts[n], secrets[n]) << n;
  const char* const tail[] = {"Cut Scene 1", "Cut Scene 2", "Cut Scene 3",
                              "Cut Scene 4", "Title",       "Current Position"};
  for (int n = 16; n < kLevelNumbers; ++n) EXPECT_STREQ(LevelTitleTable[n], tail[n - 16]);
}

TEST(LevelTables, TimeTakenPadsMinutesOnlyWithHours) {
  struct Case {
    uint32_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {0, "TIME TAKEN 0:00"},
      {2 * 60 + 5, "TIME TAKEN 2:05"},
      {59 * 60 + 59, "TIME TAKEN 59:59"},
      {3600, "TIME TAKEN 1:00:00"},
      {3 * 3600 + 2 * 60 + 5, "TIME TAKEN 3:02:05"},
      {12 * 3600 + 34 * 60 + 56, "TIME TAKEN 12:34:56"},
  };
  char text[64];
  for (const Case& c : cases) {
    FormatTimeTaken(text, sizeof text, c.seconds * 30 + 29);  // a part second is dropped
    EXPECT_STREQ(text, c.text);
  }
}

class LevelSequenceTest : public FrontEndTest {
 protected:
  void SetUp() override {
    FrontEndTest::SetUp();
    SaveGame = SaveGameBlock{};
    IdleFlag = 1;  // the statistics screen shows one frame
    for (const char* picture : {"data\\end", "data\\cred1", "data\\cred2", "data\\cred3"}) {
      PlacePicture(picture, 9);
    }
  }
  void TearDown() override {
    IdleFlag = 0;
    FrontEndTest::TearDown();
  }
};

TEST_F(LevelSequenceTest, AFinishedLevelLeadsOnWithTheRightStatistics) {
  struct Case {
    int32_t n;
    int32_t next;
    int32_t statistics;  // the level whose statistics show, -1 none
  };
  const Case cases[] = {
      {0, 0x1c0, -1}, {1, 2, 1},    {3, 4, 3},    {4, 0x050, -1},  {5, 6, 5},       {8, 9, 8},
      {9, 0x051, -1}, {10, 11, 10}, {12, 13, 12}, {13, 0x052, 13}, {14, 0x053, -1}, {16, 5, 4},
      {17, 10, 9},    {18, 14, -1}, {19, 15, 14}, {20, 0x100, -1}, {40, 0x100, -1}, {63, 0x100, -1},
  };
  for (const Case& c : cases) {
    SaveGame.level_number = -7;
    ClearTextStrings();
    EXPECT_EQ(CompleteLevel(c.n), c.next) << c.n;
    if (c.statistics < 0) {
      EXPECT_EQ(SaveGame.level_number, -7) << c.n;
      EXPECT_EQ(TextStartingWith("TIME TAKEN"), "") << c.n;
    } else {
      EXPECT_EQ(SaveGame.level_number, c.statistics + 1) << c.n;
      EXPECT_EQ(TextStartingWith(LevelTitleTable[c.statistics]), LevelTitleTable[c.statistics])
          << c.n;
      EXPECT_TRUE(SaveGame.start[c.statistics + 1].flags & kStartAvailable) << c.n;
    }
  }
}

TEST_F(LevelSequenceTest, TheLastLevelCompletesTheGameAndPlaysTheEndSequence) {
  SaveGame.start[kSavedPositionLevel].flags = kStartAvailable | kStartPistols;
  EXPECT_EQ(CompleteLevel(15), kFlowTitle);
  EXPECT_EQ(SaveGame.game_completed, 1);
  EXPECT_EQ(SaveGame.level_number, 1);
  EXPECT_EQ(SaveGame.start[kSavedPositionLevel].flags, kStartPistols);
  EXPECT_EQ(TextStartingWith("SECRETS"), "SECRETS 0 of 3");
}

TEST_F(LevelSequenceTest, StatisticsShowTheLevelsCountsAndUseUpTheSecretBits) {
  SaveGame.time_taken = (3 * 3600 + 2 * 60 + 5) * 30;
  SaveGame.secrets_found = 0x8013;
  SaveGame.pickups = 7;
  SaveGame.kills = 12;
  SaveGame.start[kSavedPositionLevel].flags = kStartAvailable;
  ShowLevelStatistics(3);
  struct Line {
    std::string text;
    int16_t y;
  };
  const Line lines[] = {{LevelTitleTable[3], -50},
                        {"TIME TAKEN 3:02:05", 70},
                        {"SECRETS 4 of 5", 40},
                        {"PICKUPS 7", 10},
                        {"KILLS 12", -20}};
  for (const Line& line : lines) {
    const TextString* found = nullptr;
    for (const TextString& slot : TextStringTable.slots) {
      if ((slot.flags & kTextInUse) && slot.text && line.text == slot.text) found = &slot;
    }
    ASSERT_NE(found, nullptr) << line.text;
    EXPECT_EQ(found->y, line.y) << line.text;
    EXPECT_EQ(found->x, 0) << line.text;
    EXPECT_EQ(found->flags & (kTextCentreX | kTextCentreY), kTextCentreX | kTextCentreY);
  }
  EXPECT_EQ(SaveGame.secrets_found, 0);
  EXPECT_EQ(SaveGame.level_number, 4);
  EXPECT_EQ(SaveGame.start[4].flags & kStartAvailable, kStartAvailable);
  EXPECT_EQ(SaveGame.start[kSavedPositionLevel].flags & kStartAvailable, 0);
}

TEST_F(LevelSequenceTest, LevelNumbersFromOutsideAreCheckedBeforeTheyNameAFile) {
  PlaceLevel(3, PlayableLevel());
  // The training level is there: a number let through would load it in the level's place.
  PlaceLevel(kTrainingLevel, PlayableLevel());
  struct Case {
    int32_t n;
    int16_t saved_level;
    int32_t current;  // the current level afterwards
    const char* said;
  };
  // Saved positions outside the levels, the title and itself; requests outside the table;
  // then a level whose file is missing, asked for and restored.
  const std::string missing =
      "StartLevel(): Cannot find file '" + std::string(MakeDataPath(LevelFileNames[5])) + "'\n";
  const Case cases[] = {
      {21, 22, 0, "StartLevel(): Level 22 is not a level\n"},
      {21, -1, 0, "StartLevel(): Level -1 is not a level\n"},
      {21, 20, 0, "StartLevel(): Level 20 is not a level\n"},
      {21, 21, 0, "StartLevel(): Level 21 is not a level\n"},
      {21, 0x7fff, 0, "StartLevel(): Level 32767 is not a level\n"},
      {40, 3, 0, "StartLevel(): Level 40 is not a level\n"},
      {-3, 3, 0, "StartLevel(): Level -3 is not a level\n"},
      {22, 3, 0, "StartLevel(): Level 22 is not a level\n"},
      {5, 3, 5, missing.c_str()},
      {21, 5, 5, missing.c_str()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.n << " " << c.saved_level);
    SaveGame.level_number = c.saved_level;
    CurrentLevel = 9;
    EXPECT_EQ(StartLevel(c.n), 0);
    EXPECT_EQ(CurrentLevel, c.current);
    ForgetReportedFailures();  // each case a run of its own
    ::testing::internal::CaptureStderr();
    ReportLevelFailure();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
  }
  // A position the game saved on level 3 is restored.
  ASSERT_EQ(StartLevel(3), 1);
  CreateSaveGame();
  SaveGame.level_number = 3;
  CurrentLevel = 9;
  EXPECT_EQ(StartLevel(21), 1);
  EXPECT_EQ(CurrentLevel, 3);
}

// Each level file's failure is kept under its own name: one said, then another's, then the
// first again is not said twice.
TEST_F(LevelSequenceTest, EachLevelFilesFailureIsSaidOnce) {
  ::testing::internal::CaptureStderr();
  for (const int32_t n : {6, 7, 6, 7, 6}) EXPECT_EQ(PlayLevel(n), kFlowTitle) << n;
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "StartLevel(): Cannot find file '" + std::string(MakeDataPath(LevelFileNames[6])) +
                "'\nStartLevel(): Cannot find file '" +
                std::string(MakeDataPath(LevelFileNames[7])) + "'\n");
}

TEST_F(LevelSequenceTest, ALevelThatDoesNotLoadReturnsToTheTitle) {
  SaveGame.time_taken = 500;
  SaveGame.kills = 4;
  // Each failure is said once on the error output, with the file and the loader's reason.
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(PlayLevel(21), kFlowTitle);  // the saved position is level 0, which is missing
  EXPECT_EQ(CurrentLevel, kTrainingLevel);
  EXPECT_EQ(SaveGame.time_taken, 500);  // a restored game keeps its statistics
  EXPECT_EQ(PlayLevel(6), kFlowTitle);
  EXPECT_EQ(CurrentLevel, kTrainingLevel);
  EXPECT_EQ(SaveGame.time_taken, 0);
  EXPECT_EQ(SaveGame.kills, 0);
  PlaceLevel(7, PlayableLevel());
  std::filesystem::resize_file(drive_.path() / "data" / "level6.kvd", 100);
  EXPECT_EQ(PlayLevel(7), kFlowTitle);
  EXPECT_THAT(
      ::testing::internal::GetCapturedStderr(),
      ::testing::MatchesRegex("StartLevel\\(\\): Cannot find file 'D:.data.gym.kvd'\n"
                              "StartLevel\\(\\): Cannot find file 'D:.data.level5.kvd'\n"
                              "Level 7 \\(D:.data.level6.kvd\\): [A-Za-z_]+\\(\\): [^\n]+\n"));
}

// What stands in a level file's place is named for what it is, and the game goes back to the
// title.
TEST_F(LevelSequenceTest, WhatStandsInALevelsPlaceIsNamed) {
  std::filesystem::create_directories(drive_.path() / "data" / "level5.kvd");
  testsupport::TempDir outside;
  std::filesystem::create_symlink(outside.Write("level6.kvd", "x"),
                                  drive_.path() / "data" / "level6.kvd");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(PlayLevel(6), kFlowTitle);
  EXPECT_EQ(PlayLevel(7), kFlowTitle);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "StartLevel(): Cannot open file 'D:\\data\\level5.kvd': Is a directory\n"
            "StartLevel(): Cannot open file 'D:\\data\\level6.kvd': Leads out of its folder "
            "through a symbolic link, which the game does not follow\n");
}

// A level file that is there but does not open is the loader's stop, not a way back.
TEST_F(LevelSequenceTest, ALevelThatIsThereButDoesNotOpenStopsTheProgram) {
  PlaceLevel(2, PlayableLevel());
  pc::SetFault("dos-open");
  EXPECT_EXIT(PlayLevel(2), ::testing::ExitedWithCode(1),
              "S_LoadLevel\\(\\): Could not open D:.data.level2.kvd: Input/output error");
}

TEST_F(LevelSequenceTest, ALevelStartClearsWhatTheLastLevelLeft) {
  PlaceLevel(2, PlayableLevel());
  FlipStatus = 1;
  FlipGroupFlags[3] = 0x3e00;
  TrackTriggerFlags[40] = 0x100;
  LevelComplete = 1;
  RunningFlipEffect = 5;
  EvasiveGunmanItem = 4;
  FlyingBossTurnOffset = 1200;
  HealthBarTimer = 0;
  Camera.underwater = 1;
  ObjectTypeTable[150].flags |= kObjectLoaded;
  TextString dummy;
  AmmoTextString = &dummy;
  ASSERT_EQ(StartLevel(2), 1);
  EXPECT_EQ(CurrentLevel, 2);
  EXPECT_EQ(FlipStatus, 0);
  EXPECT_EQ(FlipGroupFlags[3], 0);
  EXPECT_EQ(TrackTriggerFlags[40], 0);
  EXPECT_EQ(LevelComplete, 0);
  EXPECT_EQ(RunningFlipEffect, -1);
  EXPECT_EQ(EvasiveGunmanItem, -1);
  EXPECT_EQ(FlyingBossTurnOffset, 0);
  EXPECT_EQ(HealthBarTimer, 100);
  EXPECT_EQ(Camera.underwater, 0);
  EXPECT_EQ(ObjectTypeTable[150].flags & kObjectLoaded, 0);
  EXPECT_EQ(AmmoTextString, nullptr);
  EXPECT_NE(Effects, nullptr);
}

// Standing on the last music's trigger after it has played ends the level after 120 frames;
// a count begun before the level starts again or a game is loaded starts over.
TEST_F(LevelSequenceTest, TheLastMusicsCountStartsOverWithTheLevel) {
  PlaceLevel(2, PlayableLevel());
  const uint16_t setup = TriggerSetupWord(0, false, 0x1f);
  for (const int32_t start : {2, kSavedPositionLevel}) {
    SCOPED_TRACE(start);
    ASSERT_EQ(StartLevel(2), 1);
    CreateSaveGame();
    SaveGame.level_number = 2;
    TrackTriggerFlags[50] = kItemOneShot;  // the last music has played
    for (int frame = 0; frame < 100; ++frame) TrackTrigger(50, setup, kTriggerPlain);
    ASSERT_EQ(LevelComplete, 0);
    ASSERT_EQ(StartLevel(start), 1);
    TrackTriggerFlags[50] = kItemOneShot;
    int frames = 0;
    while (!LevelComplete && frames < 200) {
      TrackTrigger(50, setup, kTriggerPlain);
      ++frames;
    }
    EXPECT_EQ(frames, 120);
  }
}

TEST_F(LevelSequenceTest, ALevelStartLooksUpTheLightningColoursInItsPalette) {
  struct Case {
    int blue_at, white_at;
  };
  for (const Case c : {Case{17, 200}, Case{250, 3}}) {
    tools::LevelDescription level = PlayableLevel();
    for (auto& entry : level.palette) entry = {20, 20, 20};
    level.palette[c.blue_at] = {0, 0, 63};
    level.palette[c.white_at] = {63, 63, 63};
    level.palette[c.white_at + 1] = {63, 63, 63};  // of equal ones the first counts
    PlaceLevel(2, level);
    LightningBlue = LightningWhite = -1;
    ASSERT_EQ(StartLevel(2), 1);
    EXPECT_EQ(LightningBlue, c.blue_at);
    EXPECT_EQ(LightningWhite, c.white_at);
  }
}

TEST_F(LevelSequenceTest, TheIdleFlagEndsALevelForTheTitle) {
  PlaceLevel(2, PlayableLevel());
  SaveGame.kills = 3;
  EXPECT_EQ(PlayLevel(2), kFlowTitle);
  EXPECT_EQ(CurrentLevel, 2);
  EXPECT_EQ(SaveGame.kills, 0);
  EXPECT_EQ(InventoryRequest, kRequestIdle);
}

}  // namespace
