// A small room drawn end to end: projected, culled, clipped, sorted and rasterised.
#include <gtest/gtest.h>

#include <vector>

#include "render/fixed_math.h"
#include "render/poly_output.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "tests/render/raster_fixture.h"
#include "world/level_data.h"

using namespace rendertest;

namespace {

// A floor running from behind the camera to a back wall, a left wall, a triangle standing
// on the floor and a sprite over it. Vertex (x, y, z, shade); y grows downward. Shade 4096
// keeps the coded texels as stored, so the picture shows which texel each pixel took.
std::vector<int16_t> RoomGeometry() {
  const std::vector<std::vector<int16_t>> vertices = {
      {-1024, 0, -1024, 4096},     {1024, 0, -1024, 4096},     // 0, 1: floor behind the camera
      {-1024, 0, 0, 4096},         {1024, 0, 0, 4096},         // 2, 3
      {-1024, 0, 2048, 4096},      {1024, 0, 2048, 4096},      // 4, 5: foot of the back wall
      {-1024, -1024, 2048, 4096},  {1024, -1024, 2048, 4096},  // 6, 7: its top
      {-1024, -1024, -1024, 4096}, {-1024, -1024, 0, 4096},    // 8, 9: top of the left wall
      {0, -600, 1200, 4096},       {-300, 0, 1000, 4096},     {300, 0, 1400, 4096},  // 10-12
  };
  std::vector<int16_t> g{static_cast<int16_t>(vertices.size())};
  for (const auto& v : vertices) g.insert(g.end(), v.begin(), v.end());
  const std::vector<std::vector<int16_t>> quads = {
      {2, 3, 1, 0, 0},  // floor crossing the near plane
      {4, 5, 3, 2, 0},  // floor ahead
      {6, 7, 5, 4, 0},  // back wall
      {9, 6, 4, 2, 1},  // left wall, transparent texels
      {8, 9, 2, 0, 1},  // left wall beside the camera
  };
  g.push_back(static_cast<int16_t>(quads.size()));
  for (const auto& q : quads) g.insert(g.end(), q.begin(), q.end());
  g.push_back(1);
  g.insert(g.end(), {10, 12, 11, 0});
  g.push_back(1);
  g.insert(g.end(), {10, 0});
  return g;
}

TEST(RoomScene, DrawsTheRoomInsideItsWindow) {
  Target t(160, 120, 16, 12, 128, 96);
  for (int i = 0; i < 2; ++i) {
    ObjectTextureTable[i] = ObjectTexture{
        static_cast<uint16_t>(i), 0, {{0, 0}, {32 << 8, 0}, {32 << 8, 32 << 8}, {0, 32 << 8}}};
  }
  ObjectTextureCount = 2;
  PerspectiveDistance = 6144 << 14;
  WobbleOn = ShimmerOn = 0;
  Position3D eye{};
  eye.y = -400;
  eye.z = -600;
  eye.x_rot = static_cast<uint16_t>(-0x0800);  // looking a little down
  SetViewFromCamera(eye);
  PushMatrix();
  MatTranslateAbs(0, 0, 0);
  ResetSortList();
  const auto geometry = RoomGeometry();
  DrawRoomGeometry(geometry.data());
  SortPolyList();
  DrawPolyList();
  EXPECT_TRUE(t.OutsideUntouched());
  EXPECT_TRUE(t.Golden("room_scene", 0xFC2E41ED6D25982Aull));
}

}  // namespace
