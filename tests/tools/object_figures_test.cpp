// Two-state figures: the animation chain between the two rests, the state changes that start
// each move, the frames that carry the mesh from one rest to the other, and switch moves that
// end by deactivating the item.
#include "tools/object_figures.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct FigureCase {
  const char* name;
  tools::TwoStateFigure figure;
};

class TwoStateFigures : public testing::TestWithParam<FigureCase> {};

TEST_P(TwoStateFigures, RestsAndMovesChainInACircle) {
  const tools::TwoStateFigure& f = GetParam().figure;
  tools::LevelDescription level = tools::MinimalLevel();
  const size_t anims_before = level.anims.size();
  const size_t frame_words_before = level.frames.size();
  tools::AddTwoStateFigure(level, f);
  EXPECT_TRUE(tools::CheckLevel(level).empty()) << tools::CheckLevel(level).front();
  const ObjectRecord& row = level.objects.back();
  EXPECT_EQ(row.object_number, f.object);
  EXPECT_EQ(row.mesh_count, 1);
  ASSERT_EQ(level.anims.size(), anims_before + 4);
  EXPECT_EQ(row.anim_index, static_cast<int16_t>(anims_before));
  EXPECT_EQ(row.frame_offset, static_cast<int32_t>(frame_words_before * 2));

  const auto base = static_cast<int16_t>(anims_before);
  const int16_t states[4] = {f.first_state, f.second_state, f.second_state, f.first_state};
  const int16_t next[4] = {0, 2, 2, 0};
  for (int a = 0; a < 4; ++a) {
    SCOPED_TRACE(a);
    const Anim& anim = level.anims[base + a];
    EXPECT_EQ(anim.state, states[a]);
    EXPECT_EQ(anim.next_anim, base + next[a]);
    EXPECT_EQ(anim.next_frame, level.anims[base + next[a]].first_frame);
    const bool rest = a % 2 == 0;
    EXPECT_EQ(anim.last_frame - anim.first_frame + 1, rest ? 2 : f.move_frames);
    // A rest leaves for the move on a goal of the other state, on any of its frames.
    ASSERT_EQ(anim.change_count, rest ? 1 : 0);
    if (rest) {
      const AnimStateChange& change = level.changes[anim.first_change];
      EXPECT_EQ(change.goal_state, a == 0 ? f.second_state : f.first_state);
      const AnimRange& range = level.ranges[change.first_range];
      EXPECT_EQ(range.low_frame, anim.first_frame);
      EXPECT_EQ(range.high_frame, anim.last_frame);
      EXPECT_EQ(range.next_anim, base + a + 1);
    }
    EXPECT_EQ(anim.command_count, !rest && f.moves_deactivate ? 1 : 0);
    if (anim.command_count) {
      EXPECT_EQ(level.commands[anim.first_command], kCommandDeactivate);
    }
  }
  // The move's first keyframe sits at the first rest and its last at the second: the root
  // offset is words 6 to 8 of a keyframe.
  const auto offset_y = [&](int a, int key) {
    const int frame_words = FrameWords(1);
    return level.frames[level.anims[base + a].frame_base / 2 + key * frame_words + 7];
  };
  EXPECT_EQ(offset_y(1, 0), f.first_offset.y);
  EXPECT_EQ(offset_y(1, f.move_frames), f.second_offset.y);
  EXPECT_EQ(offset_y(3, 0), f.second_offset.y);
  EXPECT_EQ(offset_y(3, f.move_frames), f.first_offset.y);
}

INSTANTIATE_TEST_SUITE_P(Objects, TwoStateFigures,
                         testing::Values(FigureCase{"door", tools::DoorFigure(57)},
                                         FigureCase{"switch", tools::SwitchFigure(55)}),
                         [](const testing::TestParamInfo<FigureCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
