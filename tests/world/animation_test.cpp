// Items run through animations made with our level writer: frames, state changes, the
// end-of-animation jump, the commands, gravity and speed.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/level_writer.h"
#include "world/control.h"
#include "world/effects.h"
#include "world/level_data.h"

namespace {

// Animation numbers of the fixture.
constexpr int16_t kWalk = 1;      // frames 10-20, state 3, then kStand at frame 100
constexpr int16_t kStand = 2;     // frames 100-120, state 7, loops
constexpr int16_t kTurn = 3;      // frames 50-60, state 5
constexpr int16_t kRun = 4;       // frames 10-30, speed 2.0 + 0.5 a frame
constexpr int16_t kBack = 5;      // frames 10-30, speed -1.5
constexpr int16_t kCommands = 6;  // first of one animation per command case, frames 0-5

struct CommandCase {
  const char* name;
  std::vector<int16_t> commands;
};
const std::vector<CommandCase> kCommandCases = {
    {"SetPosition", {kCommandSetPosition, 10, -20, 30}},
    {"Jump", {kCommandJump, 12, 40}},
    {"EmptyHands", {kCommandEmptyHands}},
    {"Deactivate", {kCommandDeactivate}},
    {"SoundAtFrame", {kCommandSound, 3, 7}},
    {"FlipEffectAtFrame", {kCommandFlipEffect, 3, 4}},
    {"FlipEffectAfterJump", {kCommandFlipEffect, 0, 9}},
};

Anim MakeAnim(int16_t state, int16_t first, int16_t last, int16_t next, int16_t next_frame) {
  return Anim{0, 1, state, 0, 0, first, last, next, next_frame, 0, 0, 0, 0};
}

struct FlipCall {
  int number;
  Item* item;
  int16_t frame;
};
std::vector<FlipCall> flip_calls;
template <int N>
void RecordFlip(Item* item) {
  flip_calls.push_back({N, item, item ? item->frame_number : int16_t{-1}});
}
template <int... N>
void FillFlipTable(std::integer_sequence<int, N...>) {
  ((FlipEffectTable[N] = RecordFlip<N>), ...);
}

class Animation : public testing::Test {
 protected:
  void SetUp() override {
    tools::LevelDescription level = tools::MinimalLevel();
    level.anims = {MakeAnim(1, 0, 0, 0, 0),
                   MakeAnim(3, 10, 20, kStand, 100),
                   MakeAnim(7, 100, 120, kStand, 100),
                   MakeAnim(5, 50, 60, kTurn, 50),
                   MakeAnim(2, 10, 30, kRun, 10),
                   MakeAnim(2, 10, 30, kBack, 10)};
    level.anims[kRun].speed = 0x20000;
    level.anims[kRun].acceleration = 0x8000;
    level.anims[kBack].speed = -0x18000;
    // Walk changes to Turn for goal 5 between frames 12 and 14, and to Stand for goal 7
    // between 16 and 17 or at 19.
    level.anims[kWalk].change_count = 2;
    level.anims[kWalk].first_change = 0;
    level.changes = {{5, 1, 0}, {7, 2, 1}};
    level.ranges = {{12, 14, kTurn, 50}, {16, 17, kStand, 105}, {19, 19, kStand, 110}};
    for (const CommandCase& c : kCommandCases) {
      Anim anim = MakeAnim(9, 0, 5, static_cast<int16_t>(level.anims.size()), 0);
      anim.command_count = 1;
      anim.first_command = static_cast<int16_t>(level.commands.size());
      level.commands.insert(level.commands.end(), c.commands.begin(), c.commands.end());
      level.anims.push_back(anim);
    }
    ASSERT_EQ(fixture_.Load(level), 1) << MessageBuffer;
    std::copy(std::begin(FlipEffectTable), std::end(FlipEffectTable), kept_table_);
    FillFlipTable(std::make_integer_sequence<int, kFlipEffectCount>());
    flip_calls.clear();
  }

  static Item At(int16_t anim, int16_t frame, int16_t state) {
    Item item{};
    item.anim_number = anim;
    item.frame_number = frame;
    item.current_anim_state = item.goal_anim_state = state;
    item.pos = {5000, -300, 7000, 0, 0, 0};
    return item;
  }

  // The game's own flip effects come back for the tests that follow in this process.
  void TearDown() override {
    std::copy(std::begin(kept_table_), std::end(kept_table_), FlipEffectTable);
  }

