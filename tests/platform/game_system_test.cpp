#include "platform/game_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "pc/drives.h"
#include "pc/local_clock.h"
#include "platform/dos_layer.h"
#include "platform/input.h"
#include "tests/platform/machine_fixture.h"
#include "tests/support/temp_dir.h"
#include "world/level_loader.h"

namespace {

const std::string kBanner =
    "\n\nKrel Zandor (build Sep 04 1997 03:47:06)\nMatrox Version 1.03\n \n";

TEST(FatalExit, PrintsTheBannerAndTheMessage) {
  struct Case {
    const char* message;
    int exit_code;
  };
  const Case cases[] = {
      {"", 0},  // the normal quit
      {"LoadRoom(): Too many rooms", 1},
      {"MAIN: Unknown request 3 4", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(FatalExit(c.message), testing::ExitedWithCode(c.exit_code),
                testing::Matcher<const std::string&>(kBanner + c.message + "\n\n"))
        << c.message;
  }
}

// A failure of a file is said once until something else is said of that file or it works
// again; other files keep their own.
TEST(ReportFileFailure, SaysAFilesFailureOnceUntilItChanges) {
  struct Step {
    const char* file;
    const char* message;  // null: the file worked
    bool said;
  };
  const Step steps[] = {
      {"level2.kvd", "missing", true},  {"level2.kvd", "missing", false},
      {"level3.kvd", "missing", true},  {"level2.kvd", "missing", false},
      {"level2.kvd", "a folder", true}, {"level2.kvd", "missing", true},
      {"level2.kvd", nullptr, false},   {"level2.kvd", "missing", true},
      {"level3.kvd", "missing", false},
  };
  ForgetReportedFailures();
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(i);
    testing::internal::CaptureStderr();
    if (s.message) {
      ReportFileFailure(s.file, "%s: %s", s.file, s.message);
    } else {
      ForgetFileFailure(s.file);
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              s.said ? std::string(s.file) + ": " + s.message + "\n" : "");
  }
  ForgetReportedFailures();
  testing::internal::CaptureStderr();
  ReportFileFailure("level3.kvd", "%s: %s", "level3.kvd", "missing");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "level3.kvd: missing\n");
}

TEST(FatalExit, EndsOnceSelectIsReleasedWithAnArenaHeld) {
  // Set up inside the child, so the held key and the arena stay out of later tests.
  EXPECT_EXIT(
      {
        InputFlags = kInputSelect | 0x1;
        GameArena.start = static_cast<uint8_t*>(std::malloc(64));
        GameArena.size = 64;
        game_arena_reset();
        FatalExit("stop");
      },
      testing::ExitedWithCode(1), "stop");
}

class InitGameSystemTest : public testing::TestWithParam<int> {
 protected:
  void TearDown() override {
    S_ShutdownDosLayer();
    std::free(ScreenRecord.back_buffer);
    ScreenRecord.back_buffer = nullptr;
  }
};

TEST_P(InitGameSystemTest, StartsEverythingInOrder) {
  ResetPlatformLayerState();
  const testsupport::TempDir drive;
  drive.Write("DATA/TITLE.KVD", "x");
  pc::MapDrive('E', drive.path());
  pc::DateTime clock;
  clock.hour = 10;
  clock.minute = 20;
  clock.second = 30;
  pc::SetLocalTime(clock);
  SoundEnabled = GetParam();

  InitGameSystem();

  EXPECT_EQ(DataDriveLetter, 'E');
  EXPECT_EQ(ScreenRecord.width, 640);
  EXPECT_EQ(ScreenRecord.height, 480);
  EXPECT_EQ(ScreenRecord.window_left, 0);
  EXPECT_EQ(ScreenRecord.window_top, 0);
  EXPECT_EQ(ScreenRecord.window_width, 640);
  EXPECT_EQ(ScreenRecord.window_height, 480);
  EXPECT_EQ(DosLayerFlags, GetParam() ? 0x15 : 0x17);
  // No digital driver is running, so sound goes off.
  EXPECT_EQ(SoundEnabled, 0);
  EXPECT_EQ(GameArena.size, kGameArenaSize);

  // The wave phases took the first 32 draw numbers after the clock seed; the control
  // generator still starts from its clock seed.
  SeedDrawRandom(35660);
  for (int i = 0; i < kWobbleTableSize; ++i) {
    EXPECT_EQ(ShimmerOffsetTable[i], (NextDrawRandom() >> 5) - 511) << i;
  }
  const int32_t control_first = NextControlRandom();
  SeedControlRandom(36600);
  EXPECT_EQ(control_first, NextControlRandom());
}

INSTANTIATE_TEST_SUITE_P(SoundFlag, InitGameSystemTest, testing::Values(1, 0));

}  // namespace
