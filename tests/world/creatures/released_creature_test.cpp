// Creatures let out of a container by its activation code: each one released with a slot
// runs its own kind's frames from the first.
#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/world/creatures/creature_levels.h"
#include "tools/creature_figure.h"
#include "tools/shooter_figures.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::BoxPlan;

// Each case builds its own level, opens the container with a single control call, then runs the
// released creature through its kind's control routine until it visibly acts.
TEST(ReleasedCreature, AContainerLetsOutAWorkingCreature) {
  struct {
    int code;
    int object;
    ControlRoutine control;
  } const cases[] = {{0, 20, WingedShooterControl},
                     {1, 21, WingedShooterControl},
                     {2, 23, CentaurControl},
                     {8, 22, WingedShooterControl}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    testsupport::CreatureLevel level;
    const BoxPlan plan{{".", ".", ".", ".", ".", ".", "."}};
    auto description = testsupport::PlannedLevel(plan, {});
    tools::AddCreatureFigure(description, tools::WingedShooterFigure(20));
    tools::AddCreatureFigure(description, tools::WingedShooterFigure(21));
    tools::AddCreatureFigure(description, tools::WingedShooterFigure(22));
    tools::AddCreatureFigure(description, tools::CentaurFigure());
    tools::AddCreatureFigure(description,
                             tools::KindFigure(163, 24, {{0}, {1, 0, 8, -1, true}}));
    const int16_t box = testsupport::PlaceCreature(description, plan, 163, 0, 6, -32768);
    // The code sits in the flags from bit 9 up, so code 2 becomes 1024 and code 8 becomes 4096.
    // back() is the container only because it was the last item placed.
    description.items.back().flags = static_cast<uint16_t>(c.code << 9);
    ASSERT_TRUE(level.Load(description));
    PlayerItem->hit_points = 10000;
    Items[box].flags |= kItemOneShot;
    ActivateItem(box);
    CreatureContainerControl(box);
    const int16_t inside = ContainedCreature(&Items[box]);
    // Guards the indexing of Items below, as -1 means nothing was let out.
    ASSERT_NE(inside, -1);
    Item& creature = Items[inside];
    EXPECT_EQ(creature.object_number, c.object);
    EXPECT_EQ(ObjectTypeTable[c.object].control, c.control);
    ASSERT_EQ(ItemStatusField(creature), kItemActive);
    const int16_t first_state = creature.current_anim_state;
    // A copy, because creature is a reference whose position changes as the frames run.
    const Position3D start = creature.pos;
    bool acted = false;
    // A fixed seed makes the frames draw the same numbers on every run.
    SeedControlRandom(3);
    for (int frame = 0; frame < 100 && !acted; ++frame) {
      ObjectTypeTable[c.object].control(inside);
      level.ResetEffects();
      // Checked every frame, so a creature that loses its slot midway fails even if it has moved.
      ASSERT_NE(CreatureSlotOf(&creature), nullptr);
      // A new animation state or a shift in x or z counts as acting; a change in height alone does
      // not. The loop ends at the first such frame, or gives up after 100.
      acted = creature.current_anim_state != first_state || creature.pos.x != start.x ||
              creature.pos.z != start.z;
    }
    EXPECT_TRUE(acted);
  }
}

}  // namespace
