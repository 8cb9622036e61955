// The hidden-mode detector, driven frame by frame with the player's move, heading and fall
// speed: the whole sequence in both turning directions, the ways it breaks, and the levels
// where it does nothing.
#include "frontend/hidden_mode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/level_sequence.h"
#include "world/level_types.h"
#include "world/player/player.h"

namespace {

// Move states of the player.
constexpr int16_t kWalk = 0, kStop = 2, kForwardJump = 3, kTurnRight = 6, kTurnLeft = 7,
                  kJumpCrouch = 15, kWalkBack = 16, kFastTurn = 20, kStepRight = 21, kStepLeft = 22,
                  kBackJump = 25;

// One scripted step lasting `count` frames. The move and fall speed are set outright, while `turn`
// is added to the heading in each frame, so {kTurnLeft, 44, -0x800} lowers it by 44 * 0x800 in
// all.
struct Frames {
  int16_t move;
  int count = 1;
  int16_t turn = 0;  // heading change each frame
  int16_t fall_speed = 0;
};

using Script = std::vector<Frames>;

// Leaves the detector waiting for a turn in either direction. The stops between the side steps and
// the repeated frames do not break the sequence.
Script Opening() {
  return {{kStepLeft, 3}, {kStop, 2}, {kStepRight, 4}, {kStop}, {kStepLeft, 2}, {kWalkBack, 5}};
}

Script Then(Script script, const Script& more) {
  script.insert(script.end(), more.begin(), more.end());
  return script;
}

class HiddenModeTest : public ::testing::Test {
 protected:
  // Table loops call this by hand for each row, as the rows of one test share a fixture and the
  // detector's state would otherwise carry over.
  void SetUp() override {
    item_ = Item{};
    PlayerItem = &item_;
    Player = PlayerData{};
    CheatWatch = CheatWatchState{};
    CurrentLevel = 4;
    LevelComplete = 0;
  }
  // item_ goes with the fixture, so the global must not keep pointing at it.
  void TearDown() override { PlayerItem = nullptr; }

  // Calls the detector once a frame, after that frame's values are set. Nothing is reset here, so
  // a sequence can be split over several calls with checks in between.
  void Run(const Script& script) {
    for (const Frames& f : script) {
      for (int i = 0; i < f.count; ++i) {
        item_.current_anim_state = f.move;
        item_.pos.y_rot = static_cast<uint16_t>(item_.pos.y_rot + f.turn);
        item_.fall_speed = f.fall_speed;
        WatchCheatSequence();
      }
    }
  }

