// The screen device, texture cache and pictures with their numbers: the mode list's memory
// boundary, cap and unreadable controller list, the page settings, the level screen, the
// logo's title rule, the eviction order and threshold, the upload's steps, the grab's
// channels and the corner quads, and the level textures that overflow the board in play.
#include <gtest/gtest.h>

#include <vector>

#include "display/display_layer.h"
#include "display/powervr/batches.h"
#include "display/powervr/pictures.h"
#include "display/powervr/screen_device.h"
#include "display/powervr/texture_cache.h"
#include "frontend/inventory.h"
#include "pc/faults.h"
#include "platform/dos_layer.h"
#include "render/pictures.h"
#include "render/view.h"
#include "tests/display/powervr/layer_fixture.h"
#include "world/level_data.h"

namespace {

using testsupport::PowerVrLayerTest;

constexpr int32_t kBoardTextureMemory = 4 * 1024 * 1024;
constexpr int32_t kFullTextureCost = 256 * 256 * 8 / 3;

// A 16-bit 5:6:5 mode of its own number.
pc::SglModeEntry Mode(int32_t width, int32_t height) {
  static int32_t number = 0x200;
  return {number++, width, height, 16, 5, 6, 5};
}

std::vector<pc::SglDrawCall> CallsWith(int32_t texture) {
  std::vector<pc::SglDrawCall> out;
  for (const pc::SglDrawCall& call : pc::SglFrameCalls()) {
    if (call.texture == texture) out.push_back(call);
  }
  return out;
}

struct Corner {
  float x, y, u, v;
};
void ExpectCorners(const pc::SglDrawCall& call, const std::vector<Corner>& corners) {
  ASSERT_EQ(call.vertices.size(), corners.size());
  for (size_t i = 0; i < corners.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(call.vertices[i].x, corners[i].x);
    EXPECT_FLOAT_EQ(call.vertices[i].y, corners[i].y);
    EXPECT_FLOAT_EQ(call.vertices[i].u, corners[i].u);
    EXPECT_FLOAT_EQ(call.vertices[i].v, corners[i].v);
  }
}

class LayerNumbers : public PowerVrLayerTest {
 protected:
  void Fill(const std::vector<int32_t>& ages) { FillTextureSlots(ages); }
  std::vector<int> Alive(int slots) { return SlotsWithTextures(slots); }
  // The board's texture memory set so that exactly `free` bytes are free.
  void LeaveFree(int32_t free) {
    const int32_t used = textureMemory_ - pc::SglFreeTextureMemory();
    textureMemory_ = used + free;
    pc::SetSglTextureMemory(textureMemory_);
  }
  int32_t textureMemory_ = kBoardTextureMemory;
};

// Two pages of 512x384 take 786432 bytes, 12 units of 64 KB: kept on a board of exactly that
// much video memory, not on one 64 KB smaller.
TEST_F(LayerNumbers, ModeListKeepsModesThatFitVideoMemoryExactly) {
  pc::SetSglVesaModes({Mode(320, 240), Mode(512, 384)});
  pc::SetSglVideoMemory(786432);
  Open(320, 240);
  EXPECT_EQ(ModeCount, 2);
  S_CloseScreenDevice();
  pc::SetSglVideoMemory(786432 - 65536);
  S_OpenScreenDevice(320, 240);
  EXPECT_EQ(ModeCount, 1);
}

TEST_F(LayerNumbers, ModeListSidesUpTo1024) {
  pc::SetSglVesaModes({Mode(1024, 600), Mode(1025, 600), Mode(600, 1024), Mode(600, 1025),
                       Mode(640, 480)});
  Open();
  ASSERT_EQ(ModeCount, 3);
  EXPECT_EQ(ModeList[0].width, 1024);
  EXPECT_EQ(ModeList[1].height, 1024);
  EXPECT_EQ(CurrentModeIndex, 2);
}

TEST_F(LayerNumbers, ModeListHoldsTwentyAndThe640x480RequestPointsAtItsOwnEntry) {
  std::vector<pc::SglModeEntry> modes;
  for (int i = 0; i < 21; ++i) modes.push_back(Mode(320, 200 + i));
  modes.push_back(Mode(640, 480));  // the 22nd: not kept
  pc::SetSglVesaModes(modes);
  CurrentModeIndex = 7;
  Open(640, 480);
  ASSERT_EQ(ModeCount, 20);
  EXPECT_EQ(ModeList[19].height, 219);
  EXPECT_EQ(CurrentModeIndex, 7);  // no 640x480 entry: the index stays
  S_CloseScreenDevice();
  // Only the 640x480 mode itself is the request's entry, not another 640 wide one.
  pc::SetSglVesaModes({Mode(640, 480), Mode(640, 400)});
  S_OpenScreenDevice(640, 480);
  EXPECT_EQ(CurrentModeIndex, 0);
  S_CloseScreenDevice();
  // Another request leaves the index alone.
  CurrentModeIndex = 5;
  pc::SetSglVesaModes({Mode(800, 600), Mode(640, 480)});
  S_OpenScreenDevice(800, 600);
  EXPECT_EQ(CurrentModeIndex, 5);
}

TEST_F(LayerNumbers, AnUnreadableControllerListKeepsTheModesKnown) {
  pc::SetSglVesaModes({Mode(800, 600), Mode(640, 480)});
  Open();
  ASSERT_EQ(ModeCount, 2);
  S_CloseScreenDevice();
  pc::SetFault("sgl-vesa-list");
  S_OpenScreenDevice(640, 480);
  EXPECT_TRUE(S_IsDeviceOpen());
  ASSERT_EQ(ModeCount, 2);
  EXPECT_EQ(ModeList[0].width, 800);
  EXPECT_EQ(ModeList[1].width, 640);
}

// The page setting is the page count less one for the size asked, the page count itself for
// the 640x480 retry (one page asked gives the board a setting of 1 there: two pages).
TEST_F(LayerNumbers, PageSettingsOfTheOpenAndTheFallback) {
  struct Case {
    int32_t pages;
    bool fallback;
    int boardPages;
    int32_t pageIndex;
  } cases[] = {{1, false, 1, 0}, {2, false, 2, 1}, {1, true, 2, 0}, {2, true, 2, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pages << " pages, fallback " << c.fallback);
    pc::ClearFaults();
    if (c.fallback) pc::SetFault("sgl-device-800x600");
    DisplayPageCount = c.pages;
    Open(800, 600);
    EXPECT_EQ(pc::SglState().pages, c.boardPages);
    EXPECT_EQ(pc::SglState().width, c.fallback ? 640 : 800);
    EXPECT_EQ(PageIndex, c.pageIndex);
    S_CloseScreenDevice();
  }
}

TEST_F(LayerNumbers, TheLevelScreenOpensTheDeviceAndFreesTheScreenKeys) {
  S_InitRenderContext();
  WindowOverridden = 1;
  S_PrepareLevelScreen();
  EXPECT_TRUE(S_IsDeviceOpen());
  EXPECT_EQ(WindowOverridden, 0);
}

TEST_F(LayerNumbers, FrameStartWithoutAPicture) {
  Open();
  SglContext.tint = 1;
  BeginDeviceFrame();
  EXPECT_EQ(FlagWords[kW0], 0x80001u);
  EXPECT_EQ(FlagWords[kW1], 0x80003u);
  EXPECT_EQ(FlagWords[kW2], 0u);
  EXPECT_EQ(FlagWords[kW3], 0x80002u);
  EXPECT_EQ(FlagWords[kW4], 0x80000u);
  EXPECT_EQ(SglContext.tint, 0);
  S_ShowPicture(0);
  EndDeviceFrame();
  EXPECT_EQ(PictureShownThisFrame, 0);
}

// The title ring brings the logo in only while its picture is shown.
TEST_F(LayerNumbers, TheTitleRingFadesTheLogoInOnlyWithItsPicture) {
  Open();
  InventoryChoice.ring_mode = kRingTitle;
  for (int i = 0; i < 3; ++i) EmptyFrame();
  EXPECT_EQ(LogoFadeLevel, 0);
  for (int i = 0; i < 3; ++i) {
    BeginDeviceFrame();
    S_ShowPicture(0);
    EndDeviceFrame();
  }
  EXPECT_EQ(LogoFadeLevel, 6);
  InventoryChoice.ring_mode = kRingGame;
  BeginDeviceFrame();
  S_ShowPicture(0);
  EndDeviceFrame();
  EXPECT_EQ(LogoFadeLevel, 4);
}

TEST_F(LayerNumbers, EqualAgesGoInSlotOrder) {
  Open();
  //    slot: 0  1  2  3  4  5  6
  Fill({1, 2, 3, 4, 5, 9, 9});
  PictureShownThisFrame = 1;
  EXPECT_EQ(EvictOldestTextures(), 1);
  EXPECT_EQ(Alive(7), (std::vector<int>{6}));
}

// Below 436905 free bytes a slot's texture first makes room; at exactly that it does not,
// and the full form is tried.
TEST_F(LayerNumbers, TheFreeMemoryThresholdOnItsBoundary) {
  Open();
  Fill({5});
  std::vector<uint8_t> map(256 * 256 * 4, 0);
  CreateTextureMap(map.data(), 0, 1);
  PictureShownThisFrame = 1;
  LeaveFree(kTextureMemoryThreshold);
  ASSERT_GE(UploadTextureSlot(1), 0);
  EXPECT_EQ(Alive(2), (std::vector<int>{0, 1}));
  EXPECT_EQ(TextureSlots[1].description.quality, 3);
  pc::SglDeleteTexture(TextureSlots[1].handle);
  TextureSlots[1].handle = -1;
  LeaveFree(kTextureMemoryThreshold - 1);
  ASSERT_GE(UploadTextureSlot(1), 0);
  EXPECT_EQ(Alive(2), (std::vector<int>{1}));
  EXPECT_EQ(TextureSlots[1].description.quality, 3);
  // Nothing to make room with and one byte short: the full form is not tried.
  pc::SglDeleteTexture(TextureSlots[1].handle);
  TextureSlots[1].handle = -1;
  LeaveFree(kTextureMemoryThreshold - 1);
  ASSERT_GE(UploadTextureSlot(1), 0);
  EXPECT_EQ(TextureSlots[1].description.quality, 2);
}

TEST_F(LayerNumbers, UploadDeletesTheOldTexturesAndBleedsTransparentPages) {
  Open();
  Fill({1, 2, 3});
  const int before = pc::SglState().textures;
  // Page 0: index 3 everywhere but one texel of index 0, under a transparent face.
  std::vector<uint8_t> page(65536, 3);
  page[10 * 256 + 10] = 0;
  TexturePageTable[0] = page.data();
  ObjectTextureCount = 1;
  ObjectTexture& t = ObjectTextureTable[0];
  t = ObjectTexture{};
  t.draw_attribute = 1;
  t.corner[0] = {0x0400, 0x0400};
  t.corner[1] = {0x2000, 0x0400};
  t.corner[2] = {0x2000, 0x2000};
  t.corner[3] = {0x0400, 0x2000};
  SpriteTextureCount = 0;
  AnimTextureRanges = nullptr;
  AnimTextureRangeWords = 0;
  S_UploadTexturePages(nullptr, 1);
  EXPECT_EQ(pc::SglState().textures, before - 3);
  for (int s = 0; s < 3; ++s) EXPECT_EQ(TextureSlots[s].handle, -1) << s;
  EXPECT_EQ(TextureSlots[0].description.memory, 0u);  // no opaque face on the page
  const std::vector<uint8_t> texels = pc::SglMapTexels(TextureSlots[32].description.memory);
  ASSERT_EQ(texels.size(), 256u * 256 * 4);
  const uint8_t* hole = &texels[(10 * 256 + 10) * 4];
  // Palette 3 is (3, 0, 63): its neighbours' colour, the texel still transparent.
  EXPECT_EQ(hole[0], 12);
  EXPECT_EQ(hole[1], 0);
  EXPECT_EQ(hole[2], 255);
  EXPECT_NE(hole[3], 0);
}

TEST_F(LayerNumbers, ANewPictureFreesEveryTexture) {
  Open();
  Fill({1, 2});
  S_ShowPicture(1);
  EXPECT_EQ(Alive(2), std::vector<int>{});
  EXPECT_NE(TextureSlots[1].description.memory, 0u);
  for (int32_t tile : PictureTiles) EXPECT_NE(tile, -1);
  S_ShowPicture(0);  // only shows them
  for (int32_t tile : PictureTiles) EXPECT_NE(tile, -1);
}

// Pure green and pure blue pages come back unchanged through the grab's texels.
TEST_F(LayerNumbers, TheGrabKeepsEachChannel) {
  Open();
  InventoryChoice.ring_mode = kRingGame;
  PictureFade = PictureFadeState{16 << 16, 16 << 16, 0};
  auto* page = reinterpret_cast<uint16_t*>(ScreenRecord.back_buffer);
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) page[y * 640 + x] = x < 320 ? 0x07E0 : (y < 240 ? 0x001F : 0xF800);
  }
  S_ShowPicture(1);
  BeginDeviceFrame();
  EndDeviceFrame();
  const std::vector<uint16_t> shown = pc::SglShownPixels();
  EXPECT_EQ(shown[100 * 640 + 100], 0x07E0);
  EXPECT_EQ(shown[100 * 640 + 500], 0x001F);
  EXPECT_EQ(shown[400 * 640 + 500], 0xF800);
}

