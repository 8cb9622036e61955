// Shared screen steps as the PowerVR programs run them: the picture buffer that follows the
// screen's size, the blank that does nothing, open device or not, the controls page laid out on
// the window's centre, and the follow camera's distance taken from the Z and X keys.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "display/powervr/screen_device.h"
#include "display/powervr/screen_keys.h"
#include "frontend/inventory.h"
#include "frontend/ring_pages.h"
#include "pc/adapter.h"
#include "pc/machine.h"
#include "pc/sgl_library.h"
#include "platform/dos_layer.h"
#include "platform/input.h"
#include "platform/screen_modes.h"
#include "render/screen_draw.h"
#include "render/text_strings.h"
#include "render/view.h"
#include "tests/display/powervr/layer_fixture.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/fixtures/three_rooms_fixture.h"
#include "world/camera.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::PowerVrLayerTest;

class GameWindow : public PowerVrLayerTest {};

// The buffer grows with the screen and keeps its size when the screen shrinks again.
TEST_F(GameWindow, PictureBufferFollowsTheScreenSize) {
  struct Step {
    int16_t width, height;
    int32_t size;
  } steps[] = {{640, 480, 307200}, {1024, 768, 786432}, {512, 384, 786432}, {800, 600, 786432}};
  for (const Step& s : steps) {
    SCOPED_TRACE(::testing::Message() << s.width << "x" << s.height);
    ScreenRecord.width = s.width;
    ScreenRecord.height = s.height;
    SetupGameWindow();
    ASSERT_NE(PictureBuffer, nullptr);
    EXPECT_EQ(PictureBufferSize, s.size);
    PictureBuffer[PictureBufferSize - 1] = 1;  // the whole size is there to write
  }
}

// With a device open the next frame covers the screen: the palette and the shown page stay
// as they are and no time goes by in a fade.
TEST_F(GameWindow, BlankScreenLeavesAnOpenDeviceAlone) {
  Open();
  EmptyFrame();
  auto* page = reinterpret_cast<uint16_t*>(ScreenRecord.back_buffer);
  page[100] = 0x1234;
  uint8_t palette[256][3];
  std::memcpy(palette, GamePalette, sizeof palette);
  const uint32_t ticks = TickCounter;
  BlankScreen();
  EXPECT_EQ(std::memcmp(palette, GamePalette, sizeof palette), 0);
  EXPECT_EQ(page[100], 0x1234);
  EXPECT_EQ(TickCounter, ticks);
}

// Without a device, as after the end movie, the 8-bit screen keeps its picture and colours too:
// the blank is the program's, whatever the device's state.
TEST(PowerVrBlank, LeavesTheEightBitScreenAloneWithoutADevice) {
  pc::InstallMachine();
  ScreenRecord = ScreenInfo{};
  ScreenRecord.width = 640;
  ScreenRecord.height = 480;
  S_InitDosLayer(&ScreenRecord, 0x1A);
  ASSERT_EQ(S_IsDeviceOpen(), 0);
  std::memset(GamePalette, 40, sizeof GamePalette);
  S_StartPaletteFade(0, &GamePalette[0][0]);
  S_WaitPaletteFade();
  std::memset(ScreenRecord.back_buffer, 9, kBackBufferBytes);
  S_CopyBackBuffer();
  const auto dac = pc::Adapter().dac;
  const uint32_t ticks = TickCounter;
  BlankScreen();
  for (const auto& entry : GamePalette) ASSERT_EQ(entry[0] | entry[1] | entry[2], 40);
  EXPECT_EQ(pc::Adapter().dac, dac);
  for (uint32_t i = 0; i < kBackBufferBytes; ++i) ASSERT_EQ(ScreenRecord.back_buffer[i], 9);
  EXPECT_EQ(TickCounter, ticks);
  S_ShutdownDosLayer();
  std::free(ScreenRecord.back_buffer);
  ScreenRecord = ScreenInfo{};
}

// The columns share the centred box's centre, half the window's width, at every mode.
TEST_F(GameWindow, ControlsPageColumnsAreCentredOnTheWindow) {
  for (int16_t width : {640, 1024}) {
    SCOPED_TRACE(width);
    ClearTextStrings();
    ResolutionMode = 1;
    DebouncedInput = 0;
    SetupViewport(0, 0, width, width * 3 / 4, 10, 20480, 80, width, nullptr);
    ControlKeysScreen(nullptr);
    const auto x_of = [](const char* text) {
      for (const TextString& t : TextStringTable.slots) {
        if ((t.flags & kTextInUse) && std::strcmp(t.text, text) == 0) return t.x;
      }
      return static_cast<int16_t>(-1);
    };
    EXPECT_EQ(x_of("Run"), width / 2 - 130);
    EXPECT_EQ(x_of("Jump"), width / 2 + 90);
    DebouncedInput = kInputDeselect;
    ControlKeysScreen(nullptr);  // frees the page's texts
  }
  DebouncedInput = 0;
  ClearTextStrings();
}

// After every update the follow camera takes the distance the keys keep.
TEST_F(GameWindow, TheCameraTakesTheKeptDistance) {
  testsupport::LevelFixture fixture;
  S_InitRenderContext();
  ASSERT_EQ(fixture.Load(testsupport::ThreeRoomsLevel()), 1);
  PlayerItem = &Items[0];
  for (int32_t distance : {800, 2000, 1536}) {
    SCOPED_TRACE(distance);
    CameraDistance = distance;
    InitCamera();
    EXPECT_EQ(Camera.target_distance, distance);
    CameraDistance = distance + 10;
    UpdateCamera();
    EXPECT_EQ(Camera.target_distance, distance + 10);
  }
  CameraDistance = kCameraDistance;
  PlayerItem = nullptr;
}

}  // namespace
