/*
 * Drives the game window code on an emulated machine and checks the shared globals it leaves
 * behind: scale, viewport, screen record, resolution mode and adapter state. Each test starts from
 * the fixture's full-scale 640 x 480 window, calls one or more window functions, then reads those
 * globals back. Since they are globals, the fixture sets the ones it relies on before each test
 * and takes the layer down afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "display/display_layer.h"
#include "pc/adapter.h"
#include "pc/drives.h"
#include "pc/machine.h"
#include "platform/dos_layer.h"
#include "platform/screen_modes.h"
#include "render/view.h"
#include "tests/support/temp_dir.h"
#include "world/level_data.h"

namespace {

// The DOS layer started on the stand-in machine at 640 x 480, as the game starts it, with
// the window at full scale and distinct game and water palettes.
class Window : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::InstallMachine();
    pc::SetCurrentDirectoryFolder(dir_.path());
    ScreenRecord.width = 640;
    ScreenRecord.height = 480;
    S_InitDosLayer(&ScreenRecord, 0x1D);
    ResolutionMode = UserResolutionMode = 1;
    WindowScale = UserWindowScale = 1.0;
    // Each palette is one repeated byte, so a single value read from the DAC tells which palette
    // was loaded.
    std::memset(GamePalette, 10, sizeof GamePalette);
    std::memset(WaterPalette, 20, sizeof WaterPalette);
    SetupGameWindow();
  }
  void TearDown() override {
    S_ShutdownDosLayer();
    // The next start allocates a new back buffer.
    std::free(ScreenRecord.back_buffer);
    // The record is a global that outlives the test, so it must not keep a pointer to freed
    // memory.
    ScreenRecord.back_buffer = nullptr;
  }

  static bool DacIs(uint8_t value) {
    // 256 colours of three channels make 768 values; index 5, for example, is channel 2 of colour
    // 1.
    for (int i = 0; i < 768; ++i) {
      if (pc::Adapter().dac[i / 3][i % 3] != value) return false;
    }
    return true;
  }

  testsupport::TempDir dir_;
};

TEST_F(Window, KeysStepTheScaleBetweenItsBounds) {
  // Each press takes off 0.08 until 0.44; the repeated last value checks that an eighth press goes
  // no lower.
  const double shrunk[] = {0.92, 0.84, 0.76, 0.68, 0.60, 0.52, 0.44, 0.44};
  for (const double want : shrunk) {
    // Refilled on each pass, so the clearing is checked even for the press that leaves the scale
    // unchanged.
    std::memset(ScreenRecord.back_buffer, 7, 640 * 480);
    ShrinkWindow();
    EXPECT_NEAR(WindowScale, want, 1e-9);
    EXPECT_EQ(UserWindowScale, WindowScale);
    EXPECT_EQ(Viewport.width, static_cast<int>(640 * WindowScale));
    EXPECT_EQ(ScreenRecord.window_width, Viewport.width);
    // The old, larger window is cleared away.
    EXPECT_EQ(ScreenRecord.back_buffer[0], 0);
    EXPECT_EQ(ScreenRecord.back_buffer[640 * 480 - 1], 0);
  }
  // Seven steps of 0.08 lead from 0.44 back to 1.0, and the eighth checks the upper bound.
  for (int i = 0; i < 8; ++i) EnlargeWindow();
  EXPECT_EQ(WindowScale, 1.0);
  EXPECT_EQ(Viewport.width, 640);
}

TEST_F(Window, ResolutionToggleSetsTheModeAndFadesToThePalette) {
  struct Step {
    int32_t underwater;
    int32_t mode;
    int width, height;
    uint8_t palette;
  };
  for (const Step s : {Step{1, 0, 320, 200, 20}, Step{0, 1, 640, 480, 10}}) {
    CameraUnderwater = s.underwater;
    ToggleResolution();
    EXPECT_EQ(ResolutionMode, s.mode);
    EXPECT_EQ(ScreenRecord.width, s.width);
    EXPECT_EQ(ScreenRecord.height, s.height);
    EXPECT_EQ(pc::Adapter().width, s.width);
    EXPECT_EQ(pc::Adapter().height, s.height);
    EXPECT_EQ(Viewport.width, s.width);
    EXPECT_EQ(Viewport.height, s.height);
    // The palette arrives by a fade, so the DAC is compared only once that has ended.
    S_WaitPaletteFade();
    EXPECT_TRUE(DacIs(s.palette)) << s.mode;
  }
}

TEST_F(Window, WithTheBoardActiveTheToggleOnlyMovesTheWindow) {
  const uint16_t mode = pc::Adapter().modeNumber;
  BoardActive = 1;
  ToggleResolution();
  // Put back before the checks, so that neither the teardown nor a later test runs with it set.
  BoardActive = 0;
  EXPECT_EQ(pc::Adapter().modeNumber, mode);
  EXPECT_EQ(ScreenRecord.width, 320);
  EXPECT_EQ(Viewport.width, 320);
}

TEST_F(Window, FrontEndScreensForceTheWindowAndGiveItBack) {
  // Already in force: only the mark changes.
  Viewport.width = -1;
  SetGameWindow(1, 1.0);
  EXPECT_EQ(WindowOverridden, 1);
  // The marker -1 would have been overwritten had the viewport been worked out again.
  EXPECT_EQ(Viewport.width, -1);

  SetGameWindow(1, 0.5);
  EXPECT_EQ(Viewport.width, 320);
  // A forced scale leaves the user's own choice alone, which is what the restore below goes back
  // to.
  EXPECT_EQ(UserWindowScale, 1.0);

  SetGameWindow(0, 1.0);
  EXPECT_EQ(ResolutionMode, 0);
  // The viewport is 320 wide both at half scale in mode 1 and at full scale in mode 0, so the
  // adapter's width is what shows the mode change.
  EXPECT_EQ(pc::Adapter().width, 320);
  EXPECT_EQ(Viewport.width, 320);

  RestoreGameWindow();
  EXPECT_EQ(WindowOverridden, 0);
  EXPECT_EQ(ResolutionMode, 1);
  EXPECT_EQ(pc::Adapter().width, 640);
  EXPECT_EQ(Viewport.width, 640);

  // After a movie the mode is unknown: the video mode is set again whatever it was.
  ResolutionMode = -1;
  pc::Adapter().width = 0;
  SetGameWindow(1, 1.0);
  EXPECT_EQ(ResolutionMode, 1);
  EXPECT_EQ(pc::Adapter().width, 640);
}

}  // namespace
