// Level 2's container bursts into pieces of its shell that fly off lit by the room's lights
// (a body part has no shade of its own): they must show as stone, not black.
#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "render/lighting.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/tools/demo_items.h"
#include "tools/demo/demo_levels.h"
#include "world/level_data.h"

namespace {

constexpr int16_t kContainerObject = 163;
constexpr int kFirstShellMesh = 9, kShellMeshes = 15;
// Shades of a quarter of the way from the natural colour to black and beyond read as dark.
constexpr int kDarkShade = 6144;

TEST(DemoShards, TheContainersShellPiecesShowInTheArenasLight) {
  const tools::demo::DemoLevel demo = tools::demo::MakeDemoLevel(2);
  testsupport::LevelFixture fixture;
  ASSERT_EQ(fixture.Load(demo.level), 1) << MessageBuffer;
  const int16_t container = demotest::FindItem(kContainerObject);
  ASSERT_NE(container, kNoItem);
  const Item& item = Items[container];
  const ObjectType& object = ObjectTypeTable[kContainerObject];
  ASSERT_GE(object.mesh_count, kFirstShellMesh + kShellMeshes);
  // Near the eye, so that no depth darkening comes in: only the light of the room counts.
  PushUnitMatrix();
  CurrentMatrix().tx = CurrentMatrix().ty = CurrentMatrix().tz = 0;
  for (int m = kFirstShellMesh; m < kFirstShellMesh + kShellMeshes; ++m) {
    SCOPED_TRACE(m);
    // Where a piece flies: above the container, up to a square off.
    for (const int32_t dx : {0, -1024, 1024}) {
      CalculateLight(item.pos.x + dx, item.pos.y - 600, item.pos.z, item.room_number);
      const int16_t* mesh = ObjectMeshOf(object, m);
      ASSERT_NE(mesh, nullptr);
      const int vertices = mesh[5];
      LightMeshVertices(mesh + 6 + 3 * vertices);
      int lightest = kMaxShade;
      for (int v = 0; v < vertices; ++v) {
        lightest = std::min<int>(lightest, ScreenVertexBuffer[v].shade);
        EXPECT_LT(ScreenVertexBuffer[v].shade, kMaxShade) << "vertex " << v << " is black";
      }
      EXPECT_LT(lightest, kDarkShade) << "no side of it shows its colour";
    }
  }
  PopMatrix();
}

}  // namespace
