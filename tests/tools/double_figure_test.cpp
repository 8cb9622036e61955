// The mirrored double's figure: the player's skeleton with meshes of its own in greys, posed
// by the player's animation set.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tools/demo/art.h"
#include "tools/player_figure.h"
#include "world/player/player.h"

namespace {

using tools::LevelDescription;

const ObjectRecord* RecordOf(const LevelDescription& level, int object) {
  for (const ObjectRecord& o : level.objects) {
    if (o.object_number == object) return &o;
  }
  return nullptr;
}

// The colours of mesh n's coloured faces, read from its words: centre, radius, flags, the
// vertices, the normals or shades, textured quads and triangles, then the coloured faces with
// the colour last.
std::vector<int16_t> ColoursOf(const LevelDescription& level, int n) {
  const int16_t* w = level.mesh_words.data() + level.mesh_pointers.at(n) / 2;
  int at = 5;
  at += 1 + 3 * w[at];
  at += 1 + (w[at] > 0 ? 3 * w[at] : -w[at]);
  at += 1 + 5 * w[at];
  at += 1 + 4 * w[at];
  std::vector<int16_t> colours;
  for (int face = 0, quads = w[at++]; face < quads; ++face, at += 5) colours.push_back(w[at + 4]);
  for (int face = 0, tris = w[at++]; face < tris; ++face, at += 4) colours.push_back(w[at + 3]);
  return colours;
}

TEST(DoubleFigure, SharesThePlayersAnimationsWithMeshesOfItsOwn) {
  LevelDescription level = tools::MinimalLevel();
  tools::AddPlayerFigure(level);
  tools::AddPlayerDoubleFigure(level);
  EXPECT_EQ(tools::CheckLevel(level), std::vector<std::string>{});
  const ObjectRecord* player = RecordOf(level, kPlayerObject);
  const ObjectRecord* twin = RecordOf(level, tools::kDoubleObject);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(twin, nullptr);
  EXPECT_EQ(twin->mesh_count, kPlayerMeshSlots);
  EXPECT_EQ(twin->anim_index, player->anim_index);
  EXPECT_EQ(twin->frame_offset, player->frame_offset);
  EXPECT_NE(twin->first_mesh, player->first_mesh);
  EXPECT_NE(twin->bone_index, player->bone_index);
  // The same bones, so the player's keyframes pose it the same way.
  for (int word = 0; word < 4 * (kPlayerMeshSlots - 1); ++word) {
    EXPECT_EQ(level.bones.at(twin->bone_index + word), level.bones.at(player->bone_index + word))
        << word;
  }
  // Each part as the player's, in the grey of the player's brightness.
  for (int slot = 0; slot < kPlayerMeshSlots; ++slot) {
    const std::vector<int16_t> own = ColoursOf(level, twin->first_mesh + slot);
    const std::vector<int16_t> players = ColoursOf(level, player->first_mesh + slot);
    ASSERT_EQ(own.size(), players.size()) << slot;
    ASSERT_FALSE(own.empty()) << slot;
    for (size_t f = 0; f < own.size(); ++f) {
      EXPECT_EQ(own[f], tools::demo::Colour(tools::demo::kGrey, players[f] % 32)) << slot;
    }
  }

  // Added again, it replaces its row rather than adding a second one.
  tools::AddPlayerDoubleFigure(level);
  int rows = 0;
  for (const ObjectRecord& o : level.objects) rows += o.object_number == tools::kDoubleObject;
  EXPECT_EQ(rows, 1);
}

TEST(DoubleFigure, NeedsThePlayersFigureFirst) {
  LevelDescription level = tools::MinimalLevel();
  EXPECT_THROW(tools::AddPlayerDoubleFigure(level), std::logic_error);
}

}  // namespace
