// The small flier: it flits, clings on and nibbles 2 hit points every frame of contact, and
// shot in the air it drops to the floor and lies there.
#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/world/creatures/kind_fixture.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::BoxPlan;
using testsupport::DrawsSince;
using testsupport::SeedNextDraw;

constexpr int16_t kRest = 1, kFly = 2, kAttack = 3, kFall = 4, kDead = 5;

class SmallFlier : public testsupport::CreatureKindTest {
 protected:
  void SetUp() override {
    Load(BoxPlan{{".", ".", "."}},
         tools::KindFigure(9, 5, {{kRest}, {kFly, 30}, {kAttack}, {kFall}, {kDead}}), 0, 2,
         -32768);
    Wake();
  }
};

TEST_F(SmallFlier, StateSwitch) {
  struct {
    const char* what;
    int16_t state;
    uint32_t touch;
    int16_t goal;
    int32_t damage;
    uint8_t mood_after;
  } const cases[] = {
      {"rest: takes off", kRest, 0, kFly, 0, kMoodAttack},
      {"fly: a touch clings on", kFly, 1u << 3, kAttack, 0, kMoodAttack},
      {"fly: flits on", kFly, 0, 99, 0, kMoodAttack},
      {"cling: nibbles", kAttack, 1u << 0, 99, 2, kMoodAttack},
      {"cling: let go, flits off bored", kAttack, 0, kFly, 0, kMoodBored},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pose(c.state, 0, c.touch, kMoodAttack);
    CreatureFrame frame;
    const int32_t seed = SeedNextDraw(0, 32768);
    Switch(kSmallFlier, &frame);
    EXPECT_EQ(DrawsSince(seed), 0);
    EXPECT_EQ(creature().goal_anim_state, c.goal);
    EXPECT_EQ(1000 - PlayerItem->hit_points, c.damage);
    EXPECT_EQ(EffectCount(kBloodObject), c.damage != 0 ? 1 : 0);
    EXPECT_EQ(slot().mood, c.mood_after);
  }
}

// Clinging on, it takes 2 every frame: no latch holds it back.
TEST_F(SmallFlier, NibblesEveryFrameOfContact) {
  EXPECT_EQ(ObjectTypeTable[9].control, SmallFlierControl);
  creature().anim_number = static_cast<int16_t>(ObjectTypeTable[9].anim_index + 2);
  creature().frame_number = Anims[creature().anim_number].first_frame;
  creature().current_anim_state = kAttack;
  creature().goal_anim_state = kAttack;
  for (int frame = 0; frame < 5; ++frame) {
    creature().touch_bits = 1;
    SmallFlierControl(item_);
  }
  EXPECT_EQ(PlayerItem->hit_points, 1000 - 5 * 2);
}

// Shot in the air it falls without flying on, and on the floor it lies still.
TEST_F(SmallFlier, ShotItDropsToTheFloor) {
  creature().pos.y = -700;
  creature().hit_points = 0;
  SmallFlierControl(item_);
  EXPECT_EQ(creature().goal_anim_state, kFall);
  EXPECT_EQ(creature().speed, 0);
  EXPECT_NE(creature().status & kStatusGravity, 0);
  for (int frame = 0; frame < 100 && creature().goal_anim_state != kDead; ++frame) {
    SmallFlierControl(item_);
  }
  EXPECT_EQ(creature().goal_anim_state, kDead);
  EXPECT_EQ(creature().pos.y, creature().floor);
  EXPECT_EQ(creature().status & kStatusGravity, 0);
}

}  // namespace
