#include "platform/screen_modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "pc/adapter.h"
#include "pc/call_log.h"
#include "pc/faults.h"
#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/text_font.h"
#include "pc/vesa_bios.h"
#include "pc/vga.h"
#include "platform/dos_layer.h"
#include "tests/platform/machine_fixture.h"

namespace {

class ScreenModes : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    RealModeBuffer = S_AllocDosMemory(256);
    DosLayerFlags = kDosNoMouse;
  }
  void TearDown() override {
    std::free(screen_.back_buffer);
    MachineTest::TearDown();
  }
  // Sets a mode for the record as the layer does at start.
  int32_t SetMode(int16_t width, int16_t height) {
    screen_.width = width;
    screen_.height = height;
    screen_.mode_kind = 0;
    ScreenRecordInUse = &screen_;
    S_QueryVesaModes();
    return S_SetVideoMode(&screen_);
  }
  // Fills the back buffer with a pattern no two neighbouring bytes share.
  void FillBackBuffer() {
    for (uint32_t i = 0; i < kBackBufferBytes; ++i) screen_.back_buffer[i] = uint8_t(i % 251 + 1);
  }
  // Video memory from offset 0, as many bytes as the screen has.
  const uint8_t* Video() { return pc::VideoMemory().data(); }

  ScreenInfo screen_;
};

TEST_F(ScreenModes, WithoutVesaEveryRowStaysUnavailableAndModeThirteenIsSet) {
  pc::SetFault("no-vesa");
  EXPECT_EQ(SetMode(640, 480), 1);
  for (const VesaModeRow& row : VesaModeTable) EXPECT_EQ(row.available, 0);
  EXPECT_EQ(screen_.width, 320);
  EXPECT_EQ(screen_.height, 200);
  EXPECT_EQ(screen_.mode_kind, 0);
  EXPECT_EQ(screen_.window_width, 320);
  EXPECT_EQ(screen_.window_height, 200);
  EXPECT_EQ(pc::Adapter().modeNumber, 0x13);
}

TEST_F(ScreenModes, QueryMarksTheListedModes) {
  pc::SetVesaModeAbsent(0x107);
  S_QueryVesaModes();
  for (const VesaModeRow& row : VesaModeTable) {
    SCOPED_TRACE(row.mode);
    // The adapter offers every table mode but 0x11B (24-bit 1280x1024).
    const bool listed = row.width != 0 && row.mode != 0x107 && row.mode != 0x11B;
    EXPECT_EQ(row.available, listed ? 1 : 0);
  }
}

TEST_F(ScreenModes, SetsTheVesaModeWithTheCardsBankStep) {
  struct Case {
    uint16_t granularityKb;
    uint16_t bankStep;
  };
  for (const Case c : {Case{64, 1}, Case{16, 4}, Case{4, 16}}) {
    SCOPED_TRACE(c.granularityKb);
    pc::SetVesaWindowGranularityKb(c.granularityKb);
    EXPECT_EQ(SetMode(640, 480), 0);
    EXPECT_EQ(BankStep, c.bankStep);
    EXPECT_EQ(screen_.mode_kind, 1);
    EXPECT_EQ(ScreenBytesPerPixel, 1);
    EXPECT_EQ(pc::Adapter().modeNumber, 0x101);
    EXPECT_EQ(pc::Adapter().width, 640);
  }
}

TEST_F(ScreenModes, AMissingModeOrAZeroGranularityFallsBack) {
  pc::SetVesaModeAbsent(0x101);
  EXPECT_EQ(SetMode(640, 480), 1);
  EXPECT_EQ(pc::Adapter().modeNumber, 0x13);
  pc::SetVesaModeAbsent(0x101, false);
  pc::SetVesaWindowGranularityKb(0);
  EXPECT_EQ(SetMode(640, 480), 1);
  EXPECT_EQ(screen_.width, 320);
}

TEST_F(ScreenModes, ModeThirteenForSmallScreensAndTheBackBufferIsKept) {
  EXPECT_EQ(SetMode(320, 200), 0);
  uint8_t* buffer = screen_.back_buffer;
  ASSERT_NE(buffer, nullptr);
  buffer[0] = 9;
  EXPECT_EQ(SetMode(640, 480), 0);
  EXPECT_EQ(screen_.back_buffer, buffer);
  EXPECT_EQ(buffer[0], 0);  // cleared by the mode set
}

struct WindowCase {
  const char* name;
  int16_t left, top, width, height;
  int copiedLeft, copiedWidth;  // after rounding to 4-pixel units; width 0 = nothing
};

