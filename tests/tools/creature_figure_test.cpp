// Placed creature figures: meshes end up where their parts say along the chain of links, the
// root's box stands where its part says, the turning link turns, and the demo figures carry
// their kinds' deaths where the kinds' code looks for them, deaths that lay the body down.
#include "tools/creature_figure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "tools/demo/demo_levels.h"
#include "world/level_types.h"

namespace {

// Where each mesh's origin lies: the sum of the link offsets down the chain.
std::vector<ShortVector> Origins(const tools::CreatureFigure& f) {
  std::vector<ShortVector> out;
  int x = 0, y = 0, z = 0;
  for (size_t n = 0; n < f.meshes.size(); ++n) {
    if (n > 0) {
      x += f.meshes[n].offset.x;
      y += f.meshes[n].offset.y;
      z += f.meshes[n].offset.z;
    }
    out.push_back({static_cast<int16_t>(x), static_cast<int16_t>(y), static_cast<int16_t>(z)});
  }
  return out;
}

TEST(PlacedFigure, MeshesStandWhereTheirPartsSay) {
  const std::vector<tools::PlacedMesh> parts = {
      {0, {0, -300, 0}, {-100, -50, -200}, {100, 50, 200}, 7},
      {2, {50, -100, 150}, {-10, 0, -10}, {10, 100, 10}, 9},
      {3, {-50, -100, 150}, {-10, 0, -10}, {10, 100, 10}, 11},
  };
  const tools::CreatureFigure f = tools::PlacedFigure(40, 4, parts, {{1}, {2, 10}}, 1);
  ASSERT_EQ(f.meshes.size(), 4u);
  const auto origins = Origins(f);
  // Mesh 0 is drawn at the item's origin: its box carries its place.
  EXPECT_EQ(f.meshes[0].low.y, -350);
  EXPECT_EQ(f.meshes[0].high.z, 200);
  EXPECT_EQ(f.meshes[0].colour, 7);
  // A mesh no part names hides at the first part's origin.
  EXPECT_EQ(origins[1].y, -300);
  EXPECT_LE(f.meshes[1].high.x - f.meshes[1].low.x, 16);
  for (const size_t n : {2u, 3u}) {
    const tools::PlacedMesh& part = parts[n - 1];
    EXPECT_EQ(origins[n].x, part.origin.x) << n;
    EXPECT_EQ(origins[n].y, part.origin.y) << n;
    EXPECT_EQ(origins[n].z, part.origin.z) << n;
    EXPECT_EQ(f.meshes[n].colour, part.colour) << n;
  }
  // Link 1 places mesh 2: it turns, the others do not.
  EXPECT_EQ(f.meshes[2].link_flags, kBoneRotateY);
  EXPECT_EQ(f.meshes[1].link_flags, 0);
  EXPECT_EQ(f.meshes[3].link_flags, 0);
}

TEST(PlacedFigure, DemoKindsCarryTheirDeathsAndJoints) {
  struct {
    const char* what;
    tools::CreatureFigure figure;
    size_t meshes;
    std::vector<int> deaths;  // animation offsets
    int turning_mesh;
  } const cases[] = {
      {"hunting beast", tools::HuntingBeastFigure(13, 20, 10), 22, {7, 8}, 20},
      {"single gunman", tools::SingleGunmanFigure(27, {22, 16, 12, 8}), 15, {15}, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.figure.meshes.size(), c.meshes);
    for (const int d : c.deaths) {
      ASSERT_LT(static_cast<size_t>(d), c.figure.anims.size());
      EXPECT_EQ(c.figure.anims[static_cast<size_t>(d)].state, 5);
      EXPECT_TRUE(c.figure.anims[static_cast<size_t>(d)].deactivates);
    }
    for (size_t n = 1; n < c.figure.meshes.size(); ++n) {
      const int turns = n == static_cast<size_t>(c.turning_mesh) ? kBoneRotateY : 0;
      EXPECT_EQ(c.figure.meshes[n].link_flags, turns) << n;
    }
    // Everything stands on the floor or above it.
    for (const ShortVector& o : Origins(c.figure)) EXPECT_LE(o.y, 0);
  }
}

// A keyframe's bounds: x, y and z, low and high (y up is negative).
struct KeyBounds {
  int16_t b[6];
  int Height() const { return b[3] - b[2]; }
};
KeyBounds BoundsAt(const tools::LevelDescription& level, const ObjectRecord& object,
                   const Anim& anim, int key) {
  const size_t at = static_cast<size_t>(anim.frame_base / 2 + key * FrameWords(object.mesh_count));
  KeyBounds k{};
  for (size_t i = 0; i < 6; ++i) k.b[i] = level.frames.at(at + i);
  return k;
}

// Every creature of every demo level that dies (an animation that ends deactivated) ends
// that death lying on the floor: its last keyframe at most two thirds as tall as it stands,
// and neither above nor below the floor it stood on.
TEST(CreatureFigure, EveryDemoCreatureFallsWhenItDies) {
  std::set<int> fallen;  // kinds seen dying
  for (const int number : tools::demo::DemoLevelNumbers()) {
    const tools::demo::DemoLevel demo = tools::demo::MakeDemoLevel(number);
    const tools::LevelDescription& level = demo.level;
    for (const ObjectRecord& object : level.objects) {
      // Kinds 7 to 34 are the creatures; the others (the player, the held body, a
      // container) do not die.
      if (object.object_number < 7 || object.object_number > 34) continue;
      SCOPED_TRACE("level " + std::to_string(number) + " object " +
                   std::to_string(object.object_number));
      int end = static_cast<int>(level.anims.size());
      for (const ObjectRecord& other : level.objects) {
        if (other.anim_index > object.anim_index) end = std::min<int>(end, other.anim_index);
      }
      const KeyBounds standing =
          BoundsAt(level, object, level.anims.at(static_cast<size_t>(object.anim_index)), 0);
      for (int a = object.anim_index; a < end; ++a) {
        const Anim& anim = level.anims.at(static_cast<size_t>(a));
        bool dies = false;
        for (int c = 0; c < anim.command_count; ++c) {
          dies |=
              level.commands.at(static_cast<size_t>(anim.first_command + c)) == kCommandDeactivate;
        }
        if (!dies) continue;
        fallen.insert(object.object_number);
        SCOPED_TRACE("animation +" + std::to_string(a - object.anim_index));
        const KeyBounds first = BoundsAt(level, object, anim, 0);
        const KeyBounds last = BoundsAt(level, object, anim, anim.last_frame - anim.first_frame);
        EXPECT_EQ(first.Height(), standing.Height()) << "it starts from its stand";
        // The giant's arms reach out, so that even on its side it lies two thirds as tall.
        EXPECT_LE(last.Height() * 3, standing.Height() * 2) << last.Height();
        EXPECT_EQ(last.b[3], standing.b[3]) << "it lies on the floor it stood on";
        // Played out, it stays on its last frame: it never stands up again.
        EXPECT_EQ(anim.next_anim, a);
        EXPECT_EQ(anim.next_frame, anim.last_frame);
      }
    }
  }
  // The den's beast and gunman, and the arena's giant.
  EXPECT_EQ(fallen, (std::set<int>{13, 27, 34}));
}

}  // namespace
