// The mirrored double drawn by the software path: the player's drawing routine with the
// double's own meshes in the player's slots for the one call, the player's slots as they
// were afterwards, and the two figures face to face across the mirror axis in a whole frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <vector>

#include "frontend/level_sequence.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "render/scene.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/fixtures/screen_target.h"
#include "tests/support/golden_image.h"
#include "tools/demo/art.h"
#include "tools/demo/world_map.h"
#include "tools/player_figure.h"
#include "world/camera.h"
#include "world/control.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/level_encoding.h"
#include "world/objects/double.h"
#include "world/player/player.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int16_t kDoubleNumber = 1;
constexpr int kShirtHue = 6;

int32_t Middle(int square) {
  return square * 1024 + 512;
}

// The colours of the coloured faces in the sort list.
std::set<int> ListedColours() {
  std::set<int> colours;
  for (int i = 0; i < SortListCount; ++i) {
    const int16_t* p = PrimitiveBuffer + SortList[i].offset;
    if (p[0] == kPrimGouraud || p[0] == kPrimFlat) colours.insert(p[1]);
  }
  return colours;
}

// One lit room of 8 x 6 squares across the mirror axis (x squares 32 to 39, z 57 to 62).
// The player stands two squares before the axis, facing it; the double starts elsewhere.
class DoubleDraw : public testing::Test {
 protected:
  void SetUp() override {
    testsupport::DrawInto(screen_, kWidth, kHeight);
    SeedDrawRandom(1);
    tick_ = pc::AddPeriodicEvent(60, [] { ++TickCounter; });

    tools::LevelDescription level = tools::MinimalLevel();
    tools::demo::TextureAtlas atlas;
    const tools::demo::DemoTextures textures = tools::demo::AddDemoTextures(atlas);
    tools::demo::RoomPlan hall(32, 57, 8, 6, 0, -12);
    hall.wall_texture = textures.brick;
    hall.floor_texture = textures.tiles;
    hall.ceiling_texture = textures.planks;
    hall.lights = {{36864, -2000, 60000, 6000, 8000}};
    level.texture_pages = atlas.pages();
    level.object_textures = atlas.textures();
    level.palette = tools::demo::DemoPalette();
    level.depth_cue = tools::demo::DemoDepthCue();
    const std::vector<std::string> problems = tools::demo::BuildRooms({hall}, level);
    ASSERT_TRUE(problems.empty()) << problems.front();
    tools::AddPlayerFigure(level);
    tools::AddPlayerDoubleFigure(level);
    level.items[0] = ItemRecord{0, 0, Middle(34), 0, Middle(59), 0x4000, -1, 0};
    level.items.push_back(
        ItemRecord{tools::kDoubleObject, 0, Middle(38), 0, Middle(58), 0, -1, kItemCodeBits});
    ASSERT_EQ(fixture_.Load(level), 1) << MessageBuffer;
    Player = PlayerData{};
    Camera = CameraRecord{};
    CurrentLevel = 1;
    SetupPlayer();
    Player.hit_direction = -1;
    RunActiveControls();  // the double takes its place
    for (int c = 0; c < 256; ++c) {
      for (int k = 0; k < 3; ++k) palette_[c][k] = static_cast<uint8_t>(GamePalette[c][k] * 4);
    }
  }
  void TearDown() override { pc::RemoveEvent(tick_); }

  // From the hall's near corner, looking at the mirror axis between the two.
  void LookFromTheSide() {
    const int32_t eye[3] = {Middle(36), -1100, Middle(57) - 200};
    const int32_t target[3] = {36864, -500, 61440};
    LookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], 0);
    Camera.pos = GameVector{eye[0], eye[1], eye[2], 0};
  }

  testsupport::LevelFixture fixture_;
  std::vector<uint8_t> screen_;
  testsupport::Palette palette_{};
  pc::EventId tick_ = 0;
};

TEST_F(DoubleDraw, UsesItsOwnMeshesAndGivesThePlayerItsSlotsBack) {
  const Item& twin = Items[kDoubleNumber];
  ASSERT_EQ(twin.pos.x, 73728 - PlayerItem->pos.x);
  LookFromTheSide();
  int32_t before[kPlayerMeshSlots];
  std::copy(std::begin(Player.meshes), std::end(Player.meshes), before);

  ResetSortList();
  DrawPlayerDouble(const_cast<Item*>(&twin));
  EXPECT_EQ(MatrixCurrent, 0);
  const std::set<int> double_colours = ListedColours();
  EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(Player.meshes)));

  ResetSortList();
  DrawPlayer(PlayerItem);
  const std::set<int> player_colours = ListedColours();

  // The double is all greys (hue 0); the player is not, and has its shirt on.
  ASSERT_GE(double_colours.size(), 3u);
  for (const int c : double_colours) EXPECT_EQ(c / 32, 0) << c;
  EXPECT_TRUE(std::any_of(player_colours.begin(), player_colours.end(),
                          [](int c) { return c / 32 == kShirtHue; }));
  EXPECT_EQ(std::count_if(player_colours.begin(), player_colours.end(),
                          [](int c) { return c / 32 == 0; }),
            1)
      << "only the boots are grey";
}

// Mid-stride and turned a little toward the camera: the double strides with the same leg,
// turned half a turn.
TEST_F(DoubleDraw, FacesThePlayerAcrossTheAxis) {
  SetPlayerAnim(PlayerItem, 0, 6);
  PlayerItem->pos.y_rot = 0x3000;
  DoubleControl(kDoubleNumber);
  LookFromTheSide();
  EXPECT_GE(DrawGameFrame(), 2);
  EXPECT_EQ(MatrixCurrent, 0);
  EXPECT_TRUE(testsupport::MatchesGolden("double_faces_the_player", screen_.data(), kWidth, kHeight,
                                         kWidth, palette_, 0x9ECA81084A2DFB0Aull));
}

}  // namespace
