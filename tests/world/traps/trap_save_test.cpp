// A level with a falling sword, a rolling ball and a hammer saved while all three move and
// restored over a fresh copy of the level: the same frames follow.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "frontend/save_games.h"
#include "platform/game_system.h"
#include "tests/world/traps/trap_level.h"
#include "world/control.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/traps/lightning.h"
#include "world/traps/traps.h"

namespace {

using testsupport::SquareMiddle;
using testsupport::TrapLevel;

constexpr int kFramesBeforeSave = 12;
constexpr int kFramesAfterSave = 80;

class TrapSave : public testing::Test {
 protected:
  // Builds the same level from nothing at both calls, so whatever differs after the second one
  // must come from the restored save.
  void Load() {
    // The old level is destroyed before the new one is made, so two never exist at once.
    level_.reset();
    level_ = std::make_unique<TrapLevel>();
    // Seeded before the load because the sword draws numbers while the level's items are set up;
    // both loads thus give it the same heading and spin.
    SeedControlRandom(31);
    ASSERT_TRUE(level_->Load([this](tools::LevelDescription& level) {
      tools::AddStateFigure(level, tools::FallingSwordFigure(kFallingSwordObject));
      tools::AddStateFigure(level, tools::RollingBallFigure(kRollingBallObject));
      tools::AddStateFigure(level, tools::HammerFigure(kHammerObject));
      tools::AddStateFigure(level, tools::HammerFigure(kHammerHeadObject));
      for (int x = 1; x <= 8; ++x) level.rooms[0].At(x, 8).floor = -2;
      sword_ = TrapLevel::AddItem(level, kFallingSwordObject, 2, 2, -2560);
      ball_ = TrapLevel::AddItem(level, kRollingBallObject, 6, 1);
      hammer_ = TrapLevel::AddItem(level, kHammerObject, 4, 1);
    }));
    Item& player = level_->player();
    // At 640 and -320 from the sword the player is within its reach, so it drops, drifting 640 /
    // 32 = 20 along x and -320 / 32 = -10 along z a frame.
    player.pos.x = SquareMiddle(0, 2) + 640;
    player.pos.z = SquareMiddle(0, 2) - 320;
  }
  void Start() {
    for (const int16_t item : {sword_, ball_, hammer_}) {
      TrapLevel::Trigger(item, true);
      TrapLevel::Start(item);
    }
  }
  // Each item's state a frame; the spare status bit is whatever the record held before and
  // no save keeps it.
  static std::vector<std::string> Run(int frames) {
    std::vector<std::string> dumps;
    char line[200];
    for (int f = 0; f < frames; ++f) {
      // Runs the controls of the active items together, as in play, not one item at a time.
      RunActiveControls();
      std::string dump;
      // The dump takes in the items of the level at rest as well, so a change to one of those
      // would show too.
      for (int i = 0; i < LevelItemCount; ++i) {
        const Item& t = Items[i];
        std::snprintf(line, sizeof line, "%d: %d %d %d %u r%d st%d/%d/%d a%d:%d f%d s%x\n", i,
                      t.pos.x, t.pos.y, t.pos.z, t.pos.y_rot, t.room_number, t.current_anim_state,
                      t.goal_anim_state, t.required_anim_state, t.anim_number, t.frame_number,
                      t.fall_speed, t.status & ~kStatusSpare);
        dump += line;
      }
      dumps.push_back(dump);
    }
    return dumps;
  }
  std::unique_ptr<TrapLevel> level_;
  int16_t sword_ = 0, ball_ = 0, hammer_ = 0;
};

TEST_F(TrapSave, ASwordBallAndHammerInMotionRestore) {
  Load();
  Start();
  Run(kFramesBeforeSave);
  // These checks make sure that frame 12 really catches all three in motion; saving resting items
  // would prove little.
  ASSERT_TRUE(Items[sword_].status & kStatusGravity) << "the sword is falling at the save";
  ASSERT_NE(Items[sword_].current_anim_state, 0);
  ASSERT_EQ(ItemStatusField(Items[ball_]), kItemActive);
  ASSERT_EQ(Items[hammer_].current_anim_state, 2);
  CreateSaveGame();
  // The block is copied so that it can be put back after the level has been loaded again.
  const SaveGameBlock block = SaveGame;
  // The run goes on from the moment of the save, which makes it the reference for the restored
  // one.
  const std::vector<std::string> reference = Run(kFramesAfterSave);

  Load();
  SaveGame = block;
  // Start is not called after the second load: triggers, status and the active list have to come
  // from the save.
  ASSERT_EQ(RestoreSaveGame(), 1);
  const std::vector<std::string> restored = Run(kFramesAfterSave);
  for (int f = 0; f < kFramesAfterSave; ++f) ASSERT_EQ(restored[f], reference[f]) << "frame " << f;
}

}  // namespace
