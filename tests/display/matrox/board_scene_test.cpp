// The three-room level drawn end to end on the board: loaded (which starts the board and
// uploads the pages), drawn by the game's draw phase from fixed cameras, and taken from the
// adapter's picture as the player would see it, at 640 x 480 and on a small board at
// 512 x 384. Every picture is written to the test output folder to look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "display/display_layer.h"
#include "display/matrox/board.h"
#include "pc/adapter.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/item_draw.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/display/matrox/board_fixture.h"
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
  uint64_t full, low;
};

// The same cameras as the software path's level pictures.
const Shot kShots[] = {
    {"down_the_rooms",
     0,
     {2048, -900, 600},
     {2048, -700, 6000},
     0x26222899DC2C4C1Eull,
     0x0027BFF51A7084BAull},
    {"figure_and_block",
     1,
     {3300, -1300, 4096 + 700},
     {1800, -300, 4096 + 2600},
     0x86E587F6ECDF53E4ull,
     0x4CDE088605EC1E61ull},
    {"back_from_the_water",
     2,
     {2048, -1000, 8192 + 3500},
     {2048, -600, 4096 + 2000},
     0x0D976C43C152F42Bull,
     0xA9966C8B0600ED74ull},
    {"wall_with_no_doorway",
     0,
     {2048, -1000, 2000},
     {0, -1000, 2000},
     0xE58177798F0ED199ull,
     0xFF93F0A3A1590FA0ull},
    {"block_three_quarters",
     1,
     {1900, -1100, 4096 + 1700},
     {700, -256, 4096 + 2900},
     0x2B4E6A14DAAEEB61ull,
     0x3931E2565A0CBB27ull},
};

class BoardScene : public BoardTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    low_ = GetParam();
    if (low_) pc::SetMsiMemorySize(999999);
    // The window stands before the level loads, as in the game.
    testsupport::DrawInto(back_, 640, 480);
    // The program's probe comes first; the level load starts the board for the game.
    ASSERT_EQ(S_InitBoard(), 1);
    S_CloseBoard();
    ASSERT_EQ(fixture_.Load(testsupport::ThreeRoomsLevel()), 1) << MessageBuffer;
    ASSERT_EQ(BoardActive, 1);
    ObjectTypeTable[testsupport::kThreeRoomsFigure].draw = DrawAnimatedItem;
    ObjectTypeTable[testsupport::kThreeRoomsFigure].shadow_size = 160;
    Items[0].pos.y_rot = testsupport::kThreeRoomsFigureHeading;
    Items[0].frame_number = 2;
    // The shimmer offsets come from the drawing random numbers: the same ones every time.
    SeedDrawRandom(1997);
    BuildWobbleTables();
  }
  void TearDown() override {
    S_CloseBoard();
    ScreenRecordInUse = nullptr;
    BoardTest::TearDown();
  }

  ::testing::AssertionResult Render(const Shot& shot) {
    LookAt(shot.eye[0], shot.eye[1], shot.eye[2], shot.target[0], shot.target[1], shot.target[2],
           0);
    Camera.pos = GameVector{shot.eye[0], shot.eye[1], shot.eye[2], shot.room};
    // The first frame after the load carries the palette to the board at its flip.
    for (int frame = 0; frame < 2; ++frame) {
      const int32_t ticks = DrawGameFrame();
      if (ticks < 2) return ::testing::AssertionFailure() << "a frame lasted " << ticks;
    }
    if (pc::MsiState().misuse != 0) return ::testing::AssertionFailure() << "library misused";
    const pc::Picture picture = pc::CapturePicture();
    const int width = low_ ? 512 : 640;
    if (picture.width != width) return ::testing::AssertionFailure() << "width " << picture.width;
    return testsupport::MatchesGoldenPicture(
        std::string("board_") + (low_ ? "low_" : "") + shot.name, picture,
        low_ ? shot.low : shot.full, true);
  }

  bool low_ = false;
  testsupport::LevelFixture fixture_{testsupport::LevelFixture::Display::kBoard};
  std::vector<uint8_t> back_;
};

TEST_P(BoardScene, FixedCamerasSeeTheRoomsOnTheBoard) {
  for (const Shot& shot : kShots) EXPECT_TRUE(Render(shot)) << shot.name;
}

INSTANTIATE_TEST_SUITE_P(Sizes, BoardScene, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Low" : "Full"; });

}  // namespace
