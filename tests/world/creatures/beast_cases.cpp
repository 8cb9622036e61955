/*
 * Runs a creature kind's state switch over a table of cases in a loaded level. LoadKinds comes
 * first, because it places the creature and sets up the player that the other methods work on.
 * Each case then rewrites the creature, its slot, the player and the view before a single call of
 * the switch, so that it does not inherit what the case before it changed.
 */
#include "tests/world/creatures/beast_cases.h"

#include "platform/game_system.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace testsupport {

// Tries seeds from 1 upwards. A range includes its low end but not its high end, and an empty list
// accepts seed 1 at once. The ranges must be ones that some seed can meet, as the search has no
// other end.
int32_t SeedDraws(const std::vector<std::pair<int32_t, int32_t>>& ranges) {
  for (int32_t seed = 1;; ++seed) {
    SeedControlRandom(seed);
    bool fits = true;
    for (const auto& [low, high] : ranges) {
      const int32_t r = NextControlRandom();
      if (r < low || r >= high) {
        fits = false;
        break;
      }
    }
    if (fits) {
      // The trial has already used up these numbers, so the sequence is started again for the
      // caller.
      SeedControlRandom(seed);
      return seed;
    }
  }
}

void BeastKindTest::RunSwitchCases(const CreatureKind& kind, const std::vector<SwitchCase>& cases) {
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    Pose(c.state, c.required, c.touch, c.mood, kGoalLeft);
    Item& beast = creature();
    slot().flags = c.flags;
    slot().maximum_turn = 55;
    beast.status =
        static_cast<uint16_t>(c.shot ? beast.status | kStatusHit : beast.status & ~kStatusHit);
    PlayerItem->hit_points = c.player_hit_points;
    PlayerItem->status &= static_cast<uint16_t>(~kStatusHit);
    CreatureFrame frame = View(c.ahead, c.distance, c.bite);
    frame.info.angle = c.angle;
    frame.info.player_facing = c.facing;
    frame.info.zone = 1;
    frame.info.player_zone = c.same_zone ? 1 : 2;
    frame.head = kHeadBefore;
    const int32_t seed = SeedDraws(c.draws);
    Switch(kind, &frame);
    // Catches a switch that draws more or fewer numbers than the case lists, even if it sets the
    // right goal.
    EXPECT_EQ(DrawsSince(seed), static_cast<int>(c.draws.size()));
    EXPECT_EQ(beast.goal_anim_state, c.goal);
    EXPECT_EQ(beast.required_anim_state, c.required_after);
    EXPECT_EQ(c.player_hit_points - PlayerItem->hit_points, c.damage);
    EXPECT_EQ(EffectCount(kBloodObject), c.blood ? 1 : 0);
    EXPECT_EQ((PlayerItem->status & kStatusHit) != 0, c.damage != 0 && !c.unmarked);
    if (c.turn >= 0) {
      EXPECT_EQ(slot().maximum_turn, c.turn);
    }
    EXPECT_EQ(frame.tilt, c.leans ? frame.angle : 0);
    EXPECT_EQ(frame.head, c.head);
    EXPECT_EQ(slot().flags, c.flags_after == kFlagsLeft ? c.flags : c.flags_after);
  }
}

void BeastKindTest::LoadKinds(const BoxPlan& plan,
                              const std::vector<tools::CreatureFigure>& figures, int object, int xi,
                              int zi, int16_t heading,
                              const std::function<void(tools::LevelDescription&)>& edit) {
  plan_ = plan;
  tools::LevelDescription description = PlannedLevel(plan_, {});
  for (const tools::CreatureFigure& figure : figures) tools::AddCreatureFigure(description, figure);
  item_ = PlaceCreature(description, plan_, object, xi, zi, heading);
  if (edit) edit(description);
  ASSERT_TRUE(level_.Load(description));
  PlayerItem->hit_points = 1000;
  PlayerItem->status &= static_cast<uint16_t>(~kStatusHit);
}

// The goal is set equal to the current state, so no change is pending; required_anim_state is left
// for the caller to set.
void BeastKindTest::PlayAnim(int offset) {
  Item& item = creature();
  item.anim_number = static_cast<int16_t>(ObjectTypeTable[item.object_number].anim_index + offset);
  item.frame_number = Anims[item.anim_number].first_frame;
  item.current_anim_state = item.goal_anim_state = Anims[item.anim_number].state;
}

}  // namespace testsupport