TEST_F(LayerNumbers, TheCornerQuadTheLogoAndTheTiles) {
  Open();
  InventoryChoice.ring_mode = kRingGame;
  S_ShowPicture(1);
  BeginDeviceFrame();
  S_ShowPicture(0);
  EndDeviceFrame();
  const std::vector<pc::SglDrawCall> corner = CallsWith(LogoTexture);
  ASSERT_EQ(corner.size(), 1u);  // the logo is not faded in
  ExpectCorners(corner[0], {{0, 0, 0.1f, 0.1f}, {4, 0, 0.2f, 0.1f}, {4, 4, 0.2f, 0.2f}, {0, 4, 0.1f, 0.2f}});
  EXPECT_EQ(corner[0].flags, 0x80402u);
  for (const pc::SglVertex& v : corner[0].vertices) {
    EXPECT_EQ(v.colour, 0u);
    EXPECT_FLOAT_EQ(v.inverseDepth, 0.00001f);
  }
  const std::vector<pc::SglDrawCall> tile = CallsWith(PictureTiles[4]);
  ASSERT_EQ(tile.size(), 1u);
  ExpectCorners(tile[0], {{256, 256, 0.001f, 0.001f}, {512, 256, 0.999f, 0.001f},
                          {512, 512, 0.999f, 0.999f}, {256, 512, 0.0f, 0.999f}});
  EXPECT_FLOAT_EQ(tile[0].vertices[0].inverseDepth, 0.0001f);

  BeginDeviceFrame();
  LogoFadeLevel = 256;
  DrawCornerLogo();
  const std::vector<pc::SglDrawCall> logo = CallsWith(LogoTexture);
  ASSERT_EQ(logo.size(), 1u);
  ExpectCorners(logo[0], {{586, 410, 0.001f, 0.999f}, {634, 410, 0.999f, 0.999f},
                          {634, 474, 0.999f, 0.001f}, {586, 474, 0.001f, 0.001f}});
  EXPECT_FLOAT_EQ(logo[0].vertices[0].inverseDepth, 1.0f);
  EndDeviceFrame();
}

