// Figures of the demo levels that their rooms' lights light (items of shade -1 and body
// parts): level 2's container, standing and in the pieces its shell bursts into, and level 1's
// darts. They must show in their colours, not black and not as a dark slab.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "render/lighting.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/tools/demo_items.h"
#include "tools/demo/demo_levels.h"
#include "world/level_data.h"
#include "world/spheres.h"
#include "world/traps/traps.h"

namespace {

constexpr int16_t kContainerObject = 163;
constexpr int16_t kGiantObject = 34;
constexpr int kFirstShellMesh = 9, kShellMeshes = 15;
// Shades of a quarter of the way from the natural colour to black and beyond read as dark.
constexpr int kDarkShade = 6144;
// Palette colours no brighter than a third of full (6-bit) read as dark whatever the light.
constexpr int kDarkColour = 21;

// Loads demo level `level` into the fixture; its first item of the kind, or kNoItem (with a
// failure when the level does not load).
int16_t LoadAndFind(const testsupport::LevelFixture& fixture, int level, int16_t object) {
  if (fixture.Load(tools::demo::MakeDemoLevel(level).level) != 1) {
    ADD_FAILURE() << MessageBuffer;
    return kNoItem;
  }
  return demotest::FindItem(object);
}

TEST(DemoShards, TheContainersShellPiecesShowInTheArenasLight) {
  testsupport::LevelFixture fixture;
  const int16_t container = LoadAndFind(fixture, 2, kContainerObject);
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

// The meshes an item shows, lit as the game lights it when drawn, seen by an eye looking
// along +z from beside it.
struct Shown {
  int mesh;
  std::vector<int> shades;   // per vertex
  std::vector<int> colours;  // colour words of its faces
};
std::vector<Shown> LitAsDrawn(const Item& item) {
  const ObjectType& object = ObjectTypeTable[item.object_number];
  SetViewFromCamera(Position3D{item.pos.x, item.pos.y - 1000, item.pos.z - 3000, 0, 0, 0});
  SetItemLighting(&item, GetFrameBounds(&item));
  PushUnitMatrix();
  CurrentMatrix().tx = CurrentMatrix().ty = CurrentMatrix().tz = 0;
  std::vector<Shown> shown;
  for (int m = 0; m < object.mesh_count; ++m) {
    if (!(item.mesh_bits & (1u << m))) continue;
    const int16_t* mesh = ObjectMeshOf(object, m);
    const int vertices = mesh[5];
    const int16_t* faces = LightMeshVertices(mesh + 6 + 3 * vertices);
    Shown s{m, {}, {}};
    for (int v = 0; v < vertices; ++v) s.shades.push_back(ScreenVertexBuffer[v].shade);
    // Textured quads and triangles (none here), then coloured quads and triangles, each a
    // count and faces of 4 or 3 corners and a colour word.
    for (const int corners : {4, 3, 4, 3}) {
      const int count = *faces++;
      for (int f = 0; f < count; ++f, faces += corners + 1) s.colours.push_back(faces[corners]);
    }
    shown.push_back(s);
  }
  PopMatrix();
  return shown;
}

void ShowsLit(const std::vector<Shown>& shown) {
  ASSERT_FALSE(shown.empty());
  for (const Shown& s : shown) {
    SCOPED_TRACE("mesh " + std::to_string(s.mesh));
    EXPECT_LT(*std::min_element(s.shades.begin(), s.shades.end()), kDarkShade)
        << "no side of it shows its colour";
    EXPECT_LT(*std::max_element(s.shades.begin(), s.shades.end()), kMaxShade) << "black";
    for (const int colour : s.colours) {
      const uint8_t* rgb = GamePalette[colour & 0xFF];
      EXPECT_GT(*std::max_element(rgb, rgb + 3), kDarkColour) << "a dark colour " << colour;
    }
  }
}

// Closed, the container shows a stone shell as tall as a player and more; its pieces stay
// hidden until they fly.
TEST(DemoLitFigures, TheClosedContainerStandsUpLit) {
  testsupport::LevelFixture fixture;
  const int16_t container = LoadAndFind(fixture, 2, kContainerObject);
  ASSERT_NE(container, kNoItem);
  const Item& item = Items[container];
  const std::vector<Shown> shown = LitAsDrawn(item);
  ShowsLit(shown);
  int32_t top = item.pos.y;
  for (const Shown& s : shown) {
    const int16_t* mesh = ObjectMeshOf(ObjectTypeTable[kContainerObject], s.mesh);
    for (int v = 0; v < mesh[5]; ++v) {
      JointPoint p{mesh[6 + 3 * v], mesh[7 + 3 * v], mesh[8 + 3 * v]};
      GetJointPosition(&item, &p, s.mesh);
      top = std::min(top, p.y);
    }
  }
  EXPECT_GT(item.pos.y - top, 1500) << "it stands taller than a player";
}

// The giant as it stands once its container has burst: the container makes it an item the
// room lights.
TEST(DemoLitFigures, TheReleasedGiantShowsLit) {
  testsupport::LevelFixture fixture;
  const int16_t giant = LoadAndFind(fixture, 2, kGiantObject);
  ASSERT_NE(giant, kNoItem);
  ShowsLit(LitAsDrawn(Items[giant]));
}

// Darts as level 1's gallery emitter fires them, lit by the gallery all along their flight.
TEST(DemoLitFigures, DartsShowAcrossTheGallery) {
  testsupport::LevelFixture fixture;
  const int16_t emitter = LoadAndFind(fixture, 1, kDartEmitterObject);
  ASSERT_NE(emitter, kNoItem);
  Items[emitter].flags |= kItemCodeBits;
  SetItemStatusField(Items[emitter], kItemActive);
  ActivateItem(emitter);
  const int16_t dart = NextSpareItem;
  const ControlRoutine fire = ObjectTypeTable[kDartEmitterObject].control;
  for (int f = 0; f < 2; ++f) fire(emitter);
  ASSERT_EQ(Items[dart].object_number, kDartObject) << "fired";
  int frames = 0;
  for (; frames < 60; ++frames) {
    SCOPED_TRACE("frame " + std::to_string(frames));
    ShowsLit(LitAsDrawn(Items[dart]));
    ObjectTypeTable[kDartObject].control(dart);
    if (Items[dart].pos.y >= Items[dart].floor) break;  // it struck the wall and is gone
  }
  EXPECT_GT(frames, 3) << "it flies across the way";
}

}  // namespace