  testsupport::LevelFixture fixture_;
  FlipEffectRoutine kept_table_[kFlipEffectCount] = {};
};

TEST_F(Animation, StepAdvancesTheFrameAndClearsTouchAndHit) {
  Item item = At(kWalk, 10, 3);
  item.touch_bits = 0xffff;
  item.status = kStatusActive | kStatusHit | kStatusCollidable;
  AnimateItem(&item);
  EXPECT_EQ(item.frame_number, 11);
  EXPECT_EQ(item.anim_number, kWalk);
  EXPECT_EQ(item.touch_bits, 0u);
  EXPECT_EQ(item.status, kStatusActive | kStatusCollidable);
}

TEST_F(Animation, StateChangesByGoalState) {
  struct Case {
    int16_t goal, required, frame;
    int16_t anim, frame_after, state_after, required_after;
  };
  const Case cases[] = {
      {5, 0, 11, kTurn, 50, 5, 0},    // frame 12 is the first of the range
      {5, 5, 13, kTurn, 50, 5, 0},    // a required state reached is cleared
      {5, 7, 13, kTurn, 50, 5, 7},    // another one stays
      {5, 0, 14, kWalk, 15, 3, 0},    // frame 15 is past the range
      {7, 0, 15, kStand, 105, 7, 0},  // the second change's first range
      {7, 0, 18, kStand, 110, 7, 0},  // its second range
      {7, 0, 17, kWalk, 18, 3, 0},    // between the two ranges
      {6, 0, 12, kWalk, 13, 3, 0},    // no change for this goal
      {3, 0, 12, kWalk, 13, 3, 0},    // goal = current: no change is looked for
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "goal " << c.goal << " frame " << c.frame);
    Item item = At(kWalk, c.frame, 3);
    item.goal_anim_state = c.goal;
    item.required_anim_state = c.required;
    AnimateItem(&item);
    EXPECT_EQ(item.anim_number, c.anim);
    EXPECT_EQ(item.frame_number, c.frame_after);
    EXPECT_EQ(item.current_anim_state, c.state_after);
    EXPECT_EQ(item.goal_anim_state, c.goal);
    EXPECT_EQ(item.required_anim_state, c.required_after);
  }
}

TEST_F(Animation, GetChangeReportsAndSwitches) {
  Item item = At(kWalk, 13, 3);
  item.goal_anim_state = 5;
  EXPECT_EQ(GetChange(&item, &Anims[kWalk]), 1);
  EXPECT_EQ(item.anim_number, kTurn);
  EXPECT_EQ(item.frame_number, 50);
  EXPECT_EQ(item.current_anim_state, 3);  // the state is the caller's to set
  item = At(kWalk, 13, 3);
  item.goal_anim_state = 6;
  EXPECT_EQ(GetChange(&item, &Anims[kWalk]), 0);
  EXPECT_EQ(item.anim_number, kWalk);
  EXPECT_EQ(item.frame_number, 13);
}

TEST_F(Animation, EndOfAnimationJumpsToTheNext) {
  struct Case {
    int16_t frame, goal, required;
    int16_t anim_after, frame_after, required_after;
  };
  const Case cases[] = {
      {19, 3, 0, kWalk, 20, 0},    // the last frame is still played
      {20, 3, 0, kStand, 100, 0},  // past it: next animation and frame, both states its own
      {20, 3, 7, kStand, 100, 0},  // a required state reached is cleared
      {20, 3, 4, kStand, 100, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "frame " << c.frame << " required " << c.required);
    Item item = At(kWalk, c.frame, 3);
    item.required_anim_state = c.required;
    AnimateItem(&item);
    EXPECT_EQ(item.anim_number, c.anim_after);
    EXPECT_EQ(item.frame_number, c.frame_after);
    const int16_t state = Anims[c.anim_after].state;
    EXPECT_EQ(item.current_anim_state, state);
    EXPECT_EQ(item.goal_anim_state, c.anim_after == kWalk ? c.goal : state);
    EXPECT_EQ(item.required_anim_state, c.required_after);
  }
}

