// The DOS layer under the headless host: the 640x480 screen with a faded-in palette ends
// up in a PNG capture, and scripted keys reach the key state table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "host/host.h"
#include "pc/adapter.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/keyboard.h"
#include "platform/screen_modes.h"
#include "tests/support/png_read.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::ReadPng;

TEST(HeadlessRun, ShowsTheBackBufferInItsPaletteAndTakesScriptedKeys) {
  const testsupport::TempDir dir;
  dir.Write("input.txt", "1300 down Up\n1400 down RightCtrl\n1500 up Up\n");
  setenv("KREL_HOST", "headless", 1);
  setenv("KREL_CWD", dir.path().c_str(), 1);
  setenv("KREL_CAPTURE", (dir.path() / "shots").c_str(), 1);
  setenv("KREL_CAPTURE_FRAMES", "1", 1);
  setenv("KREL_INPUT", (dir.path() / "input.txt").c_str(), 1);
  host::Start("krel");

  ScreenInfo screen;
  screen.width = 640;
  screen.height = 480;
  S_InitDosLayer(&screen, 0x1D);
  ASSERT_EQ(screen.mode_kind, 1);
  // Eight bands of colours 1..8 down the screen, each colour a distinct mix.
  uint8_t palette[768] = {};
  for (int c = 1; c <= 8; ++c) {
    palette[c * 3 + 0] = uint8_t(c * 7);
    palette[c * 3 + 1] = uint8_t(63 - c * 5);
    palette[c * 3 + 2] = uint8_t(c * 3);
  }
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) screen.back_buffer[y * 640 + x] = uint8_t(1 + x / 80);
  }
  S_StartPaletteFade(8, palette);
  S_WaitPaletteFade();
  S_CopyBackBuffer();
  pc::FramePresented();

  const auto shot = ReadPng(dir.path() / "shots" / "frame_000001.png");
  ASSERT_TRUE(shot);
  ASSERT_EQ(shot->width, 640);
  ASSERT_EQ(shot->height, 480);
  for (int x = 0; x < 640; x += 13) {
    const int c = 1 + x / 80;
    for (int y : {0, 239, 479}) {
      const uint8_t* px = &shot->rgb[(size_t(y) * 640 + x) * 3];
      for (int k = 0; k < 3; ++k) ASSERT_EQ(px[k], palette[c * 3 + k] * 255 / 63) << x << "," << y;
    }
  }

  // The start-up dissolve alone takes 24 retraces; the keys come well after it.
  ASSERT_LT(pc::Now(), 1'300'000'000u);
  while (pc::Now() < 1'450'000'000) pc::WaitForInterrupt();
  EXPECT_EQ(KeyboardState->keys[0xC8], 1);
  EXPECT_EQ(KeyboardState->keys[0x9D], 1);
  while (pc::Now() < 1'550'000'000) pc::WaitForInterrupt();
  EXPECT_EQ(KeyboardState->keys[0xC8], 0);
  EXPECT_EQ(S_GetQueuedKey(), 0xC8);
  EXPECT_EQ(S_GetQueuedKey(), 0x9D);
  S_ShutdownDosLayer();
  std::free(screen.back_buffer);
}

}  // namespace
