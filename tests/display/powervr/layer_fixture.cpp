/*
 * Puts the display layer's globals into a known state around each test and offers helpers that
 * open the device, run frames, fill texture slots and append screen vertices. Setup resets the
 * globals, then lends the fixture's own buffer to the screen record. No device exists until a test
 * calls Open, which the frame and texture helpers are meant to follow.
 */
#include "tests/display/powervr/layer_fixture.h"

#include "display/powervr/batches.h"
#include "display/powervr/pictures.h"
#include "display/powervr/screen_device.h"
#include "display/powervr/texture_cache.h"
#include "platform/dos_layer.h"
#include "render/lighting.h"
#include "render/pictures.h"
#include "render/view.h"
#include "world/level_data.h"

namespace testsupport {

void ForgetPowerVrLayer() {
  DeviceHandle = -1;
  DisplayPageCount = 2;
  PageIndex = 1;
  DisplayPages[0] = DisplayPages[1] = nullptr;
  DeviceWidth = 640;
  DeviceHeight = 480;
  ModeCount = 0;
  CurrentModeIndex = 0;
  FirstOpenDone = 0;
  PictureShownThisFrame = PictureShownLastFrame = 0;
  LogoFadeLevel = 0;
  CornerLogoOn = 0;
  for (TextureSlot& slot : TextureSlots) slot = TextureSlot{};
  for (uint8_t& bits : AnimatedTextureBits) bits = 0;
  for (int32_t& tile : PictureTiles) tile = -1;
  LogoTexture = -1;
  FreeSavedPicture();
  for (BatchQueue& q : BatchQueues) q = BatchQueue{};
  PictureFade = PictureFadeState{};
  TickCounter = 0;
  PreviousFrameTick = 0;
  SavedBackBuffer = nullptr;
  WaterTint = 0;
}

void PowerVrLayerTest::SetUp() {
  ForgetPowerVrLayer();
  ScreenRecord.width = 640;
  ScreenRecord.height = 480;
  ScreenRecord.back_buffer = backBuffer_.data();
  // Red takes the index's low six bits and green its high six, so no two entries match: 200 gives
  // (8, 50, 63).
  for (int i = 0; i < 256; ++i) {
    GamePalette[i][0] = static_cast<uint8_t>(i & 63);
    GamePalette[i][1] = static_cast<uint8_t>((i >> 2) & 63);
    GamePalette[i][2] = 63;
  }
  Viewport.near_z = 20 * 16384;
  Viewport.focal = 300;
  Viewport.centre_x = 320;
  Viewport.centre_y = 240;
}

void PowerVrLayerTest::TearDown() {
  // Closing comes first because the reset overwrites the device and texture handles with -1
  // without releasing them.
  S_CloseScreenDevice();
  ForgetPowerVrLayer();
  // The buffer dies with the fixture, so the global must not keep pointing at it.
  ScreenRecord.back_buffer = nullptr;
}

void PowerVrLayerTest::Open(int32_t width, int32_t height) {
  S_InitRenderContext();
  ScreenRecord.width = static_cast<int16_t>(width);
  ScreenRecord.height = static_cast<int16_t>(height);
  S_OpenScreenDevice(width, height);
}

void PowerVrLayerTest::EmptyFrame() {
  BeginDeviceFrame();
  EndDeviceFrame();
}

void PowerVrLayerTest::FillTextureSlots(const std::vector<int32_t>& ages) {
  std::vector<uint8_t> map(256 * 256 * 4, 0);
  for (size_t s = 0; s < ages.size(); ++s) {
    CreateTextureMap(map.data(), 0, static_cast<int32_t>(s));
    // A fatal assertion leaves only this helper; the calling test runs on with the remaining slots
    // unfilled.
    ASSERT_GE(UploadTextureSlot(static_cast<int32_t>(s)), 0);
    TextureSlots[s].age = ages[s];
  }
}

std::vector<int> PowerVrLayerTest::SlotsWithTextures(int slots) {
  std::vector<int> alive;
  for (int s = 0; s < slots; ++s) {
    if (TextureSlots[s].handle != -1) alive.push_back(s);
  }
  return alive;
}

int16_t PowerVrLayerTest::ScreenRow(float sx, float sy, float z, int16_t shade) {
  ScreenVertex& v = ScreenVertexBuffer[ScreenVertexCount];
  v = ScreenVertex{};
  v.fview_z = z;
  // Inverts the projection with the focal length and centre from SetUp: sx 620 at z 600 gives 300
  // * 600 / 300 = 600.
  v.fview_x = (sx - 320) * z / 300;
  v.fview_y = (sy - 240) * z / 300;
  v.fscreen_x = sx;
  v.fscreen_y = sy;
  v.shade = shade;
  // Strict comparisons keep a vertex exactly on an edge, such as sx 640, unclipped.
  if (sx < 0) v.clip |= kClipLeft;
  if (sx > 640) v.clip |= kClipRight;
  if (sy < 0) v.clip |= kClipTop;
  if (sy > 480) v.clip |= kClipBottom;
  return static_cast<int16_t>(ScreenVertexCount++);
}

}  // namespace testsupport