TEST_F(ScreenModes, WindowCopiesInModeThirteen) {
  const WindowCase cases[] = {
      {"rounded to 4-pixel units", 5, 10, 17, 3, 4, 20},
      {"as wide as the screen", 0, 50, 320, 20, 0, 320},
      {"wider than the screen", 0, 0, 324, 10, 0, 0},
      {"no height", 0, 0, 100, 0, 0, 0},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetMode(320, 200);
    FillBackBuffer();
    screen_.window_left = c.left;
    screen_.window_top = c.top;
    screen_.window_width = c.width;
    screen_.window_height = c.height;
    S_CopyWindowToScreen();
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        const bool inside = c.copiedWidth && y >= c.top && y < c.top + c.height &&
                            x >= c.copiedLeft && x < c.copiedLeft + c.copiedWidth;
        const uint8_t want = inside ? screen_.back_buffer[y * 320 + x] : 0;
        ASSERT_EQ(Video()[y * 320 + x], want) << x << "," << y;
      }
    }
  }
}

TEST_F(ScreenModes, WholeCopyInModeThirteenFillsTheScreenAndNothingPastIt) {
  SetMode(320, 200);
  FillBackBuffer();
  screen_.window_width = 4;  // the whole copy takes no notice of the window
  screen_.window_height = 1;
  S_CopyBackBuffer();
  EXPECT_EQ(std::memcmp(Video(), screen_.back_buffer, 320 * 200), 0);
  for (uint32_t i = 320 * 200; i < 0x10000; ++i) ASSERT_EQ(Video()[i], 0) << i;
}

TEST_F(ScreenModes, BankedWindowRowsSplitAtTheBankBoundary) {
  pc::SetVesaWindowGranularityKb(4);
  SetMode(640, 480);
  FillBackBuffer();
  // Row 102 runs from 65280 to 65919: it crosses the first 64 KB boundary.
  screen_.window_left = 100;
  screen_.window_top = 101;
  screen_.window_width = 400;
  screen_.window_height = 3;
  pc::ClearCallLog();
  S_CopyWindowToScreen();
  EXPECT_EQ(LogOf({"vesa window"}),
            (std::vector<std::string>{"vesa window 0 0", "vesa window 0 16"}));
  for (int y = 100; y < 105; ++y) {
    for (int x = 0; x < 640; ++x) {
      const bool inside = y >= 101 && y < 104 && x >= 100 && x < 500;
      ASSERT_EQ(Video()[y * 640 + x], inside ? screen_.back_buffer[y * 640 + x] : 0)
          << x << "," << y;
    }
  }
}

TEST_F(ScreenModes, BankedWholeAndFullWidthCopiesReachEveryByte) {
  for (bool whole : {true, false}) {
    SCOPED_TRACE(whole ? "whole" : "full-width window");
    pc::SetVesaWindowGranularityKb(16);
    SetMode(640, 480);
    FillBackBuffer();
    pc::ClearCallLog();
    if (whole) {
      S_CopyBackBuffer();
    } else {
      screen_.window_top = 1;
      screen_.window_height = 479;
      S_CopyWindowToScreen();
    }
    const int first = whole ? 0 : 640;
    EXPECT_EQ(std::memcmp(Video() + first, screen_.back_buffer + first, kBackBufferBytes - first),
              0);
    EXPECT_EQ(LogOf({"vesa window"}).size(), 5u);  // banks 0, 4, 8, 12 and 16
  }
}

