// The PowerVR keys: Z and X and the camera distance, the mode and page keys with the
// device reopened at each change, the frame-rate and logo switches, and the screenshots.
#include "display/powervr/screen_keys.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "display/powervr/screen_device.h"
#include "display/powervr/startup.h"
#include "pc/drives.h"
#include "pc/faults.h"
#include "pc/scheduler.h"
#include "pc/sgl_library.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "render/view.h"
#include "tests/display/powervr/layer_fixture.h"
#include "tests/support/temp_dir.h"
#include "world/camera.h"

namespace {

constexpr uint8_t kF1 = 0x3B, kF2 = 0x3C, kF3 = 0x3D, kF4 = 0x3E, kF5 = 0x3F, kF7 = 0x41,
                  kF8 = 0x42;
constexpr uint8_t kZ = 0x2C, kX = 0x2D;

class ScreenKeysTest : public testsupport::PowerVrLayerTest {
 protected:
  void SetUp() override {
    PowerVrLayerTest::SetUp();
    CameraDistance = 1536;
    FrameRateLineOn = 0;
    ScreenshotCounter = 1;
    ScreenshotsAllowed = 0;
    UserResolutionMode = 0;
    ReleaseAll();
    pc::SetCurrentDirectoryFolder(dir_.path());
  }
  void TearDown() override {
    ReleaseAll();
    PowerVrLayerTest::TearDown();
  }
  static void ReleaseAll() {
    std::fill(std::begin(KeyboardState->keys), std::end(KeyboardState->keys), 0);
  }
  // Holds the key through one call of the routine and lets it go at the next tick, should
  // the routine wait for that; true when it waited (the key is up again).
  static bool Press(uint8_t key, void (*routine)() = ScreenKeys) {
    KeyboardState->keys[key] = 1;
    const pc::EventId release = pc::AddPeriodicEvent(60, [key] { KeyboardState->keys[key] = 0; });
    routine();
    pc::RemoveEvent(release);
    const bool waited = KeyboardState->keys[key] == 0;
    KeyboardState->keys[key] = 0;
    return waited;
  }

