// The mummy: no slot, a head record of its own that eases toward the player while it stands,
// and a fall when shot or touched that leaves it off the active list and never targeted.
#include <gtest/gtest.h>

#include "base/fixed_point.h"
#include "platform/game_system.h"
#include "tests/world/creatures/creature_levels.h"
#include "tools/shooter_figures.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::BoxPlan;
using testsupport::PlanMiddle;

constexpr int16_t kStand = tools::kMummyStand, kFall = tools::kMummyFall;
constexpr int kMummyObject = 24;
constexpr uint32_t kHidden = 0x00007800;  // meshes 11-14

class Mummy : public testing::Test {
 protected:
  void SetUp() override {
    const BoxPlan plan{{"...", "...", "..."}};
    auto description = testsupport::PlannedLevel(plan, {});
    tools::AddCreatureFigure(description, tools::MummyFigure());
    // Facing +z from the middle square.
    item_ = testsupport::PlaceCreature(description, plan, kMummyObject, 1, 1, 0);
    ASSERT_TRUE(level_.Load(description));
    ActivateItem(item_);
    SetItemStatusField(mummy(), kItemActive);
  }
  Item& mummy() { return Items[item_]; }
  int16_t head() const { return *static_cast<const int16_t*>(Items[item_].data); }
  // The player at an offset from the mummy.
  void PlayerAt(int32_t dx, int32_t dz) {
    PlayerItem->pos.x = mummy().pos.x + dx;
    PlayerItem->pos.z = mummy().pos.z + dz;
  }

  testsupport::CreatureLevel level_;
  int16_t item_ = -1;
};

TEST_F(Mummy, StartsWithAHeadOfItsOwnAndNoSlot) {
  EXPECT_EQ(ObjectTypeTable[kMummyObject].control, MummyControl);
  EXPECT_EQ(mummy().mesh_bits, ~kHidden);
  EXPECT_EQ(mummy().touch_bits, 0u);
  EXPECT_EQ(mummy().pos.y_rot, 0) << "no random turn";
  ASSERT_NE(mummy().data, nullptr);
  EXPECT_EQ(head(), 0);
  const int slots = CreatureSlotsInUse;
  MummyControl(item_);
  EXPECT_EQ(CreatureSlotOf(&mummy()), nullptr);
  EXPECT_EQ(CreatureSlotsInUse, slots);
}

// Standing, the head eases 910 a frame toward the player's bearing within 90 degrees either
// side; a player behind it, or a mummy that is falling, brings the head back to the front.
TEST_F(Mummy, WatchesThePlayer) {
  struct {
    const char* what;
    int32_t dx, dz;
    int16_t state;
    int16_t start;
    int frames;
    int16_t head;
  } const cases[] = {
      {"to its right, one frame", 2000, 2000, kStand, 0, 1, 910},
      {"to its right, settled", 2000, 2000, kStand, 0, 20, 8192},
      {"to its left, settled", -2000, 2000, kStand, 0, 20,
       static_cast<int16_t>(FixedAtan2(2000, -2000))},
      {"right beside it", 2000, 0, kStand, 0, 30, 16384},
      {"right beside it on the left", -2000, 0, kStand, 0, 30, -16384},
      {"a step behind its left side", -2000, -20, kStand, 0, 30, 0},
      {"behind it", 300, -2000, kStand, 3000, 1, 2090},
      {"falling", 2000, 2000, kFall, 3000, 1, 2090},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PlayerAt(c.dx, c.dz);
    mummy().current_anim_state = c.state;
    mummy().goal_anim_state = c.state;
    *static_cast<int16_t*>(mummy().data) = c.start;
    for (int k = 0; k < c.frames; ++k) MummyControl(item_);
    EXPECT_EQ(head(), c.head);
  }
}

// Shot down or touched, it falls; once the fall has played it leaves the active list with
// hit points that no weapon aims at.
TEST_F(Mummy, FallsWhenShotOrTouched) {
  struct {
    const char* what;
    int16_t hit_points;
    uint32_t touch;
    bool falls;
  } const cases[] = {
      {"untouched", 18, 0, false},
      {"shot down", 0, 0, true},
      {"touched", 18, 1u << 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    PlayerAt(0, 3000);
    mummy().hit_points = c.hit_points;
    mummy().touch_bits = c.touch;
    MummyControl(item_);
    EXPECT_EQ(mummy().goal_anim_state, c.falls ? kFall : kStand);
    if (!c.falls) continue;
    for (int frame = 0; frame < 30 && (mummy().status & kStatusActive); ++frame)
      MummyControl(item_);
    EXPECT_EQ(mummy().status & kStatusActive, 0);
    EXPECT_EQ(mummy().hit_points, -16384);
    EXPECT_EQ(mummy().current_anim_state, kFall);
  }
}

}  // namespace
