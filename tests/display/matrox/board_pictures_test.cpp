// The board's background picture: conversion through the palette, the scale to 512 x 384,
// the capture of the screen, its darkening, the blit under a frame and the fade.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/display_layer.h"
#include "display/matrox/board.h"
#include "pc/adapter.h"
#include "platform/dos_layer.h"
#include "render/view.h"
#include "tests/display/matrox/board_fixture.h"
#include "world/level_data.h"

namespace {

class BoardPictures : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    SetGreyPalette();
    // A decoded picture lies in the back buffer.
    back_.assign(640 * 480, 0);
    ScreenRecord.back_buffer = back_.data();
  }
  void TearDown() override {
    ScreenRecord.back_buffer = nullptr;
    BoardTest::TearDown();
  }
  std::vector<uint8_t> back_;

  static const uint16_t* Store(uint32_t bytes) {
    return reinterpret_cast<const uint16_t*>(pc::MsiAccess(PictureStore, bytes));
  }
};

TEST_F(BoardPictures, APictureBecomesFiveSixFiveThroughThePalette) {
  StartForGame();
  struct Case {
    uint8_t r, g, b;
    uint16_t word;
  };
  const Case cases[] = {{63, 63, 63, 0xFFFF}, {1, 1, 1, 0x0020},  {0, 0, 0, 0},
                        {62, 0, 0, 0xF800},   {0, 0, 63, 0x001F}, {0, 33, 0, 33 << 5}};
  for (int i = 0; i < 6; ++i) {
    const uint8_t index = static_cast<uint8_t>(200 + i);
    GamePalette[index][0] = cases[i].r;
    GamePalette[index][1] = cases[i].g;
    GamePalette[index][2] = cases[i].b;
    back_[1000 + i] = index;
  }
  back_[640 * 480 - 1] = 205;
  ConvertPictureToBoard();
  const uint16_t* store = Store(614400);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(store[1000 + i], cases[i].word) << i;
  EXPECT_EQ(store[640 * 480 - 1], 33 << 5);
  EXPECT_EQ(store[0], 0);
}

TEST_F(BoardPictures, AtLowResolutionThePictureIsScaledNearestWithTheShortStep) {
  pc::SetMsiMemorySize(999999);
  StartForGame();
  ASSERT_EQ(BoardLowResolution, 1);
  // Every source pixel tells where it came from: x in the low bits, y in the high ones.
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) FullSizePicture[y * 640 + x] = static_cast<uint16_t>(x | y << 10);
  ScalePicture(FullSizePicture, 640, 480, 512, 384);
  const uint16_t* store = Store(393216);
  const auto from = [&](int x, int y) { return store[y * 512 + x]; };
  EXPECT_EQ(from(0, 0), 0);
  EXPECT_EQ(from(511, 383), static_cast<uint16_t>(638 | (478 << 10)));
  EXPECT_EQ(from(4, 0), 4);  // 4 x 81918 >> 16 = 4: the step is a hair short of 1.25
  EXPECT_EQ(from(5, 0), 6);
  // The conversion at low resolution goes through the full-size buffer.
  back_[0] = 255;
  ConvertPictureToBoard();
  EXPECT_EQ(FullSizePicture[0], (31 << 11) | (63 << 5) | 31);
  EXPECT_EQ(Store(393216)[0], (31 << 11) | (63 << 5) | 31);
}

TEST_F(BoardPictures, TheCaptureCopiesThePageOnTheScreenAndTheBlitPutsItUnderAFrame) {
  StartForGame();
  DrawBoardBox(100, 100, 200, 200, 0, 1);
  FlipFrame();
  const uint16_t shown = ShownPixel(150, 150);
  ASSERT_NE(shown, 0);
  ASSERT_NE(DrawPixel(150, 150), shown);
  RenderStateCache.mode = 0;
  CaptureScreen();
  EXPECT_EQ(RenderStateCache.mode, -1);
  EXPECT_EQ(Store(614400)[150 * 640 + 150], shown);
  EXPECT_EQ(Store(614400)[50 * 640 + 50], ShownPixel(50, 50));
  BlitPicture();
  EXPECT_EQ(DrawPixel(150, 150), shown);
  // The other page is on the screen after a flip: the capture follows it.
  FlipFrame();
  CaptureScreen();
  EXPECT_EQ(Store(614400)[150 * 640 + 150], ShownPixel(150, 150));
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardPictures, DarkeningTakesThreeFramesAndLeavesTheDarkestAsTheBackground) {
  StartForGame();
  FlipFrame();
  // A white screen to darken.
  SetGouraudState();
  const auto white = [](float x, float y) {
    pc::MsiVertex v;
    v.x = x;
    v.y = y;
    v.z = 2;
    v.r = v.g = v.b = 255;
    return v;
  };
  const pc::MsiVertex a = white(0, 0), b = white(640, 0), c = white(640, 480), d = white(0, 480);
  pc::msiRenderTriangle(&a, &b, &c, 100);
  pc::msiRenderTriangle(&a, &c, &d, 100);
  FlipFrame();
  ASSERT_EQ(ShownPixel(10, 10), 0xFFFF);
  const int shown = pc::MsiState().framesShown;
  const uint32_t ticks = TickCounter;
  WavePhase = 0;
  DarkenCapturedScreen();
  EXPECT_EQ(pc::MsiState().framesShown, shown + 3);
  // 80 ms and a paced flip a step: the ticks and the wave move as for normal frames.
  EXPECT_GE(TickCounter - ticks, 12u);
  EXPECT_GE(WavePhase, 6);
  EXPECT_LE(WavePhase, static_cast<int32_t>((TickCounter - ticks) / 2));
  // 39% black over white.
  const uint16_t dark = Store(614400)[240 * 640 + 320];
  EXPECT_EQ(Red(dark), 31 * 61 / 100);
  EXPECT_EQ(Green(dark), 63 * 61 / 100);
  EXPECT_EQ(dark, ShownPixel(320, 240));
  EXPECT_EQ(Store(614400)[479 * 640 + 639], dark);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardPictures, AFadeOutLastsUntilTheNextFrameChange) {
  StartForGame();
  FlipFrame();
  FadeOutBoard();
  EXPECT_TRUE(pc::MsiState().faded);
  EXPECT_EQ(PendingFadeIn, 1);
  const pc::Picture black = pc::CapturePicture();
  for (uint8_t c : black.rgb) ASSERT_EQ(c, 0);
  FlipFrame();
  EXPECT_FALSE(pc::MsiState().faded);
  EXPECT_EQ(PendingFadeIn, 0);
}

TEST_F(BoardPictures, TheProbeHasNoStoreAndItsPictureCallsLeaveTheBoardAlone) {
  ASSERT_EQ(S_InitBoard(), 1);
  ConvertPictureToBoard();
  BlitPicture();
  CaptureScreen();
  EXPECT_EQ(pc::MsiState().misuse, 0);
  EXPECT_EQ(pc::MsiState().heapBlocks, 0);
}

}  // namespace
