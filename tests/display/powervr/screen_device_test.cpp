// The PowerVR screen device: the mode list and its filters, the 640x480 fallback, display
// pages and the screen record, frame pacing, the picture-to-game change and the logo fade.
#include "display/powervr/screen_device.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/display_layer.h"
#include "display/powervr/pictures.h"
#include "display/powervr/texture_cache.h"
#include "pc/faults.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "tests/display/powervr/layer_fixture.h"

namespace {

using testsupport::PowerVrLayerTest;

// Drives the screen device through open, frames and close, and checks the globals it shares with
// the rest of the display layer: the mode list, the display pages, the screen record, the flag
// words and the texture slots. Modes, video memory, page count and faults are set before an open,
// because the open reads them to build its list and pick a size. Frames then run as a begin and
// end pair, and a picture shown before or inside a pair decides what later begins and ends do.
// What the board itself reports through pc::SglState is compared with the layer's own globals.
class ScreenDevice : public PowerVrLayerTest {};

TEST_F(ScreenDevice, ModeListKeepsSixteenBitModesThatFit) {
  pc::SetSglVesaModes({{0x110, 640, 480, 15, 5, 5, 5},
                       {0x10E, 320, 200, 16, 5, 5, 5},  // green 5: not 5:6:5
                       {0x114, 800, 600, 16, 5, 6, 5},
                       {0x111, 640, 480, 16, 5, 6, 5},
                       {0x117, 1024, 768, 16, 5, 6, 5},
                       {0x11A, 1280, 1024, 16, 5, 6, 5},   // wider than 1024
                       {0x120, 512, 384, 16, 5, 6, 4}});   // blue differs from red
  // 2097152 bytes hold 800x600 in two 16-bit pages (1920000 bytes), so memory drops only 1024x768
  // from the three 5:6:5 modes that pass the other filters.
  pc::SetSglVideoMemory(2 * 1048576);
  Open();
  ASSERT_EQ(ModeCount, 2);  // 1024x768 in two pages needs 3145728 bytes
  EXPECT_EQ(ModeList[0].width, 800);
  EXPECT_EQ(ModeList[1].width, 640);
  EXPECT_EQ(CurrentModeIndex, 1);
  S_CloseScreenDevice();
  // The page count changes while the device is closed, and the next open rebuilds the list: one
  // 1024x768 page takes 1572864 bytes and now fits.
  DisplayPageCount = 1;
  S_OpenScreenDevice(640, 480);
  ASSERT_EQ(ModeCount, 3);
  EXPECT_EQ(ModeList[2].width, 1024);
  EXPECT_EQ(PageIndex, 0);
  EXPECT_EQ(ScreenRecord.back_buffer, DisplayPages[0]);
}

TEST_F(ScreenDevice, SizeTheDeviceRefusesFallsBackTo640x480) {
  pc::SetFault("sgl-device-800x600");
  Open(800, 600);
  EXPECT_TRUE(S_IsDeviceOpen());
  EXPECT_EQ(DeviceWidth, 640);
  // The fallback also rewrites the screen record, so code that reads its size agrees with the
  // device really opened.
  EXPECT_EQ(ScreenRecord.width, 640);
  EXPECT_EQ(ScreenRecord.height, 480);
  EXPECT_EQ(pc::SglState().width, 640);
}

TEST_F(ScreenDevice, OpenSavesThePictureOnceAndCloseGivesTheBackBufferBack) {
  backBuffer_[1000] = 42;
  Open();
  ASSERT_NE(SavedPicture, nullptr);
  EXPECT_EQ(SavedPicture[1000], 42);
  EXPECT_EQ(ScreenRecord.back_buffer, DisplayPages[1]);
  S_OpenScreenDevice(800, 600);  // reopened at once: the picture is not saved again
  EXPECT_EQ(SavedPicture[1000], 42);
  EXPECT_EQ(pc::SglState().devicesCreated, 2);
  EXPECT_EQ(S_CloseScreenDevice(), 1);
  // The second open ran while the record already pointed at a display page, so getting the
  // caller's own buffer back shows that the page was not kept as the original.
  EXPECT_EQ(ScreenRecord.back_buffer, backBuffer_.data());
  EXPECT_EQ(S_CloseScreenDevice(), 0);
  EXPECT_EQ(pc::SglState().misuse, 0);
}

TEST_F(ScreenDevice, AfterRenderTheRecordNamesTheShownPage) {
  for (int pages : {2, 1}) {
    DisplayPageCount = pages;
    Open();
    for (int frame = 0; frame < 3; ++frame) {
      EmptyFrame();
      EXPECT_EQ(PageIndex, pc::SglState().shownPage) << pages << " pages, frame " << frame;
      EXPECT_EQ(ScreenRecord.back_buffer, DisplayPages[PageIndex]);
    }
    S_CloseScreenDevice();
  }
}

TEST_F(ScreenDevice, PacingWaitsForATickOnlyWithTwoPages) {
  EXPECT_EQ(S_PresentFrame(), 1);  // no device
  const pc::EventId tick = pc::AddPeriodicEvent(60, [] { ++TickCounter; });
  DisplayPageCount = 1;
  Open();
  S_PresentFrame();
  EXPECT_EQ(S_PresentFrame(), 0);
  S_CloseScreenDevice();
  DisplayPageCount = 2;
  S_OpenScreenDevice(640, 480);
  S_PresentFrame();
  const uint32_t before = TickCounter;
  // With two pages, a present straight after another lets exactly one 60 Hz tick pass; with one
  // page the same call returned 0.
  EXPECT_EQ(S_PresentFrame(), 1);
  EXPECT_EQ(TickCounter, before + 1);
  pc::RemoveEvent(tick);
}

TEST_F(ScreenDevice, APictureKeepsItsTilesWhileShownAndFreesAllOnceGone) {
  Open();
  std::vector<uint8_t> map(256 * 256 * 4, 0);
  CreateTextureMap(map.data(), 0, 3);
  // The ring: one rebuild before its first frame, then shown during every frame.
  S_ShowPicture(1);
  for (int frame = 0; frame < 4; ++frame) {
    BeginDeviceFrame();
    S_ShowPicture(0);
    ASSERT_GE(UseTextureSlot(3), 0);
    EndDeviceFrame();
    for (int32_t tile : PictureTiles) EXPECT_NE(tile, -1) << frame;
    EXPECT_NE(TextureSlots[3].handle, -1);
  }
  // The shown picture adds 0x400 to this word; the frame after the textures go is back at 0x80003.
  EXPECT_EQ(FlagWords[kW1], 0x80403u);
  // The first frame without it still renders with them, then every texture goes.
  BeginDeviceFrame();
  EndDeviceFrame();
  EXPECT_EQ(PictureTiles[0], -1);
  EXPECT_EQ(TextureSlots[3].handle, -1);
  EXPECT_NE(TextureSlots[3].description.memory, 0u);  // comes back on demand
  BeginDeviceFrame();
  EXPECT_EQ(FlagWords[kW1], 0x80003u);
  EndDeviceFrame();
}

TEST_F(ScreenDevice, CornerLogoFadesInAndOutOver128Frames) {
  Open();
  CornerLogoOn = 1;
  // The level moves by 2 a frame: 127 frames give 254, the 128th gives 256, and there it stays.
  for (int i = 0; i < 127; ++i) EmptyFrame();
  EXPECT_EQ(LogoFadeLevel, 254);
  EmptyFrame();
  EXPECT_EQ(LogoFadeLevel, 256);
  EmptyFrame();
  EXPECT_EQ(LogoFadeLevel, 256);
  CornerLogoOn = 0;
  for (int i = 0; i < 128; ++i) EmptyFrame();
  EXPECT_EQ(LogoFadeLevel, 0);
}

TEST_F(ScreenDevice, FrameStartSetsTheFlagWordsForThePictureState) {
  Open();
  BeginDeviceFrame();
  EXPECT_EQ(FlagWords[kW1], 0x80003u);
  EXPECT_EQ(SglContext.field100, 0);
  EXPECT_EQ(SglContext.field108, 1);
  EndDeviceFrame();
  // The frame start reads the picture state, so this call has to come before the begin to change
  // the words below.
  S_ShowPicture(0);  // before the frame, as a rebuild would be
  BeginDeviceFrame();
  EXPECT_EQ(FlagWords[kW0], 0x80001u);
  EXPECT_EQ(FlagWords[kW1], 0x80403u);
  EXPECT_EQ(FlagWords[kW3], 0x80402u);
  EXPECT_EQ(FlagWords[kW4], 0x80000u);
  EXPECT_EQ(SglContext.field100, -1);
  EXPECT_EQ(SglContext.field108, 2);
  EndDeviceFrame();
}

// GoogleTest runs suites whose names end in DeathTest ahead of the others.
class ScreenDeviceDeathTest : public PowerVrLayerTest {};

TEST_F(ScreenDeviceDeathTest, NoModeOrNoDeviceStopsTheGame) {
  // The statement runs in a child process, so its mode list stays out of this one. The only mode
  // is 15-bit, which the filter rejects, leaving the list empty.
  EXPECT_EXIT(
      {
        pc::SetSglVesaModes({{0x110, 640, 480, 15, 5, 5, 5}});
        Open();
      },
      testing::ExitedWithCode(1), "SGL could not set up a valid video mode\\.\\.\\.\\?");
  // Here the list has modes, but both the requested size and the 640x480 fallback are refused.
  EXPECT_EXIT(
      {
        pc::SetFault("sgl-device-800x600");
        pc::SetFault("sgl-device-640x480");
        Open(800, 600);
      },
      testing::ExitedWithCode(1), "SGL could not set up a valid video mode");
}

}  // namespace