TEST_F(Animation, EndCommandsActOnceAtTheEnd) {
  // Heading 0x4000: the item's right is -z, ahead is +x.
  struct Case {
    const char* name;
    int32_t dx, dy, dz;
    int16_t fall_speed, speed;
    uint16_t status;
  };
  const Case cases[] = {
      {"SetPosition", 30, -20, -10, 0, 0, kStatusActive},
      {"Jump", 40, 18, 0, 18, 40, kStatusActive | kStatusGravity},
      {"EmptyHands", 0, 0, 0, 0, 0, kStatusActive},
      {"Deactivate", 0, 0, 0, 0, 0, kStatusActive | kItemDeactivated << 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_STREQ(kCommandCases[i].name, c.name);
    const auto anim = static_cast<int16_t>(kCommands + i);
    Item item = At(anim, 4, 9);
    item.pos.y_rot = 0x4000;
    item.status = kStatusActive | kItemActive << 1;
    AnimateItem(&item);  // frame 5: the last, nothing happens yet
    EXPECT_EQ(item.pos, (Position3D{5000, -300, 7000, 0, 0x4000, 0}));
    item.status = kStatusActive;
    AnimateItem(&item);  // past the end: the commands run and the animation restarts
    EXPECT_EQ(item.anim_number, anim);
    EXPECT_EQ(item.frame_number, 0);
    EXPECT_EQ(item.pos, (Position3D{5000 + c.dx, -300 + c.dy, 7000 + c.dz, 0, 0x4000, 0}));
    EXPECT_EQ(item.fall_speed, c.fall_speed);
    EXPECT_EQ(item.speed, c.speed);
    EXPECT_EQ(item.status, c.status);
    EXPECT_TRUE(flip_calls.empty());
  }
}

TEST_F(Animation, FlipEffectRunsOnceWhenItsFrameIsReached) {
  const auto anim = static_cast<int16_t>(kCommands + 5);
  Item item = At(anim, 0, 9);
  for (int step = 0; step < 12; ++step) AnimateItem(&item);
  // Frames 1..5, 0 (no command there), 1..5, 0: frame 3 is passed twice.
  ASSERT_EQ(flip_calls.size(), 2u);
  for (const FlipCall& call : flip_calls) {
    EXPECT_EQ(call.number, 4);
    EXPECT_EQ(call.item, &item);
    EXPECT_EQ(call.frame, 3);
  }
}

TEST_F(Animation, FrameCommandsOfTheNextAnimationRunAtItsFirstFrame) {
  const auto anim = static_cast<int16_t>(kCommands + 6);
  Item item = At(anim, 5, 9);
  AnimateItem(&item);
  ASSERT_EQ(flip_calls.size(), 1u);
  EXPECT_EQ(flip_calls[0].number, 9);
  EXPECT_EQ(flip_calls[0].frame, 0);
}

TEST_F(Animation, FrameCommandsAreSkippedAtEveryOtherFrame) {
  const auto anim = static_cast<int16_t>(kCommands + 4);  // a sound at frame 3
  const auto flip = static_cast<int16_t>(kCommands + 5);
  // The sound command's operands are passed over without acting on them.
  Item item = At(anim, 0, 9);
  for (int step = 0; step < 6; ++step) AnimateItem(&item);
  EXPECT_EQ(item.pos, (Position3D{5000, -300, 7000, 0, 0, 0}));
  EXPECT_EQ(item.frame_number, 0);
  // An empty table entry is passed over too.
  FlipEffectTable[4] = nullptr;
  item = At(flip, 2, 9);
  AnimateItem(&item);
  EXPECT_EQ(item.frame_number, 3);
  EXPECT_TRUE(flip_calls.empty());
}

TEST_F(Animation, OutOfTableNumbersAreIgnored) {
  // The loader refuses such numbers; a command list changed in memory must not index with them.
  const int16_t flip = static_cast<int16_t>(kCommands + 5);
  const int16_t sound = static_cast<int16_t>(kCommands + 4);
  for (const int16_t number : {int16_t{kFlipEffectCount}, int16_t{-1}, int16_t{0x7fff}}) {
    SCOPED_TRACE(number);
    AnimCommands[Anims[flip].first_command + 2] = number;
    AnimCommands[Anims[sound].first_command + 2] = number;
    for (const int16_t anim : {flip, sound}) {
      Item item = At(anim, 2, 9);
      AnimateItem(&item);
      EXPECT_EQ(item.frame_number, 3);
      EXPECT_EQ(item.pos, (Position3D{5000, -300, 7000, 0, 0, 0}));
    }
  }
  EXPECT_TRUE(flip_calls.empty());
}

TEST_F(Animation, GravityAcceleratesAFallingItem) {
  struct Case {
    int16_t fall_speed, after;
  };
  const Case cases[] = {{0, 6},     {6, 12},    {121, 127}, {122, 128},
                        {127, 133}, {128, 129}, {200, 201}, {-30, -24}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fall_speed);
    Item item = At(kStand, 100, 7);
    item.status = kStatusGravity;
    item.fall_speed = c.fall_speed;
    item.speed = 20;
    item.pos.y_rot = 0x8000;  // heading -z
    AnimateItem(&item);
    EXPECT_EQ(item.fall_speed, c.after);
    EXPECT_EQ(item.speed, 20);  // kept while falling, not taken from the animation
    EXPECT_EQ(item.pos, (Position3D{5000, -300 + c.after, 7000 - 20, 0, 0x8000, 0}));
  }
}

TEST_F(Animation, SpeedFollowsTheAnimationAndMovesAlongTheHeading) {
  // kRun: speed 2.0 plus 0.5 a frame from frame 10; kBack: -1.5, no acceleration.
  struct Case {
    int16_t anim, frame;
    uint16_t heading;
    int16_t speed;
    int32_t dx, dz;
  };
  const Case cases[] = {
      {kRun, 9, 0, 2, 0, 2},        // frame 10: the animation's own speed
      {kRun, 13, 0, 4, 0, 4},       // frame 14: 2 + 4 x 0.5
      {kRun, 14, 0x4000, 4, 4, 0},  // frame 15: 4.5 truncated
      {kRun, 13, 0x8000, 4, 0, -4}, {kRun, 13, 0xC000, 4, -4, 0},
      {kRun, 13, 0x2000, 4, 2, 2},  // (4 x 11585) >> 14 = 2
      {kBack, 11, 0, -2, 0, -2},    // -1.5 rounds toward minus infinity
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "anim " << c.anim << " frame " << c.frame << " heading " << c.heading);
    Item item = At(c.anim, c.frame, Anims[c.anim].state);
    item.speed = 99;
    item.pos.y_rot = c.heading;
    AnimateItem(&item);
    EXPECT_EQ(item.speed, c.speed);
    EXPECT_EQ(item.pos, (Position3D{5000 + c.dx, -300, 7000 + c.dz, 0, c.heading, 0}));
  }
}

}  // namespace
