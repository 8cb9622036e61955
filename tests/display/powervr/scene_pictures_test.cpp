// The scene tests' three-room level drawn end to end through the PowerVR layer: loaded
// (the texture cache takes its pages), drawn by the game's draw phase from the fixed
// cameras of the other programs' level pictures, and taken from the adapter's picture of the
// board's shown page, at 640 x 480 with two display pages and at 800 x 600 with one. Every
// picture is written to the test output folder to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/powervr/screen_device.h"
#include "pc/adapter.h"
#include "pc/scheduler.h"
#include "pc/sgl_library.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/item_draw.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/display/powervr/layer_fixture.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/fixtures/screen_target.h"
#include "tests/fixtures/three_rooms_fixture.h"
#include "tests/support/golden_image.h"
#include "world/camera.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/object_types.h"

namespace {

struct Shot {
  const char* name;
  int16_t room;
  int32_t eye[3], target[3];
  uint64_t two_pages, one_page;
};

const Shot kShots[] = {
    {"down_the_rooms",
     0,
     {2048, -900, 600},
     {2048, -700, 6000},
     0x7E761523FAD45DFFull,
     0x59EACFC894B1997Eull},
    {"figure_and_block",
     1,
     {3300, -1300, 4096 + 700},
     {1800, -300, 4096 + 2600},
     0xE0386841E5F899ADull,
     0x6365D163CFBCE1ECull},
    {"back_from_the_water",
     2,
     {2048, -1000, 8192 + 3500},
     {2048, -600, 4096 + 2000},
     0xEAA496644F599A40ull,
     0x95D769FE22743E9Full},
};

struct Mode {
  int32_t width, height, pages;
};

class PowerVrScene : public testsupport::PowerVrLayerTest,
                     public ::testing::WithParamInterface<Mode> {
 protected:
  void SetUp() override {
    PowerVrLayerTest::SetUp();
    tick_ = pc::AddPeriodicEvent(60, [] { ++TickCounter; });
    mode_ = GetParam();
    // The software screen stands before the device opens, as in the game; the device's
    // first open saves 640 x 480 of it.
    testsupport::DrawInto(back_, 640, 480);
    // The render context stands from the game's start; the level load fills the texture
    // slots; the level's screen set-up opens the device.
    S_InitRenderContext();
    ASSERT_EQ(fixture_.Load(testsupport::ThreeRoomsLevel()), 1) << MessageBuffer;
    DisplayPageCount = mode_.pages;
    ScreenRecord.width = static_cast<int16_t>(mode_.width);
    ScreenRecord.height = static_cast<int16_t>(mode_.height);
    S_OpenScreenDevice(mode_.width, mode_.height);
    SetupGameWindow();
    ObjectTypeTable[testsupport::kThreeRoomsFigure].draw = DrawAnimatedItem;
    ObjectTypeTable[testsupport::kThreeRoomsFigure].shadow_size = 160;
    Items[0].pos.y_rot = testsupport::kThreeRoomsFigureHeading;
    Items[0].frame_number = 2;
    // The shimmer offsets come from the drawing random numbers: the same ones every time.
    SeedDrawRandom(1997);
    BuildWobbleTables();
  }
  void TearDown() override {
    S_CloseScreenDevice();
    ScreenRecordInUse = nullptr;
    pc::RemoveEvent(tick_);
    PowerVrLayerTest::TearDown();
  }

  ::testing::AssertionResult Render(const Shot& shot) {
    LookAt(shot.eye[0], shot.eye[1], shot.eye[2], shot.target[0], shot.target[1], shot.target[2],
           0);
    Camera.pos = GameVector{shot.eye[0], shot.eye[1], shot.eye[2], shot.room};
    for (int frame = 0; frame < 2; ++frame) DrawGameFrame();
    if (pc::SglState().misuse != 0) return ::testing::AssertionFailure() << "library misused";
    const pc::Picture picture = pc::CapturePicture();
    if (picture.width != mode_.width) {
      return ::testing::AssertionFailure() << "width " << picture.width;
    }
    const bool two = mode_.pages == 2;
    return testsupport::MatchesGoldenPicture(
        std::string("powervr_") + (two ? "" : "one_page_") + shot.name, picture,
        two ? shot.two_pages : shot.one_page, true);
  }

  Mode mode_{};
  pc::EventId tick_{};
  testsupport::LevelFixture fixture_{testsupport::LevelFixture::Display::kBoard};
  std::vector<uint8_t> back_;
};

TEST_P(PowerVrScene, FixedCamerasSeeTheRoomsOnTheBoard) {
  for (const Shot& shot : kShots) EXPECT_TRUE(Render(shot)) << shot.name;
}

INSTANTIATE_TEST_SUITE_P(Modes, PowerVrScene,
                         ::testing::Values(Mode{640, 480, 2}, Mode{800, 600, 1}),
                         [](const auto& info) { return info.param.pages == 2 ? "TwoPages" : "OnePage"; });

}  // namespace
