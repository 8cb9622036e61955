// The PowerVR layer as at program load, with an 8-bit back buffer for the screen record and
// a level-like palette, for tests that open the screen device.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace testsupport {

// Every piece of the layer's state back to its program-load value (no device, two pages,
// no textures, no picture, empty queues), the tick counter at 0, no water tint.
void ForgetPowerVrLayer();

class PowerVrLayerTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Opens a device of this size after the render context is set up.
  void Open(int32_t width = 640, int32_t height = 480);
  // One frame with nothing drawn.
  void EmptyFrame();
  // Texture slots 0..n-1 with descriptions and textures, ages as given.
  void FillTextureSlots(const std::vector<int32_t>& ages);
  // The slots below `slots` that hold a texture.
  std::vector<int> SlotsWithTextures(int slots);
  // A screen row at (sx, sy), view depth z, with view x and y as the device projects them
  // and the clip flags of the 640x480 screen's edges; returns its index.
  int16_t ScreenRow(float sx, float sy, float z, int16_t shade);
  std::vector<uint8_t> backBuffer_ = std::vector<uint8_t>(640 * 480, 7);
};

}  // namespace testsupport
