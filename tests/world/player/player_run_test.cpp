// A scripted run through a written level, followed by the game's camera and drawn headless by
// the game's draw phase: the player walks, runs, jumps a pit, jumps up to a ledge, hangs and
// climbs onto it. Every few frames
// the picture goes to the test output folder (player_run/frame_NNN.png) to look at; the test
// checks the states passed through, where the player ends, and that the figure is in every
// picture.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/fixtures/screen_target.h"
#include "tests/support/golden_image.h"
#include "tests/support/temp_dir.h"
#include "tests/world/player/player_level.h"
#include "tools/demo/art.h"
#include "tools/demo/world_map.h"
#include "world/camera.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/player/player_states.h"

namespace {

constexpr int kWidth = 320, kHeight = 200;
constexpr int kShirtHue = 6;
constexpr int kPitRow = 4;    // squares along the hall
constexpr int kLedgeRow = 8;  // the ledge runs from here to the hall's end
constexpr int kHallDepth = 11;

// A hall three squares wide along z: a pit across it, then a ledge four steps up.
tools::LevelDescription Hall() {
  tools::LevelDescription level = tools::MinimalLevel();
  tools::demo::TextureAtlas atlas;
  const tools::demo::DemoTextures textures = tools::demo::AddDemoTextures(atlas);
  tools::demo::RoomPlan hall(1, 1, 3, kHallDepth, 0, -12);
  hall.wall_texture = textures.metal;
  hall.floor_texture = textures.stone_floor;
  hall.ceiling_texture = textures.planks;
  hall.lights = {{2560, -2000, 4000, 4096, 6000}, {2560, -2000, 9000, 4096, 6000}};
  hall.Each(0, kPitRow, 2, kPitRow, [](tools::demo::SquarePlan& s) { s.floor = 8; });
  hall.Each(0, kLedgeRow, 2, kHallDepth - 1, [](tools::demo::SquarePlan& s) { s.floor = -4; });
  level.texture_pages = atlas.pages();
  level.object_textures = atlas.textures();
  level.palette = tools::demo::DemoPalette();
  level.depth_cue = tools::demo::DemoDepthCue();
  const auto problems = tools::demo::BuildRooms({hall}, level);
  EXPECT_TRUE(problems.empty()) << problems.front();
  level.items[0].room = 0;
  level.items[0].x = tools::demo::SquareCentreX(hall, 1);
  level.items[0].z = tools::demo::SquareCentreZ(hall, 0);
  level.items[0].y = 0;
  return level;
}

class PlayerRun : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(level_.Load(Hall()));
    testsupport::DrawInto(screen_, kWidth, kHeight);
    SeedDrawRandom(1);
    BuildWobbleTables();
    pc::AddPeriodicEvent(60, [] { ++TickCounter; });
    for (int c = 0; c < 256; ++c) {
      for (int k = 0; k < 3; ++k) palette_[c][k] = static_cast<uint8_t>(GamePalette[c][k] * 4);
    }
    InitCamera();
    out_ = testsupport::TestOutputDir() / "player_run";
    std::filesystem::create_directories(out_);
  }

  // The game's camera follows the player as the frame loop moves it.
  int Draw() {
    DrawGameFrame();
    int shirt = 0;
    for (const uint8_t c : screen_) shirt += c / 32 == kShirtHue;
    return shirt;
  }

  // One frame of the script; every fourth frame is drawn and written.
  void Step(int32_t input) {
    level_.Frame(input);
    UpdateCamera();
    states_.insert(level_.player().current_anim_state);
    if (frame_++ % 4 != 0) return;
    const int shirt = Draw();
    EXPECT_GT(shirt, 30) << "the figure is missing from frame " << frame_ - 1;
    char name[32];
    std::snprintf(name, sizeof(name), "frame_%03d.png", frame_ - 1);
    EXPECT_TRUE(testsupport::WritePalettedPng(out_ / name, screen_.data(), kWidth, kHeight, kWidth,
                                              palette_));
  }

  bool StepUntil(int16_t state, int32_t input, int limit) {
    for (int i = 0; i < limit && level_.player().current_anim_state != state; ++i) Step(input);
    return level_.player().current_anim_state == state;
  }

  testsupport::PlayerLevel level_;
  std::vector<uint8_t> screen_;
  testsupport::Palette palette_{};
  std::filesystem::path out_;
  std::set<int> states_;
  int frame_ = 0;
};

TEST_F(PlayerRun, WalksJumpsThePitAndClimbsTheLedge) {
  const Item& p = level_.player();
  for (int i = 0; i < 24; ++i) Step(kInputForward | kInputWalk);
  const int32_t take_off = (1 + kPitRow) * 1024 - 2 * tools::kPlayerRunSpeed - 300;
  for (int i = 0; i < 100 && p.pos.z < take_off; ++i) Step(kInputForward);
  Step(kInputForward | kInputJump);
  ASSERT_TRUE(StepUntil(kStateStop, 0, 80)) << "the jump never landed";
  EXPECT_EQ(p.pos.y, 0) << "fell into the pit";
  EXPECT_GT(p.pos.z, (2 + kPitRow) * 1024);
  ASSERT_TRUE(StepUntil(kStateHang, kInputForward | kInputAction, 150)) << "no ledge caught";
  for (int i = 0; i < 8; ++i) Step(kInputAction);
  ASSERT_TRUE(StepUntil(kStateClimbUp, kInputForward | kInputAction, 10));
  ASSERT_TRUE(StepUntil(kStateStop, 0, 60));
  for (int i = 0; i < 8; ++i) Step(0);
  EXPECT_EQ(p.pos.y, -1024);
  EXPECT_GT(p.pos.z, (1 + kLedgeRow) * 1024);
  EXPECT_EQ(p.hit_points, 1000);
  for (int state : {kStateWalk, kStateRun, kStateForwardJump, kStateLand, kStateUpJump, kStateHang,
                    kStateClimbUp, kStateStop}) {
    EXPECT_TRUE(states_.count(state)) << "never in state " << state;
  }
}

}  // namespace
