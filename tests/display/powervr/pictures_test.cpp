// PowerVR pictures: the background tiles from the shown page or the saved picture, their
// fade and the black background when a tile is missing, the corner logo and quad.
#include "display/powervr/pictures.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/powervr/screen_device.h"
#include "display/powervr/texture_cache.h"
#include "frontend/inventory.h"
#include "platform/dos_layer.h"
#include "render/pictures.h"
#include "tests/display/powervr/layer_fixture.h"

namespace {

class Pictures : public testsupport::PowerVrLayerTest {};

// The frame's quad calls that use `texture`.
std::vector<pc::SglDrawCall> CallsWith(int32_t texture) {
  std::vector<pc::SglDrawCall> out;
  for (const pc::SglDrawCall& call : pc::SglFrameCalls()) {
    if (call.texture == texture) out.push_back(call);
  }
  return out;
}

TEST_F(Pictures, GrabSamplesTheShownPageScaledTo640x480) {
  InventoryChoice.ring_mode = kRingGame;
  pc::SetSglVesaModes({{0x111, 640, 480, 16, 5, 6, 5}, {0x150, 512, 384, 16, 5, 6, 5}});
  Open(512, 384);
  ASSERT_EQ(DeviceWidth, 512);
  // A page whose pixel tells its own position: red = x / 16, blue = y / 16.
  uint16_t* page = reinterpret_cast<uint16_t*>(ScreenRecord.back_buffer);
  for (int y = 0; y < 384; ++y) {
    for (int x = 0; x < 512; ++x) page[y * 512 + x] = static_cast<uint16_t>((x / 16) << 11 | (y / 16));
  }
  S_ShowPicture(1);
  for (int32_t tile : PictureTiles) ASSERT_NE(tile, -1);
  // Draw the tiles at full light and read the device picture back at 640x480 positions.
  BeginDeviceFrame();
  EndDeviceFrame();
  const std::vector<uint16_t> shown = pc::SglShownPixels();
  for (auto [x, y] : {std::pair{100, 50}, {600, 470}, {300, 300}}) {
    const int dx = x * 512 / 640, dy = y * 384 / 480;  // where that grab pixel lands
    const uint16_t expected = static_cast<uint16_t>((dx * 640 / 512 * 512 / 640 / 16) << 11 |
                                                    (dy * 480 / 384 * 384 / 480 / 16));
    const uint16_t p = shown[dy * 512 + dx];
    EXPECT_NEAR(p >> 11, expected >> 11, 1) << x << "," << y;
    EXPECT_NEAR(p & 31, expected & 31, 1) << x << "," << y;
  }
}

TEST_F(Pictures, TitleRingTilesComeFromTheSavedPicture) {
  backBuffer_.assign(640 * 480, 9);
  Open();
  SavedPicturePalette[9 * 4 + 0] = 200;
  InventoryChoice.ring_mode = kRingTitle;
  S_ShowPicture(1);
  BeginDeviceFrame();
  EndDeviceFrame();
  EXPECT_EQ(pc::SglShownPixels()[240 * 640 + 320] >> 11, 200 >> 3);
  InventoryChoice.ring_mode = kRingGame;
}

TEST_F(Pictures, FadeMovesOneStepPerFrameAndAMissingTileBlacksItAllOut) {
  Open();
  S_ShowPicture(1);
  PictureFade = PictureFadeState{16 << 16, 24 << 16, 1 << 16};
  for (int frame = 1; frame <= 2; ++frame) {
    BeginDeviceFrame();
    S_ShowPicture(0);
    EndDeviceFrame();
    const pc::SglDrawCall call = CallsWith(PictureTiles[0]).at(0);
    const uint32_t grey = static_cast<uint32_t>((((32 << 16) - ((16 + frame) << 16)) * 255) >> 20);
    EXPECT_EQ(call.vertices[0].colour, grey << 16 | grey << 8 | grey) << frame;
    EXPECT_EQ(call.flags, 0x80402u);
  }
  pc::SglDeleteTexture(PictureTiles[4]);
  PictureTiles[4] = -1;
  BeginDeviceFrame();
  S_ShowPicture(0);
  EndDeviceFrame();
  const pc::SglDrawCall call = CallsWith(PictureTiles[0]).at(0);
  EXPECT_EQ(call.flags, 0u);
  EXPECT_EQ(call.vertices[0].colour, 0u);
  EXPECT_EQ(call.vertices[0].inverseDepth, 0.0001f);
  EXPECT_EQ(pc::SglShownPixels()[100 * 640 + 100], 0);
}

TEST_F(Pictures, LogoFadesThroughTheGlobalTranslucency) {
  Open();
  ASSERT_NE(LogoTexture, -1);
  for (int32_t level : {100, 256}) {
    BeginDeviceFrame();
    LogoFadeLevel = level;
    DrawCornerLogo();
    const pc::SglDrawCall call = CallsWith(LogoTexture).at(0);
    const uint32_t a = static_cast<uint32_t>(std::min(level, 255));
    EXPECT_EQ(call.vertices[0].colour, a << 16 | a << 8 | a);
    EXPECT_EQ(call.vertices[0].x, 640 - 54);
    EXPECT_EQ(call.vertices[2].y, 480 - 6);
    EXPECT_EQ((call.flags & 0x20) != 0, level < 255) << level;
    if (level < 255) {
      EXPECT_EQ(call.translucency, 100);
    }
    EndDeviceFrame();
  }
  // Every frame ends with the tiny black quad in the top-left corner.
  BeginDeviceFrame();
  EndDeviceFrame();
  EXPECT_EQ(pc::SglShownPixels()[0], 0);
}

}  // namespace