// A record can name a bigger screen than the 640 x 480 back buffer (a board's mode, kept
// after its screen device closed): the clear and the copies stop at the buffer's end, and
// mode 13h's copy at its 64 KB window.
TEST_F(ScreenModes, ARecordBiggerThanTheBackBufferStaysInsideIt) {
  struct Case {
    const char* name;
    int16_t modeWidth, modeHeight;  // the mode set
    int16_t width, height;          // what the record says afterwards
    uint32_t shown;                 // bytes a whole copy reaches
  } cases[] = {
      {"VESA 640x480, record 1024x768", 640, 480, 1024, 768, kBackBufferBytes},
      {"mode 13h, record 640x480", 320, 200, 640, 480, 0x10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMode(c.modeWidth, c.modeHeight);
    std::fill(pc::VideoMemory().begin(), pc::VideoMemory().end(), 0);
    uint8_t* own = screen_.back_buffer;
    std::vector<uint8_t> wide(1024 * 768, 5);
    screen_.back_buffer = wide.data();
    screen_.width = c.width;
    screen_.height = c.height;
    S_ClearBackBuffer();
    EXPECT_EQ(wide[kBackBufferBytes - 1], 0);
    EXPECT_EQ(wide[kBackBufferBytes], 5);
    for (uint32_t i = 0; i < wide.size(); ++i) wide[i] = uint8_t(i % 251 + 1);
    S_CopyBackBuffer();
    EXPECT_EQ(std::memcmp(Video(), wide.data(), c.shown), 0);
    EXPECT_EQ(Video()[c.shown], 0);
    screen_.window_left = screen_.window_top = 0;
    screen_.window_width = c.width;
    screen_.window_height = c.height;
    S_CopyWindowToScreen();  // a window past the buffer is not copied at all
    EXPECT_EQ(Video()[c.shown], 0);
    screen_.back_buffer = own;
  }
}

class PaletteFades : public ScreenModes {
 protected:
  void SetUp() override {
    ScreenModes::SetUp();
    // The fade's own palette is black when the program loads; a 1-step fade makes it so
    // again after an earlier test in this process.
    S_StartPaletteFade(1, black_);
    S_PaletteFadeStep();
    S_PaletteFadeStep();
    for (int i = 0; i < 768; ++i) target_[i] = uint8_t(i % 64);
  }
  bool DacIs(const uint8_t* palette) {
    for (int i = 0; i < 768; ++i) {
      if (pc::Adapter().dac[i / 3][i % 3] != palette[i]) return false;
    }
    return true;
  }
  uint8_t target_[768];
  uint8_t black_[768] = {};
};

TEST_F(PaletteFades, TheTargetShowsAfterStepsPlusOneTicks) {
  for (int steps : {1, 4, 63}) {
    SCOPED_TRACE(steps);
    S_StartPaletteFade(steps, black_);
    for (int i = 0; i < 70; ++i) S_PaletteFadeStep();
    ASSERT_TRUE(DacIs(black_));
    S_StartPaletteFade(steps, target_);
    for (int tick = 1; tick <= steps; ++tick) {
      S_PaletteFadeStep();
      EXPECT_FALSE(DacIs(target_)) << "tick " << tick;
    }
    S_PaletteFadeStep();
    EXPECT_TRUE(DacIs(target_));
  }
}

TEST_F(PaletteFades, FirstTickShowsTheStartAndMiddleTicksBlend) {
  S_StartPaletteFade(4, target_);
  S_PaletteFadeStep();
  EXPECT_TRUE(DacIs(black_));
  S_PaletteFadeStep();
  // After one quarter: f = 0xFC0 >> 6 = 63, so entry 63 shows 63 * 63 >> 8 = 15.
  EXPECT_EQ(pc::Adapter().dac[21][0], 15);
}

TEST_F(PaletteFades, ARestartFadesFromThePaletteReached) {
  S_StartPaletteFade(4, target_);
  for (int tick = 0; tick < 3; ++tick) S_PaletteFadeStep();
  // Three ticks computed three quarters of the way: f = 3 * 0xFC0 >> 6.
  const int f = 3 * 0xFC0 >> 6;
  S_StartPaletteFade(2, black_);
  S_PaletteFadeStep();
  EXPECT_EQ(pc::Adapter().dac[21][0], 63 * f >> 8);
  S_PaletteFadeStep();
  S_PaletteFadeStep();
  EXPECT_TRUE(DacIs(black_));
}

TEST_F(PaletteFades, ZeroStepsIsTheQuickestFade) {
  S_StartPaletteFade(0, target_);
  S_PaletteFadeStep();
  S_PaletteFadeStep();
  EXPECT_TRUE(DacIs(target_));
}

TEST_F(PaletteFades, RunOnTheTickAndWaitable) {
  TestScreen screen;
  S_InitDosLayer(&screen, 0x1D);
  S_StartPaletteFade(30, target_);
  S_WaitPaletteFade();
  EXPECT_TRUE(DacIs(target_));
  EXPECT_EQ(TickCounter, 31u);
  S_WaitPaletteFade();  // no fade running: back at once
  EXPECT_EQ(TickCounter, 31u);
  S_ShutdownDosLayer();
}

TEST_F(ScreenModes, TextFontReadAndWriteGoThroughTheFontPlane) {
  for (bool mono : {false, true}) {
    SCOPED_TRACE(mono ? "monochrome" : "colour");
    pc::Write8(0x487, mono ? 0x02 : 0x00);
    uint8_t font[kTextFontBytes];
    S_ReadTextFont(font);
    EXPECT_EQ(std::memcmp(font, pc::DefaultTextFont().data(), kTextFontBytes), 0);
    // The registers are back as text mode wants them: plane 0, odd/even, the text page.
    EXPECT_EQ(pc::VgaSequencer(4), 0x03);
    EXPECT_EQ(pc::VgaGraphics(4), 0x00);
    EXPECT_EQ(pc::VgaGraphics(5), 0x10);
    EXPECT_EQ(pc::VgaGraphics(6), mono ? 0x0A : 0x0E);
    EXPECT_FALSE(pc::VgaFontPlaneMapped());
    font['A' * 16 + 3] ^= 0xFF;
    S_WriteTextFont(font);
    EXPECT_EQ(pc::Adapter().textFont['A' * 16 + 3], font['A' * 16 + 3]);
    EXPECT_EQ(pc::VgaSequencer(2), 0x03);
    EXPECT_EQ(pc::VgaSequencer(4), 0x03);
    font['A' * 16 + 3] ^= 0xFF;
    S_WriteTextFont(font);
  }
}

}  // namespace
