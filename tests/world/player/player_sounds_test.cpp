// The player's own sounds on a running sound driver: the scream of a fall grown fast.
#include <gtest/gtest.h>

#include "platform/input.h"
#include "tests/world/sound_world.h"
#include "world/collision.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/sound_effects.h"

namespace {

using testsupport::SoundWorld;

constexpr int16_t kScream = 30;

class PlayerSounds : public SoundWorld {
 protected:
  void SetUp() override {
    SoundWorld::SetUp();
    Start({SampleInfo{0, 0x7FFF, 0, kPlayOneShot | 1 << kSampleAlternativeShift}}, {{kScream, 0}});
    PlayerItem->hit_points = 1000;
  }
  static bool Screams() {
    for (const SoundEffectSlot& slot : SoundEffectSlots) {
      if ((slot.flags & kSlotInUse) && slot.effect == kScream &&
          slot.position.key == &PlayerItem->pos && SampleOf(slot.voice) == 0) {
        return true;
      }
    }
    return false;
  }
};

// The scream starts once the fall speed reaches 154, not a frame before.
TEST_F(PlayerSounds, AFastFallScreamsFromItsSpeedOn) {
  for (const auto& [fall_speed, screams] :
       {std::pair<int16_t, bool>{131, false}, {153, false}, {154, true}, {200, true}}) {
    SCOPED_TRACE(fall_speed);
    StopAllSamples();
    mn_reset_sound_effects();
    PlayerItem->current_anim_state = PlayerItem->goal_anim_state = kStateFastFall;
    PlayerItem->fall_speed = fall_speed;
    InputFlags = 0;
    CollisionRecord coll{};
    PlayerControlTable[kStateFastFall](PlayerItem, &coll);
    EXPECT_EQ(Screams(), screams);
  }
}

}  // namespace
