// The PowerVR programs' sleeping stalking beast: woken, it only gets up, keeping whatever
// state it was to be led into, where the Matrox program leads it into the crouch.
#include <gtest/gtest.h>

#include "platform/program_variant.h"
#include "world/creatures/creature_kinds.h"
#include "world/level_types.h"

namespace {

TEST(StalkingBeastUnderPowerVR, WakesOnlyToStand) {
  ASSERT_EQ(ThisProgram.stalking_wake_goal_only, 1);
  constexpr int16_t kStand = 1, kWalk = 2, kSleep = 8;
  struct {
    const char* what;
    uint8_t mood;
    bool same_zone;
  } const cases[] = {{"the player in its zone", kMoodBored, true}, {"fleeing", kMoodEscape, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Item beast{};
    beast.current_anim_state = kSleep;
    beast.required_anim_state = kWalk;
    CreatureSlot slot;
    slot.mood = c.mood;
    CreatureFrame frame;
    frame.info.zone = 3;
    frame.info.player_zone = c.same_zone ? 3 : 4;
    frame.head = 500;
    kStalkingBeast.states(&beast, &slot, &frame);
    EXPECT_EQ(beast.goal_anim_state, kStand);
    EXPECT_EQ(beast.required_anim_state, kWalk);
    EXPECT_EQ(frame.head, 0);
  }
}

}  // namespace