  testsupport::TempDir dir_;
};

TEST_F(ScreenKeysTest, ZAndXMoveTheCameraDistanceOnEveryCall) {
  struct Case {
    const char* name;
    std::vector<uint8_t> held;
    int32_t start;
    int calls;
    int32_t end;
  } cases[] = {
      {"Z for 200 calls stops once at or below 100", {kZ}, 1536, 200, 96},
      {"Z at 101 still steps", {kZ}, 101, 1, 91},
      {"Z at 100 does not", {kZ}, 100, 1, 100},
      {"X has no upper bound", {kX}, 1536, 300, 4536},
      {"Z and X together cancel", {kZ, kX}, 1536, 5, 1536},
      {"Z and X at 100: only X steps", {kZ, kX}, 100, 1, 110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReleaseAll();
    for (uint8_t key : c.held) KeyboardState->keys[key] = 1;
    CameraDistance = c.start;
    for (int i = 0; i < c.calls; ++i) CameraDistanceKeys();
    EXPECT_EQ(CameraDistance, c.end);
  }
}

// Each mode key reopens the device at the mode it picks and the game window follows; the
// keys at the ends of the list do nothing but still wait for the release.
TEST_F(ScreenKeysTest, ModeAndPageKeysReopenTheDevice) {
  pc::SetSglVesaModes({{0x114, 800, 600, 16, 5, 6, 5},
                       {0x111, 640, 480, 16, 5, 6, 5},
                       {0x117, 1024, 768, 16, 5, 6, 5}});
  pc::SetSglVideoMemory(4 * 1048576);
  Open();
  ASSERT_EQ(CurrentModeIndex, 1);
  struct Step {
    uint8_t key;
    int32_t index, width, height, pages;
  } steps[] = {
      {kF1, 0, 800, 600, 2},  {kF1, 0, 800, 600, 2},  {kF2, 1, 640, 480, 2},
      {kF2, 2, 1024, 768, 2}, {kF2, 2, 1024, 768, 2}, {kF8, 1, 640, 480, 1},
      {kF8, 1, 640, 480, 2},  {kF2, 2, 1024, 768, 2}, {kF8, 1, 640, 480, 1},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << "step " << n++);
    EXPECT_TRUE(Press(s.key));
    EXPECT_EQ(CurrentModeIndex, s.index);
    EXPECT_EQ(DisplayPageCount, s.pages);
    const pc::SglStatus board = pc::SglState();
    EXPECT_TRUE(board.deviceOpen);
    EXPECT_EQ(board.width, s.width);
    EXPECT_EQ(board.height, s.height);
    EXPECT_EQ(board.pages, s.pages);
    EXPECT_EQ(ScreenRecord.width, s.width);
    EXPECT_EQ(ScreenRecord.height, s.height);
    EXPECT_EQ(Viewport.width, s.width);
    EXPECT_EQ(ScreenRecord.back_buffer, DisplayPages[PageIndex]);
    EXPECT_EQ(UserResolutionMode, 1);
  }
  EXPECT_EQ(pc::SglState().misuse, 0);
}

// A 1 MB board keeps 640x480 out of the list with two pages: F8 leaves the index where it
// was, sets 640x480 all the same and opens it with one page, which fits.
TEST_F(ScreenKeysTest, PageKeyWithoutA640x480Entry) {
  pc::SetSglVesaModes({{0x120, 512, 384, 16, 5, 6, 5}, {0x111, 640, 480, 16, 5, 6, 5}});
  pc::SetSglVideoMemory(1048576);
  ScreenRecord.width = 512;
  ScreenRecord.height = 384;
  Open(512, 384);
  ASSERT_EQ(ModeCount, 1);
  EXPECT_TRUE(Press(kF8));
  EXPECT_EQ(DisplayPageCount, 1);
  EXPECT_EQ(pc::SglState().width, 640);
  EXPECT_EQ(ScreenRecord.width, 640);
  // The list rebuilt for one page holds 640x480, and the open at 640x480 points at it.
  ASSERT_EQ(ModeCount, 2);
  EXPECT_EQ(CurrentModeIndex, 1);
}

TEST_F(ScreenKeysTest, SwitchesAndTheScreenshotKeyWithoutGrab) {
  Open();
  EXPECT_TRUE(Press(kF3));
  EXPECT_EQ(FrameRateLineOn, 1);
  EXPECT_TRUE(Press(kF4));
  EXPECT_EQ(CornerLogoOn, 1);
  EXPECT_TRUE(Press(kF3));
  EXPECT_TRUE(Press(kF4));
  EXPECT_EQ(FrameRateLineOn, 0);
  EXPECT_EQ(CornerLogoOn, 0);
  // F1 wins over F3 held with it.
  KeyboardState->keys[kF3] = 1;
  EXPECT_TRUE(Press(kF1));
  EXPECT_EQ(FrameRateLineOn, 0);
  ReleaseAll();
  // Without "SGRAB" F7 neither writes nor waits.
  EXPECT_FALSE(Press(kF7));
  EXPECT_EQ(ScreenshotCounter, 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
}

// The routine as the game calls it: Z and X on every call; the screen keys and F5 only
// while no front-end screen forces the window and no cut-scene runs.
TEST_F(ScreenKeysTest, ReadInputTakesTheScreenKeysOnlyWhileTheWindowIsFree) {
  Open();
  struct Case {
    const char* name;
    int32_t overridden;
    int32_t cameraType;
    bool keys;
  } cases[] = {
      {"free window", 0, kCameraFollow, true},
      {"a front-end screen forces the window", 1, kCameraFollow, false},
      {"a cut-scene runs", 0, kCameraCinematic, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CornerLogoOn = 0;
    CameraDistance = 1536;
    WindowOverridden = c.overridden;
    Camera.type = c.cameraType;
    ReleaseAll();
    KeyboardState->keys[kZ] = 1;
    KeyboardState->keys[kF5] = 1;
    EXPECT_EQ(Press(kF4, ReadInput), c.keys);
    EXPECT_EQ(CornerLogoOn, c.keys ? 1 : 0);
    EXPECT_EQ(InputFlags & kInputSave, c.keys ? kInputSave : 0);
    EXPECT_EQ(CameraDistance, 1526);
  }
  WindowOverridden = 0;
  Camera.type = kCameraFollow;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The shot is of the page shown last (the one the screen record names after the frame),
// 3 bytes a pixel from the 5:6:5 fields; the counter names the next file.
TEST_F(ScreenKeysTest, ScreenshotsOfTheShownPage) {
  ScreenshotsAllowed = 1;
  EXPECT_TRUE(Press(kF7));  // no device: nothing to read
  EXPECT_TRUE(std::filesystem::is_empty(dir_.path()));
  for (int pages : {2, 1}) {
    SCOPED_TRACE(::testing::Message() << pages << " pages");
    DisplayPageCount = pages;
    Open();
    EmptyFrame();
    EmptyFrame();
    auto* page = reinterpret_cast<uint16_t*>(ScreenRecord.back_buffer);
    const std::vector<uint16_t> shown = pc::SglShownPixels();
    ASSERT_EQ(shown.size(), 640u * 480);
    page[0] = 0xF800;
    page[1] = 0x07E0;
    page[639] = 0x001F;
    page[479 * 640 + 639] = 0xFFFF;
    EXPECT_EQ(pc::SglShownPixels()[1], 0x07E0);  // the record's page is the one on screen
    const int32_t number = ScreenshotCounter;
    EXPECT_TRUE(Press(kF7));
    EXPECT_EQ(ScreenshotCounter, number + 1);
    const std::vector<uint8_t> shot =
        ReadFile(dir_.path() / ("krel" + std::to_string(number) + ".raw"));
    ASSERT_EQ(shot.size(), 921600u);
    const std::vector<uint8_t> first(shot.begin(), shot.begin() + 6);
    EXPECT_EQ(first, (std::vector<uint8_t>{248, 0, 0, 0, 252, 0}));
    EXPECT_EQ(shot[639 * 3 + 2], 248);
    EXPECT_EQ(shot[921599 - 2], 248);
    EXPECT_EQ(shot[921599 - 1], 252);
    EXPECT_EQ(shot[921599], 248);
    EXPECT_EQ(shot[2 * 3], 0);
    S_CloseScreenDevice();
  }
  EXPECT_TRUE(std::filesystem::exists(dir_.path() / "krel1.raw"));
}

// A grab that cannot be written leaves no file, or the one in its way as it was, and is said
// with the file's name and the reason; the next press takes the next number.
TEST_F(ScreenKeysTest, AScreenshotThatCannotBeWrittenIsSaidAndLeavesNoPart) {
  ScreenshotsAllowed = 1;
  Open();
  EmptyFrame();
  struct Case {
    const char* name;
    const char* fault;  // "" none
    bool folderInTheWay;
    const char* said;
  };
  for (const Case& c :
       {Case{"folder in the way", "", true,
             "WriteScreenshot(): Could not write krel1.raw: Is a directory\n"},
        Case{"open fails", "dos-open", false,
             "WriteScreenshot(): Could not write krel1.raw~1, the temporary file for krel1.raw: "
             "Input/output error\n"},
        Case{"write fails", "dos-write", false,
             "WriteScreenshot(): Could not write krel1.raw~1, the temporary file for krel1.raw: "
             "Input/output error\n"}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(dir_.path() / "krel1.raw");
    std::filesystem::remove(dir_.path() / "krel2.raw");
    if (c.folderInTheWay) {
      std::filesystem::create_directory(dir_.path() / "krel1.raw");
    } else {
      std::ofstream(dir_.path() / "krel1.raw") << "old";
    }
    ScreenshotCounter = 1;
    ForgetReportedFailures();  // each case a run of its own
    if (*c.fault) pc::SetFault(c.fault);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Press(kF7));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.said);
    pc::ClearFaults();
    if (c.folderInTheWay) {
      EXPECT_TRUE(std::filesystem::is_empty(dir_.path() / "krel1.raw"));
    } else {
      EXPECT_EQ(ReadFile(dir_.path() / "krel1.raw"), (std::vector<uint8_t>{'o', 'l', 'd'}));
    }
    EXPECT_FALSE(std::filesystem::exists(dir_.path() / "krel1.raw~1"));
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(Press(kF7));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(std::filesystem::file_size(dir_.path() / "krel2.raw"), 921600u);
  }
  S_CloseScreenDevice();
}

// With several screen keys down the first in the order F1, F2, F8, F3, F4, F7 acts alone.
TEST_F(ScreenKeysTest, TheFirstKeyDownInTheOrderActsAlone) {
  ScreenshotsAllowed = 1;
  Open();
  struct Case {
    const char* name;
    std::vector<uint8_t> held;
    uint8_t pressed;
    int32_t frameRate, logo, pages, shots;
  } cases[] = {
      {"F3 before F4", {kF4}, kF3, 1, 0, 2, 1},
      {"F8 before F3", {kF3}, kF8, 0, 0, 1, 1},
      {"F4 before F7", {kF7}, kF4, 0, 1, 2, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameRateLineOn = 0;
    CornerLogoOn = 0;
    ScreenshotCounter = 1;
    if (DisplayPageCount != 2) Press(kF8);
    for (uint8_t key : c.held) KeyboardState->keys[key] = 1;
    EXPECT_TRUE(Press(c.pressed));
    ReleaseAll();
    EXPECT_EQ(FrameRateLineOn, c.frameRate);
    EXPECT_EQ(CornerLogoOn, c.logo);
    EXPECT_EQ(DisplayPageCount, c.pages);
    EXPECT_EQ(ScreenshotCounter, c.shots);
  }
}

}  // namespace
