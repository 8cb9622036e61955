// The bosses' sounds on a running sound driver: the giant's burst at the giant, and the
// flying boss's shot at the shot.
#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/world/creatures/creature_levels.h"
#include "tests/world/sound_world.h"
#include "tools/creature_figure.h"
#include "world/camera.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/triggers.h"
#include "world/sound_effects.h"

namespace {

using testsupport::BoxPlan;
using testsupport::PlanMiddle;
using testsupport::SoundWorld;

constexpr int kGiantBursts = 171, kFlierShoots = 123;
constexpr uint16_t kOne = 1 << kSampleAlternativeShift;

const BoxPlan kPlan{{"...", "...", "...", "...", "..."}};
// Filled in by BossRoom while the level is being built, so they are valid only after Start.
int16_t giant_number = -1, flier_number = -1;

// The plan's boxed room in place of the sound world's rooms, its samples kept.
void BossRoom(tools::LevelDescription& l) {
  // Taken out first, because the assignment below replaces the whole description, samples
  // included.
  tools::LevelSamples samples = l.samples;
  l = testsupport::PlannedLevel(kPlan, {});
  l.samples = std::move(samples);
  tools::AddCreatureFigure(l, tools::GiantBossFigure());
  tools::AddCreatureFigure(l, tools::FlyingBossFigure());
  giant_number = testsupport::PlaceCreature(l, kPlan, tools::GiantBossFigure().object, 1, 2);
  flier_number = testsupport::PlaceCreature(l, kPlan, tools::FlyingBossFigure().object, 1, 4,
                                            -32768);
}

class BossSounds : public SoundWorld {
 protected:
  void SetUp() override {
    SoundWorld::SetUp();
    // The effect map points into this list by index: the giant's effect uses entry 0 and the
    // flier's entry 1.
    Start({SampleInfo{0, 0x7FFF, 0, kPlayOneShot | kOne},
           SampleInfo{1, 0x7FFF, 0, kPlayOneShot | kOne}},
          {{kGiantBursts, 0}, {kFlierShoots, 1}}, {}, BossRoom);
    FlipStatus = 0;
    SetupCreatureSlots();
    // The player, and the listener with it, at the plan's first square.
    PlayerItem->pos = Position3D{PlanMiddle(0), 0, PlanMiddle(0), 0, 0, 0};
    PlayerItem->hit_points = 1000;
    Camera.target = GameVector{PlanMiddle(1), -1024, PlanMiddle(2), 0};
    Camera.pos = GameVector{PlanMiddle(1), -1024, PlanMiddle(1), 0};
    for (const int16_t n : {giant_number, flier_number}) {
      ActivateItem(n);
      SetItemStatusField(Items[n], kItemActive);
      // The flier's test uses its creature slot without a null check, so setup stops here if a
      // boss could not be woken.
      ASSERT_EQ(UnpauseBaddie(n, 1), 1);
    }
  }
  // The key is compared as an address, so a sound matches only if it was started with that very
  // position object, not with a copy holding the same coordinates. The slot's voice must also have
  // a sample on it.
  static bool Playing(int effect, const void* key) {
    for (const SoundEffectSlot& slot : SoundEffectSlots) {
      if ((slot.flags & kSlotInUse) && slot.effect == effect && slot.position.key == key &&
          SampleOf(slot.voice) >= 0) {
        return true;
      }
    }
    return false;
  }
};

TEST_F(BossSounds, TheGiantBurstsWithItsSoundWhereItStands) {
  Item& giant = Items[giant_number];
  giant.hit_points = 0;
  int frames = 0;
  // The check comes before each call, so the sound has to start in the same call that deactivates
  // the giant. The count allows at most 60 calls, and the assertion after the loop tells a
  // finished burst from running out of frames.
  while (ItemStatusField(giant) != kItemDeactivated && frames++ < 60) {
    EXPECT_FALSE(Playing(kGiantBursts, &giant.pos));
    GiantBossControl(giant_number);
  }
  ASSERT_EQ(ItemStatusField(giant), kItemDeactivated);
  EXPECT_TRUE(Playing(kGiantBursts, &giant.pos));
}

TEST_F(BossSounds, TheFlyingBossShotSoundsAtTheShot) {
  Item& flier = Items[flier_number];
  for (const int16_t state : {3, 8}) {
    SCOPED_TRACE(state);
    // Clears the sound of the pass before, so that the shot of state 3 cannot satisfy the check
    // for state 8.
    StopAllSamples();
    mn_reset_sound_effects();
    flier.current_anim_state = flier.goal_anim_state = state;
    flier.hit_points = 150;
    CreatureSlotOf(&flier)->flags = 20;
    FlyingBossControl(flier_number);
    int16_t bolt = -1;
    for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active) {
      if (Effects[fx].object_number == kBoltEffect) bolt = fx;
    }
    // Stays at -1 when no bolt is on the active list, which must not be used as an index below.
    ASSERT_GE(bolt, 0);
    EXPECT_TRUE(Playing(kFlierShoots, &Effects[bolt].pos));
    // Freed only after the check, which needs its position as the key, and before the next pass,
    // so that the search there finds a new bolt.
    FreeEffect(bolt);
  }
}

}  // namespace
