// The board draws a rendered frame when its page is looked at: the program's own reads of
// the shown page (the screenshot key, the background grab) see the frame just rendered.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "display/powervr/batches.h"
#include "display/powervr/pictures.h"
#include "display/powervr/screen_device.h"
#include "display/powervr/screen_keys.h"
#include "frontend/inventory.h"
#include "pc/drives.h"
#include "pc/sgl_library.h"
#include "tests/display/powervr/layer_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

class KeptFrames : public testsupport::PowerVrLayerTest {
 protected:
  void SetUp() override {
    PowerVrLayerTest::SetUp();
    pc::SetCurrentDirectoryFolder(dir_.path());
  }
  // A frame that only fills the screen with one flat colour; nothing looks at it.
  void FilledFrame(uint32_t colour) {
    BeginDeviceFrame();
    pc::SglVertex v[4];
    for (int i = 0; i < 4; ++i) {
      v[i].x = (i == 1 || i == 2) ? static_cast<float>(DeviceWidth) : 0.0f;
      v[i].y = i >= 2 ? static_cast<float>(DeviceHeight) : 0.0f;
      v[i].inverseDepth = 0.5f;
      v[i].colour = colour;
    }
    const int32_t quad[4] = {0, 1, 2, 3};
    SendFacesNow(v, 4, quad, 1, 4, 0, -1);
    EndDeviceFrame();
  }
  testsupport::TempDir dir_;
};

TEST_F(KeptFrames, TheScreenshotReadsTheFrameJustRendered) {
  ScreenshotCounter = 1;
  for (int pages : {2, 1}) {
    SCOPED_TRACE(::testing::Message() << pages << " pages");
    DisplayPageCount = pages;
    Open();
    FilledFrame(0xFF00FF00u);
    FilledFrame(0xFFFF0000u);
    const int32_t number = ScreenshotCounter;
    WriteScreenshot();
    std::ifstream in(dir_.path() / ("krel" + std::to_string(number) + ".raw"), std::ios::binary);
    const std::vector<uint8_t> shot{std::istreambuf_iterator<char>(in), {}};
    ASSERT_EQ(shot.size(), 640u * 480 * 3);
    for (size_t at : {size_t{0}, size_t{320 * 3}, shot.size() - 3}) {
      EXPECT_EQ(shot[at], 248) << at;
      EXPECT_EQ(shot[at + 1], 0) << at;
      EXPECT_EQ(shot[at + 2], 0) << at;
    }
    S_CloseScreenDevice();
  }
}

TEST_F(KeptFrames, TheBackgroundGrabReadsTheFrameJustRendered) {
  InventoryChoice.ring_mode = kRingGame;
  Open();
  FilledFrame(0xFF0000FFu);
  S_ShowPicture(1);
  // The tiles made from the grab fill the next frame.
  BeginDeviceFrame();
  EndDeviceFrame();
  const std::vector<uint16_t> shown = pc::SglShownPixels();
  for (size_t at : {size_t{100 * 640 + 100}, size_t{400 * 640 + 600}}) {
    EXPECT_EQ(shown[at] >> 11, 0) << at;
    EXPECT_GE(shown[at] & 0x1F, 30) << at;
  }
}

}  // namespace
