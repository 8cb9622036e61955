#include "display/powervr/screen_keys.h"

#include <cstdio>
#include <vector>

#include "display/powervr/screen_device.h"
#include "display/powervr/startup.h"
#include "pc/sgl_library.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "render/view.h"
#include "world/camera.h"

int32_t CameraDistance = kCameraDistance;
int32_t ScreenshotCounter = 1;

namespace {

constexpr uint8_t kKeyF1 = 0x3B;
constexpr uint8_t kKeyF2 = 0x3C;
constexpr uint8_t kKeyF3 = 0x3D;
constexpr uint8_t kKeyF4 = 0x3E;
constexpr uint8_t kKeyF7 = 0x41;
constexpr uint8_t kKeyF8 = 0x42;
constexpr uint8_t kKeyZ = 0x2C;
constexpr uint8_t kKeyX = 0x2D;
constexpr int32_t kDistanceStep = 10;
constexpr int32_t kNearestDistance = 100;

// The screen record takes the mode, and the device is opened again at it.
void ApplyMode(int32_t width, int32_t height) {
  ScreenRecord.width = static_cast<int16_t>(width);
  ScreenRecord.height = static_cast<int16_t>(height);
  ToggleResolution();
  UserResolutionMode = 1;
}

void StepMode(int32_t step) {
  const int32_t index = CurrentModeIndex + step;
  if (index < 0 || index >= ModeCount) return;
  CurrentModeIndex = index;
  ApplyMode(ModeList[index].width, ModeList[index].height);
}

// 640x480 with the other page count. Without a 640x480 mode in the list the index stays
// where it is, as a device open leaves it.
void TogglePages() {
  for (int32_t i = 0; i < ModeCount; ++i) {
    if (ModeList[i].width == 640 && ModeList[i].height == 480) {
      CurrentModeIndex = i;
      break;
    }
  }
  DisplayPageCount = DisplayPageCount == 2 ? 1 : 2;
  ApplyMode(640, 480);
}

}  // namespace

void CameraDistanceKeys() {
  if (IsKeyDown(kKeyZ) && CameraDistance > kNearestDistance) CameraDistance -= kDistanceStep;
  if (IsKeyDown(kKeyX)) CameraDistance += kDistanceStep;
}

void ScreenKeys() {
  uint8_t key = 0;
  if (IsKeyDown(kKeyF1)) {
    key = kKeyF1;
    StepMode(-1);
  } else if (IsKeyDown(kKeyF2)) {
    key = kKeyF2;
    StepMode(1);
  } else if (IsKeyDown(kKeyF8)) {
    key = kKeyF8;
    TogglePages();
  } else if (IsKeyDown(kKeyF3)) {
    key = kKeyF3;
    FrameRateLineOn = !FrameRateLineOn;
  } else if (IsKeyDown(kKeyF4)) {
    key = kKeyF4;
    CornerLogoOn = !CornerLogoOn;
  } else if (IsKeyDown(kKeyF7) && ScreenshotsAllowed) {
    key = kKeyF7;
    WriteScreenshot();
  }
  if (key != 0) WaitForKeyRelease(key);
}

void WriteScreenshot() {
  // Without a device the record's buffer holds 8-bit pixels, not a 16-bit page to read.
  if (!S_IsDeviceOpen()) return;
  char name[32];
  std::snprintf(name, sizeof name, "krel%d.raw", ScreenshotCounter);
  ++ScreenshotCounter;
  // The record names the page shown last; the device's size is the mode's. The board draws
  // it before it is read.
  pc::SglSettle();
  const auto* page = reinterpret_cast<const uint16_t*>(ScreenRecord.back_buffer);
  const size_t pixels = static_cast<size_t>(DeviceWidth) * static_cast<size_t>(DeviceHeight);
  std::vector<uint8_t> image(pixels * 3);
  for (size_t i = 0; i < pixels; ++i) {
    const uint16_t p = page[i];
    image[i * 3] = static_cast<uint8_t>((p & 0xF800) >> 8);
    image[i * 3 + 1] = static_cast<uint8_t>((p & 0x07E0) >> 3);
    image[i * 3 + 2] = static_cast<uint8_t>((p & 0x001F) << 3);
  }
  // A grab is written whole or not at all, and the player is told which one was not.
  if (const WholeFileFailure failure =
          ReplaceWholeFile(name, image.data(), static_cast<uint32_t>(image.size()))) {
    SaveNotWritten("WriteScreenshot", name, failure);
  }
}
