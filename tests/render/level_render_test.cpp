// A small level made by our writer, loaded by the game's loader and drawn headless by the
// game's draw phase from fixed cameras: three rooms in a row joined by doorways (the last
// under water), brick walls, tiled floors, a static block and a three-mesh figure caught
// between two keyframes with its blob shadow.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "render/poly_output.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/fixtures/screen_target.h"
#include "tests/fixtures/three_rooms_fixture.h"
#include "tests/support/golden_image.h"
#include "world/camera.h"
#include "world/items.h"
#include "world/level_data.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;

struct Shot {
  const char* name;
  int16_t room;
  int32_t eye[3], target[3];
  std::vector<int> listed;
  uint64_t hash;
};

class LevelRender : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window stands before the level loads, as in the game: the rooms start with its
    // empty rectangle.
    WindowScale = 1.0;  // the whole screen, whatever scale an earlier test left
    testsupport::DrawInto(screen_, kWidth, kHeight);
    ASSERT_EQ(fixture_.Load(testsupport::ThreeRoomsLevel()), 1) << MessageBuffer;
    ObjectTypeTable[testsupport::kThreeRoomsFigure].draw = DrawAnimatedItem;
    ObjectTypeTable[testsupport::kThreeRoomsFigure].shadow_size = 160;
    Items[0].pos.y_rot = testsupport::kThreeRoomsFigureHeading;
    Items[0].frame_number = 2;  // halfway between the two keyframes
    // Dry rooms seen from the water wobble, water rooms shimmer. The shimmer's offsets come
    // from the draw random, taken from the seed the program loads with.
    SeedDrawRandom(static_cast<int32_t>(kRandomSeedAtLoad));
    BuildWobbleTables();
    // The program's detail, whatever an earlier test chose, and the water still.
    PerspectiveDistance = 6144 << 14;
    WavePhase = 0;
    tick_ = pc::AddPeriodicEvent(60, [] { ++TickCounter; });
  }
  // The tick stops with the test, so later tests in the program count their own.
  void TearDown() override { pc::RemoveEvent(tick_); }

  ::testing::AssertionResult Render(const Shot& shot) {
    LookAt(shot.eye[0], shot.eye[1], shot.eye[2], shot.target[0], shot.target[1], shot.target[2],
           0);
    Camera.pos = GameVector{shot.eye[0], shot.eye[1], shot.eye[2], shot.room};
    const int32_t ticks = DrawGameFrame();
    if (ticks < 2) return ::testing::AssertionFailure() << "a frame lasted " << ticks;
    if (MatrixCurrent != 0) return ::testing::AssertionFailure() << "matrix stack unbalanced";
    const std::vector<int> listed(RoomDrawList, RoomDrawList + RoomDrawCount);
    if (listed != shot.listed) {
      auto failure = ::testing::AssertionFailure() << "rooms listed:";
      for (const int r : listed) failure << " " << r;
      return failure;
    }
    testsupport::Palette palette;
    const auto& source = (Rooms[shot.room].flags & kRoomUnderWater) ? WaterPalette : GamePalette;
    for (int c = 0; c < 256; ++c) {
      for (int k = 0; k < 3; ++k) palette[c][k] = static_cast<uint8_t>(source[c][k] * 4);
    }
    return testsupport::MatchesGolden(std::string("level_") + shot.name, screen_.data(), kWidth,
                                      kHeight, kWidth, palette, shot.hash);
  }

  testsupport::LevelFixture fixture_;
  std::vector<uint8_t> screen_;
  pc::EventId tick_ = 0;
};

TEST_F(LevelRender, FixedCamerasSeeTheRoomsThroughTheirDoorways) {
  const Shot shots[] = {
      {"down_the_rooms",
       0,
       {2048, -900, 600},
       {2048, -700, 6000},
       {0, 1, 2},
       0xF8E7B8AB5B7CF597ull},
      {"figure_and_block",
       1,
       {3300, -1300, 4096 + 700},
       {1800, -300, 4096 + 2600},
       {1, 2},
       0x5B1CA8C3375D9117ull},
      {"back_from_the_water",
       2,
       {2048, -1000, 8192 + 3500},
       {2048, -600, 4096 + 2000},
       {2, 1, 0},
       0x9C25752278704B5Cull},
      {"wall_with_no_doorway",
       0,
       {2048, -1000, 2000},
       {0, -1000, 2000},
       {0},
       0x908A0D7468D6A76Aull},
      {"block_three_quarters",
       1,
       {1900, -1100, 4096 + 1700},
       {700, -256, 4096 + 2900},
       {1, 2},
       0xED1D1B861D019E12ull},
  };
  for (const Shot& shot : shots) EXPECT_TRUE(Render(shot)) << shot.name;
}

}  // namespace