// A level of 32 pages, every one used by opaque faces: 20 of its textures fill most of the
// 4 MB board; when the view turns to the other 12, the oldest must make room in play, so
// every face keeps its texture at full quality.
TEST_F(LayerNumbers, LevelTexturesThatOverflowTheBoardAreEvictedInPlay) {
  Open();
  std::vector<std::vector<uint8_t>> pages(32, std::vector<uint8_t>(65536, 3));
  ObjectTextureCount = 32;
  for (int n = 0; n < 32; ++n) {
    TexturePageTable[n] = pages[n].data();
    ObjectTexture& t = ObjectTextureTable[n];
    t = ObjectTexture{};
    t.texture_page = static_cast<uint16_t>(n);
    t.corner[1].u = 0x4000;
    t.corner[2] = {0x4000, 0x4000};
    t.corner[3].v = 0x4000;
  }
  SpriteTextureCount = 0;
  AnimTextureRanges = nullptr;
  AnimTextureRangeWords = 0;
  S_UploadTexturePages(nullptr, 32);
  // Room for 20 full textures and a little, not for 32.
  ASSERT_GT(pc::SglFreeTextureMemory(), 20 * kFullTextureCost + kTextureMemoryThreshold / 2);
  ASSERT_LT(pc::SglFreeTextureMemory(), 26 * kFullTextureCost);
  // One small quad per texture, each a batch of its own.
  const auto drawFrame = [](int first, int last) {
    BeginDeviceFrame();
    ScreenVertexCount = 0;
    std::vector<int16_t> list;
    for (int n = first; n <= last; ++n) {
      const float x = static_cast<float>(20 * (n - first));
      const float xs[4] = {x, x + 8, x + 8, x}, ys[4] = {10, 10, 18, 18};
      for (int i = 0; i < 4; ++i) {
        ScreenVertex& v = ScreenVertexBuffer[ScreenVertexCount];
        v = ScreenVertex{};
        v.fscreen_x = xs[i];
        v.fscreen_y = ys[i];
        v.fview_z = 1000.0f * 16384;
        list.push_back(static_cast<int16_t>(ScreenVertexCount++));
      }
      list.push_back(static_cast<int16_t>(n));
    }
    BatchTexturedQuads(list.data(), last - first + 1);
    FlushAllBatchQueues();
    std::vector<int> missing;
    for (const pc::SglDrawCall& call : pc::SglFrameCalls()) {
      if (call.flags == 0x80003u && call.texture < 0) missing.push_back(call.count);
    }
    EndDeviceFrame();
    return missing;
  };
  EXPECT_EQ(drawFrame(0, 19), std::vector<int>{});
  EXPECT_EQ(drawFrame(20, 31), std::vector<int>{});
  for (int n = 20; n < 32; ++n) {
    EXPECT_NE(TextureSlots[n].handle, -1) << n;
    EXPECT_EQ(TextureSlots[n].description.quality, 3) << n;
  }
  // Back to the first view: what went comes back, what this frame uses stays.
  EXPECT_EQ(drawFrame(0, 19), std::vector<int>{});
  for (int n = 0; n < 20; ++n) EXPECT_NE(TextureSlots[n].handle, -1) << n;
}

}  // namespace
