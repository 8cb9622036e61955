// The PowerVR texture cache: level upload into slot descriptions, textures on demand, and
// the eviction order when the board's texture memory runs short.
#include "display/powervr/texture_cache.h"

#include <gtest/gtest.h>

#include <vector>

#include "display/display_layer.h"
#include "display/powervr/pictures.h"
#include "display/powervr/screen_device.h"
#include "tests/display/powervr/layer_fixture.h"
#include "world/level_data.h"

namespace {

class TextureCache : public testsupport::PowerVrLayerTest {
 protected:
  void SetUp() override {
    PowerVrLayerTest::SetUp();
    Open();
  }
  void Fill(const std::vector<int32_t>& ages) { FillTextureSlots(ages); }
  std::vector<int> Alive(int slots) { return SlotsWithTextures(slots); }
};

TEST_F(TextureCache, WithoutAPictureTheTilesGoFirst) {
  S_ShowPicture(1);  // frees every texture, then builds the tiles
  ASSERT_NE(PictureTiles[5], -1);
  Fill({5, 6});
  const int textures = pc::SglState().textures;
  PictureShownThisFrame = 0;
  EXPECT_EQ(EvictOldestTextures(), 1);
  for (int32_t tile : PictureTiles) EXPECT_EQ(tile, -1);
  // Deleted on the board, not only forgotten: their memory is the point of it.
  EXPECT_EQ(pc::SglState().textures, textures - kPictureTileCount);
  EXPECT_EQ(Alive(2), (std::vector<int>{0, 1}));
}

TEST_F(TextureCache, WithAPictureUpToSixOldestSlotsGoNeverThisFramesOnes) {
  //        slot: 0  1  2  3  4  5  6  7  8  9
  Fill({9, 3, 3, kSlotUsedAge, 1, 7, 8, 2, 4, 20});
  PictureShownThisFrame = 1;
  EXPECT_EQ(EvictOldestTextures(), 1);
  // Ages 1, 2, 3 (slot 1 before slot 2), 3, 4, 7; the used slot 3 stays.
  EXPECT_EQ(Alive(10), (std::vector<int>{0, 3, 6, 9}));
  EXPECT_EQ(EvictOldestTextures(), 1);
  EXPECT_EQ(Alive(10), (std::vector<int>{3}));
  EXPECT_EQ(EvictOldestTextures(), 0);
}

TEST_F(TextureCache, ShortMemoryEvictsThenStepsTheQualityDown) {
  std::vector<uint8_t> map(256 * 256 * 4, 0);
  CreateTextureMap(map.data(), 0, 10);
  PictureShownThisFrame = 1;
  // Room for a quality-2 texture but under the threshold: no eviction helps (nothing to
  // evict), the full form is not tried, the next one fits.
  pc::SetSglTextureMemory(pc::SglFreeTextureMemory() - (4 << 20) + 200000);
  EXPECT_GE(UploadTextureSlot(10), 0);
  EXPECT_EQ(TextureSlots[10].description.quality, 2);
  // Nothing left: every form fails and the slot stays empty, to be tried again.
  pc::SetSglTextureMemory(0);
  TextureSlots[10].handle = -1;
  CreateTextureMap(map.data(), 0, 11);
  EXPECT_EQ(UploadTextureSlot(11), -1);
  EXPECT_EQ(TextureSlots[11].description.quality, 0);
}

TEST_F(TextureCache, FrameStartAgesAndUseMarks) {
  Fill({0});
  BeginDeviceFrame();
  EXPECT_EQ(TextureSlots[0].age, 0);
  UseTextureSlot(0);
  EXPECT_EQ(TextureSlots[0].age, kSlotUsedAge);
  EndDeviceFrame();
  BeginDeviceFrame();
  EXPECT_EQ(TextureSlots[0].age, kSlotUsedAge - 1);
  EndDeviceFrame();
  EXPECT_EQ(UseTextureSlot(64), -1);
  EXPECT_EQ(UseTextureSlot(-1), -1);
}

TEST_F(TextureCache, UploadMakesOnlyTheDescriptionsFacesNeed) {
  // Page 0: opaque faces only. Page 1: a transparent-attribute face over texels without
  // index 0 (it becomes opaque) and one over index 0.
  std::vector<uint8_t> page0(65536, 3), page1(65536, 3);
  page1[20 * 256 + 20] = 0;
  TexturePageTable[0] = page0.data();
  TexturePageTable[1] = page1.data();
  ObjectTextureCount = 4;
  const auto face = [](uint16_t page, uint16_t attribute, uint16_t at) {
    ObjectTexture t{};
    t.texture_page = page;
    t.draw_attribute = attribute;
    t.corner[0] = {at, at};
    t.corner[1] = {static_cast<uint16_t>(at + 0x800), at};
    t.corner[2] = {static_cast<uint16_t>(at + 0x800), static_cast<uint16_t>(at + 0x800)};
    t.corner[3] = {at, static_cast<uint16_t>(at + 0x800)};
    return t;
  };
  ObjectTextureTable[0] = face(0, 0, 0x1000);
  ObjectTextureTable[1] = face(1, 1, 0x4000);
  ObjectTextureTable[2] = face(1, 1, 0x1000);
  // One past the page flags' last entry: no page of ours, so nothing to mark.
  ObjectTextureTable[3] = face(kTransparentSlots, 1, 0x1000);
  SpriteTextureCount = 0;
  AnimTextureRanges = nullptr;
  AnimTextureRangeWords = 0;
  S_UploadTexturePages(nullptr, 2);
  EXPECT_NE(TextureSlots[0].description.memory, 0u);
  EXPECT_EQ(TextureSlots[32].description.memory, 0u);
  EXPECT_EQ(ObjectTextureTable[1].draw_attribute, 0);
  EXPECT_EQ(ObjectTextureTable[2].draw_attribute, 1);
  EXPECT_NE(TextureSlots[1].description.memory, 0u);
  EXPECT_NE(TextureSlots[33].description.memory, 0u);
  EXPECT_EQ(TextureSlots[33].description.kind, pc::kSglMapTransparent);
  EXPECT_EQ(PageFlags[1], 3);
  // Corners were pulled in by 1.25 texels.
  EXPECT_EQ(ObjectTextureTable[0].corner[0].u, 0x1000 + 320);
  for (const TextureSlot& slot : TextureSlots) EXPECT_EQ(slot.handle, -1);  // none made yet
  // A second upload gives back every map it made.
  S_UploadTexturePages(nullptr, 0);
  EXPECT_EQ(pc::SglState().maps, 0);
}

TEST_F(TextureCache, AnimatedRangesMarkTheirTextures) {
  std::vector<uint16_t> ranges = {2, 1, 5, 6, 0, 2047};
  AnimTextureRanges = ranges.data();
  AnimTextureRangeWords = static_cast<int32_t>(ranges.size());
  MarkAnimatedTextures();
  for (int32_t index : {5, 6, 2047}) EXPECT_EQ(IsTextureAnimated(index), 1) << index;
  for (int32_t index : {0, 4, 7, 2048}) EXPECT_EQ(IsTextureAnimated(index), 0) << index;
  AnimTextureRanges = nullptr;
  AnimTextureRangeWords = 0;
}

}  // namespace
