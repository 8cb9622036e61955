#include "tests/world/creatures/kind_fixture.h"

#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace testsupport {

void CreatureKindTest::Load(const BoxPlan& plan, const tools::CreatureFigure& figure, int xi,
                            int zi, int16_t heading) {
  plan_ = plan;
  tools::LevelDescription description = PlannedLevel(plan_, {});
  tools::AddCreatureFigure(description, figure);
  item_ = PlaceCreature(description, plan_, figure.object, xi, zi, heading);
  ASSERT_TRUE(level_.Load(description));
  PlayerItem->hit_points = 1000;
  PlayerItem->status &= ~kStatusHit;
}

void CreatureKindTest::Wake() {
  ActivateItem(item_);
  SetItemStatusField(creature(), kItemActive);
  ASSERT_EQ(UnpauseBaddie(item_, 1), 1);
}

Item& CreatureKindTest::creature() {
  return Items[item_];
}

CreatureSlot& CreatureKindTest::slot() {
  return *CreatureSlotOf(&Items[item_]);
}

void CreatureKindTest::Switch(const CreatureKind& kind, CreatureFrame* frame) {
  kind.states(&creature(), &slot(), frame);
}

int CreatureKindTest::EffectCount(int16_t object) const {
  int count = 0;
  for (int r = 0; r < RoomCount; ++r) {
    for (int16_t fx = Rooms[r].fx_number; fx != kNoItem; fx = Effects[fx].next_fx) {
      if (Effects[fx].object_number == object) ++count;
    }
  }
  return count;
}

}  // namespace testsupport
