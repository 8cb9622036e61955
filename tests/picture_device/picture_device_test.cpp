// The picture routines in a program whose display shows pictures itself while its screen
// device is open: this program's variant record stands in for the display layer's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/dos_layer.h"
#include "platform/program_variant.h"
#include "render/pictures.h"
#include "render/view.h"

namespace {

int32_t device_open = 0;
std::vector<int32_t> shown;

int32_t IsDeviceOpen() {
  return device_open;
}

void ShowPicture(int32_t command) {
  shown.push_back(command);
}

}  // namespace

const ProgramVariant ThisProgram{.is_device_open = IsDeviceOpen, .show_picture = ShowPicture};

namespace {

// A frame of coded pixels and an empty picture buffer.
class PictureDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    ScreenRecord.width = 640;
    ScreenRecord.height = 480;
    ScreenRecord.back_buffer = static_cast<uint8_t*>(std::malloc(kBackBufferBytes));
    picture_.assign(kPictureBufferBytes, 0);
    PictureBuffer = picture_.data();
  }
  void TearDown() override {
    std::free(ScreenRecord.back_buffer);
    ScreenRecord = ScreenInfo{};
    PictureBuffer = nullptr;
    PictureBufferSize = 0;
    device_open = 0;
  }
  void Fill() {
    for (uint32_t i = 0; i < kBackBufferBytes; ++i) {
      ScreenRecord.back_buffer[i] = static_cast<uint8_t>(100 + i % 50);
    }
    std::fill(picture_.begin(), picture_.end(), 0);
    PictureBufferSize = kPictureBufferBytes;
    ResetPictureFade();
    shown.clear();
  }

  std::vector<uint8_t> picture_;
};

// With the device open the device grabs and shows the picture, and the software picture
// and frame are left alone; with it closed the software steps run, and the grab copies
// only into a buffer that has a size.
TEST_F(PictureDevice, AnOpenDeviceGrabsAndShowsThePictureItself) {
  struct Case {
    const char* name;
    int32_t open;
    int32_t size;
    std::vector<int32_t> shown;
    bool grabbed;
  } cases[] = {
      {"device open", 1, kPictureBufferBytes, {1, 1, 0}, false},
      {"device closed", 0, kPictureBufferBytes, {}, true},
      {"device closed, buffer without a size", 0, 0, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fill();
    device_open = c.open;
    PictureBufferSize = c.size;
    GrabScreenToPicture();
    BeginPictureDim(0);  // grabs too
    const bool grabbed = picture_[1] == 101 &&
                         picture_[kPictureBufferBytes - 1] == 100 + (kPictureBufferBytes - 1) % 50;
    EXPECT_EQ(grabbed, c.grabbed);
    if (!c.grabbed) {
      EXPECT_EQ(picture_, std::vector<uint8_t>(kPictureBufferBytes, 0));
    }
    std::memset(ScreenRecord.back_buffer, 7, kBackBufferBytes);
    CopyPicture();
    EXPECT_EQ(ScreenRecord.back_buffer[1], c.grabbed ? 101 : 7);
    EXPECT_EQ(shown, c.shown);
  }
}

}  // namespace
