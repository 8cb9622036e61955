// Rooms planned square by square and built by the demo-data builder, loaded by the game's
// loader: the game's own floor code must find the heights, slopes, portals and water the
// plan asked for, and the draw phase must show the rooms from inside.
#include <gtest/gtest.h>

#include <string>

#include "display/display_layer.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/fixtures/screen_target.h"
#include "tests/support/golden_image.h"
#include "tools/demo/art.h"
#include "tools/demo/world_map.h"
#include "world/camera.h"
#include "world/floor.h"
#include "world/level_data.h"

namespace {

// The rooms seen from the camera, sorted and rasterised, without the overlay on top.
void DrawRoomsOnly(int16_t room) {
  S_BeginFrame();
  DrawRooms(room);
  S_FlushFrame();
}

using tools::demo::RoomPlan;

// Room 0: 4 x 4 squares, floor 0, ceiling -2048, a pool at its squares (1..2, 2..3) open
// into water room 2 below. Room 1 lies east with a floor one step up, ceiling -1536, and a
// slope falling towards +x on its last column.
struct DemoRooms {
  tools::LevelDescription level = tools::MinimalLevel();
  std::vector<RoomPlan> plans;
  tools::demo::DemoTextures textures{};

  DemoRooms() {
    tools::demo::TextureAtlas atlas;
    textures = tools::demo::AddDemoTextures(atlas);
    RoomPlan hall(1, 1, 4, 4, 0, -8);
    hall.wall_texture = textures.brick;
    hall.floor_texture = textures.stone_floor;
    hall.ceiling_texture = textures.planks;
    hall.lights = {{3072, -1500, 3072, 3000, 3072}};
    hall.Each(1, 2, 2, 3, [](tools::demo::SquarePlan& s) { s.open_below = true; });
    RoomPlan side(5, 1, 3, 4, -1, -6);
    side.wall_texture = textures.metal;
    side.floor_texture = textures.sand;
    side.ceiling_texture = textures.planks;
    side.Each(2, 0, 2, 3, [](tools::demo::SquarePlan& s) { s.floor_x_slope = -2; });
    RoomPlan pool(2, 3, 2, 2, 6, 0);
    pool.water = true;
    pool.wall_texture = textures.tiles;
    pool.floor_texture = textures.water_floor;
    plans = {hall, side, pool};
    level.texture_pages = atlas.pages();
    level.object_textures = atlas.textures();
    level.palette = tools::demo::DemoPalette();
    level.depth_cue = tools::demo::DemoDepthCue();
    const auto problems = tools::demo::BuildRooms(plans, level);
    EXPECT_TRUE(problems.empty()) << problems.front();
    level.items[0].x = tools::demo::SquareCentreX(plans[0], 0);
    level.items[0].z = tools::demo::SquareCentreZ(plans[0], 0);
    level.items[0].y = 0;
  }
};

TEST(DemoWorld, BuiltRoomsKeepTheLevelRules) {
  DemoRooms rooms;
  const auto broken = tools::CheckLevel(rooms.level);
  EXPECT_TRUE(broken.empty()) << broken.front();
  // Both rooms' rings and the pool's stacking make portals both ways.
  ASSERT_EQ(rooms.level.rooms.size(), 3u);
  for (int r = 0; r < 3; ++r) EXPECT_FALSE(rooms.level.rooms[r].doors.empty()) << "room " << r;
}

TEST(DemoWorld, TheGamesFloorCodeFindsWhatThePlanSays) {
  DemoRooms rooms;
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(rooms.level), 1) << MessageBuffer;
  struct Probe {
    const char* what;
    int32_t x, y, z;
    int16_t start_room, room;
    int32_t floor, ceiling;
  };
  const Probe probes[] = {
      {"hall, flat", 1500, -100, 1500, 0, 0, 0, -2048},
      {"side room through the doorway", 5 * 1024 + 500, -600, 1500, 0, 1, -256, -1536},
      // Slope of -2 quarter steps along x: 512 units lower at the far edge.
      {"top of the slope", 7 * 1024, -600, 1500, 1, 1, -256, -1536},
      {"middle of the slope", 7 * 1024 + 512, -600, 1500, 1, 1, -256 + 256, -1536},
      {"pool bottom seen from above", 2 * 1024 + 500, -100, 3 * 1024 + 500, 0, 0, 1536, -2048},
      {"in the pool", 2 * 1024 + 500, 800, 3 * 1024 + 500, 2, 2, 1536, -2048},
  };
  for (const Probe& p : probes) {
    int16_t room = p.start_room;
    const Sector* sector = FindSector(p.x, p.y, p.z, &room);
    EXPECT_EQ(room, p.room) << p.what;
    EXPECT_EQ(GetHeight(sector, p.x, p.y, p.z), p.floor) << p.what;
    EXPECT_EQ(GetCeiling(sector, p.x, p.y, p.z), p.ceiling) << p.what;
  }
  EXPECT_EQ(GetWaterSurface(2 * 1024 + 500, 800, 3 * 1024 + 500, 2), 0);
}

TEST(DemoWorld, TheRoomsDrawFromInside) {
  DemoRooms rooms;
  testsupport::LevelFixture fixture;
  // The window stands before the level loads, as in the game: the rooms start with its
  // empty rectangle.
  constexpr int kWidth = 320, kHeight = 200;
  std::vector<uint8_t> screen;
  testsupport::DrawInto(screen, kWidth, kHeight);
  ASSERT_EQ(fixture.Load(rooms.level), 1) << MessageBuffer;
  SeedDrawRandom(1);  // the shimmer of the water's vertices comes from the draw generator
  BuildWobbleTables();
  pc::AddPeriodicEvent(60, [] { ++TickCounter; });
  WavePhase = 0;  // each drawn frame moves the water's wave on
  const int32_t eye[3] = {1400, -1200, 1300}, target[3] = {6500, -600, 3000};
  LookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], 0);
  Camera.pos = GameVector{eye[0], eye[1], eye[2], 0};
  DrawRoomsOnly(0);
  // Every room is seen: the hall, the side room through its doorway, the pool below.
  std::vector<int> listed(RoomDrawList, RoomDrawList + RoomDrawCount);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<int>{0, 1, 2}));
  // No hole shows the cleared background: the walls, floors and ceilings close the view.
  int background = 0;
  for (const uint8_t c : screen) background += c == 0;
  EXPECT_LT(background, kWidth * kHeight / 100);
  testsupport::Palette palette;
  for (int c = 0; c < 256; ++c) {
    for (int k = 0; k < 3; ++k) palette[c][k] = static_cast<uint8_t>(GamePalette[c][k] * 4);
  }
  EXPECT_TRUE(testsupport::MatchesGolden("demo_world_hall", screen.data(), kWidth, kHeight, kWidth,
                                         palette, 0xAAAE302A0AEBCAACull));
}

}  // namespace
