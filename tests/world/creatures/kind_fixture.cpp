/*
 * Builds a small level around one creature and exposes the steps a test drives it with. Load or
 * LoadWithDrops describes, writes and loads the level, leaving the creature's index in item_,
 * which the other helpers work from. Wake must follow Load before slot, Pose or Switch is used,
 * since they dereference the creature's slot. A table test then repeats Pose, View and Switch, and
 * reads the outcome from the creature, its slot, the player's hit points and EffectCount.
 */
#include "tests/world/creatures/kind_fixture.h"

#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace testsupport {

void CreatureKindTest::Load(const BoxPlan& plan, const tools::CreatureFigure& figure, int xi,
                            int zi, int16_t heading,
                            const std::function<void(tools::LevelDescription&)>& edit) {
  plan_ = plan;
  tools::LevelDescription description = PlannedLevel(plan_, {});
  tools::AddCreatureFigure(description, figure);
  item_ = PlaceCreature(description, plan_, figure.object, xi, zi, heading);
  // Runs after the creature is placed, so the edit sees it in the description, and before loading,
  // so its changes reach the level.
  if (edit) edit(description);
  ASSERT_TRUE(level_.Load(description));
  PlayerItem->hit_points = 1000;
  PlayerItem->status &= ~kStatusHit;
}

void CreatureKindTest::LoadWithDrops(const BoxPlan& plan, const tools::CreatureFigure& figure,
                                     const std::vector<int>& drops, int xi, int zi) {
  // Loaded marks outlive a level, so without this a drop from an earlier case would still count as
  // present.
  for (ObjectType& row : ObjectTypeTable) row.flags &= static_cast<uint16_t>(~kObjectLoaded);
  plan_ = plan;
  tools::LevelDescription description = PlannedLevel(plan_, {});
  tools::AddCreatureFigure(description, figure);
  for (const int drop : drops)
    tools::AddCreatureFigure(description, tools::KindFigure(drop, 1, {{0}}));
  item_ = PlaceCreature(description, plan_, figure.object, xi, zi);
  ASSERT_TRUE(level_.Load(description));
  Wake();
}

void CreatureKindTest::Wake() {
  ActivateItem(item_);
  SetItemStatusField(creature(), kItemActive);
  // A failed assertion leaves only this helper; the calling test goes on.
  ASSERT_EQ(UnpauseBaddie(item_, 1), 1);
}

Item& CreatureKindTest::creature() {
  return Items[item_];
}

CreatureSlot& CreatureKindTest::slot() {
  return *CreatureSlotOf(&Items[item_]);
}

void CreatureKindTest::Pose(int16_t state, int16_t required, uint32_t touch, uint8_t mood,
                            int16_t goal) {
  // Clears earlier effects so that a later EffectCount sees just what the switch makes.
  level_.ResetEffects();
  Item& item = creature();
  item.current_anim_state = state;
  item.goal_anim_state = goal;
  item.required_anim_state = required;
  item.touch_bits = touch;
  slot().mood = mood;
  PlayerItem->hit_points = 1000;
}

CreatureFrame CreatureKindTest::View(bool ahead, int32_t distance, bool bite) {
  CreatureFrame frame;
  frame.info.ahead = ahead;
  frame.info.bite = bite;
  frame.info.distance = distance;
  frame.angle = 301;
  return frame;
}

void CreatureKindTest::Switch(const CreatureKind& kind, CreatureFrame* frame) {
  kind.states(&creature(), &slot(), frame);
}

int CreatureKindTest::EffectCount(int16_t object) const {
  int count = 0;
  // Follows each room's own chain, so an effect is counted through the room it is linked in.
  for (int r = 0; r < RoomCount; ++r) {
    for (int16_t fx = Rooms[r].fx_number; fx != kNoItem; fx = Effects[fx].next_fx) {
      if (Effects[fx].object_number == object) ++count;
    }
  }
  return count;
}

}  // namespace testsupport