  Item item_{};
};

// Only the last move picks the outcome: the forward jump completes the level, the back jump fills
// the guns, and move 28 gives nothing yet still ends the sequence.
TEST_F(HiddenModeTest, TheSequenceEndsTheLevelOrHandsOverTheGuns) {
  struct Case {
    const char* what;
    Script turn;
    int16_t final_move;
    int level_complete;
    int32_t uzi_rounds;
  };
  const Case cases[] = {
      {"left, forward jump",
       {{kTurnLeft, 44, -0x800}, {kFastTurn, 2, -0x400}, {kStop}},
       kForwardJump,
       1,
       0},
      {"right, back jump", {{kTurnRight, 42, 0x800}, {kStop}}, kBackJump, 0, 5000},
      {"right, up jump", {{kTurnRight, 42, 0x800}, {kStop}}, 28, 0, 0},
  };
  for (const Case& c : cases) {
    SetUp();
    Run(Then(Opening(), c.turn));
    ASSERT_EQ(CheatWatch.state, kCheatTurned) << c.what;
    Run({{kStop, 3}, {kJumpCrouch, 4}});
    ASSERT_EQ(CheatWatch.state, kCheatArmed) << c.what;
    // Nothing happens on the way up.
    Run({{c.final_move, 5, 0, -20}, {c.final_move, 1, 0, 0}});
    ASSERT_EQ(CheatWatch.state, kCheatArmed) << c.what;
    EXPECT_EQ(LevelComplete, 0) << c.what;
    // A fall speed of 0 left the detector armed; the first downward speed, 4 here, sets off the
    // outcome.
    Run({{c.final_move, 1, 0, 4}});
    EXPECT_EQ(CheatWatch.state, kCheatIdle) << c.what;
    EXPECT_EQ(CheatWatch.last_move, c.final_move) << c.what;
    EXPECT_EQ(LevelComplete, c.level_complete) << c.what;
    EXPECT_EQ(Player.uzi_ammo.ammo, c.uzi_rounds) << c.what;
    // uzi_rounds doubles as a flag: 5000 expects 500 in each of the other two guns, 0 expects
    // none.
    EXPECT_EQ(Player.magnum_ammo.ammo, c.uzi_rounds ? 500 : 0) << c.what;
    EXPECT_EQ(Player.shotgun_ammo.ammo, c.uzi_rounds ? 500 : 0) << c.what;
  }
}

// In the last row, left, right, left and walking back would lead on to the turn if the walk were
// merely skipped. After the break the second step left is only a first step again, so walking back
// fails.
TEST_F(HiddenModeTest, AnUnexpectedMoveSendsItBackToIdle) {
  struct Case {
    const char* what;
    Script script;
    int32_t state;
  };
  const Case cases[] = {
      {"the first steps", {{kStepLeft}, {kStop}, {kStepRight}}, 2},
      {"a walk breaks the steps", {{kStepLeft}, {kStepRight}, {kWalk}}, kCheatIdle},
      {"a step the wrong way",
       {{kStepLeft}, {kStepRight}, {kStepRight}, {kStepRight}, {kWalk}},
       kCheatIdle},
      {"the fourth step goes either way", Then(Opening(), {{kTurnRight}}), kCheatTurningRight},
      {"and not by a jump", Then(Opening(), {{kBackJump}}), kCheatIdle},
      {"after the turn only the crouch",
       Then(Opening(), {{kTurnLeft, 44, -0x800}, {kStop}, {kWalk}}), kCheatIdle},
      {"breaking means starting again",
       {{kStepLeft}, {kWalk}, {kStepRight}, {kStepLeft}, {kWalkBack}},
       kCheatIdle},
  };
  for (const Case& c : cases) {
    SetUp();
    Run(c.script);
    EXPECT_EQ(CheatWatch.state, c.state) << c.what;
  }
}

// At 0x800 a frame, a turn and a quarter (0x14000) takes 40 frames. With the entering frame
// uncounted, 41 frames give exactly 0x14000 and fail, while 42 give 0x14800 and pass. Back and
// forth, 29 frames one way and 30 the other nearly cancel.
TEST_F(HiddenModeTest, TheTurnMustPassATurnAndAQuarterInItsOwnDirection) {
  struct Case {
    const char* what;
    Script turn;
    int32_t state;
  };
  // The frame that enters the turning step only marks where the turn starts.
  const Case cases[] = {
      {"one full turn left", {{kTurnLeft, 32, -0x800}, {kStop}}, kCheatIdle},
      {"just over a turn and a quarter", {{kTurnLeft, 42, -0x800}, {kStop}}, kCheatTurned},
      {"exactly a turn and a quarter", {{kTurnLeft, 41, -0x800}, {kStop}}, kCheatIdle},
      {"right while the step expects left",
       {{kTurnLeft}, {kFastTurn, 50, 0x800}, {kStop}},
       kCheatIdle},
      {"back and forth", {{kTurnRight, 30, 0x800}, {kTurnRight, 30, -0x800}, {kStop}}, kCheatIdle},
      {"a slow fast turn counts", {{kTurnRight}, {kFastTurn, 100, 0x400}, {kStop}}, kCheatTurned},
  };
  for (const Case& c : cases) {
    SetUp();
    Run(Then(Opening(), c.turn));
    EXPECT_EQ(CheatWatch.state, c.state) << c.what;
  }
}

TEST_F(HiddenModeTest, NothingHappensInTheTrainingLevelOrWithoutAPlayer) {
  CurrentLevel = kTrainingLevel;
  Run(Opening());
  EXPECT_EQ(CheatWatch.state, kCheatIdle);
  // Armed, a falling forward jump would complete the level anywhere else.
  CheatWatch.state = kCheatArmed;
  Run({{kForwardJump, 1, 0, 50}});
  EXPECT_EQ(CheatWatch.state, kCheatArmed);
  EXPECT_EQ(LevelComplete, 0);
  // Out of the training level, so that only the missing player can hold the detector back.
  CurrentLevel = 3;
  PlayerItem = nullptr;
  WatchCheatSequence();
  EXPECT_EQ(CheatWatch.state, kCheatArmed);
}

TEST_F(HiddenModeTest, ItKeepsItsPlaceAcrossLevelsAndForgetsStrangeStates) {
  Run({{kStepLeft}, {kStepRight}});
  CurrentLevel = 5;  // a new level starts; nothing resets the detector
  Run({{kStepLeft}});
  EXPECT_EQ(CheatWatch.state, 3);
  // A stop is tolerated between steps, but from an unknown state number it leads to idle.
  for (const int32_t strange : {9, -1, 1000}) {
    CheatWatch.state = strange;
    Run({{kStop}});
    EXPECT_EQ(CheatWatch.state, kCheatIdle) << strange;
  }
}

}  // namespace
