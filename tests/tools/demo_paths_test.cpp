// The demo levels' boxes carry the creatures that come to them: from every box, a path search
// reaches every box of its zone, for walkers and for fliers, and its routes lead to the goal.
#include <gtest/gtest.h>

#include <vector>

#include "platform/game_system.h"
#include "tests/fixtures/level_fixture.h"
#include "tools/demo/demo_levels.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_slots.h"
#include "world/level_data.h"
#include "world/triggers.h"

namespace {

struct Mover {
  const char* name;
  int16_t step, drop, fly;
};

// Boxes along the exit boxes from `box`, at most one visit per box.
int16_t RouteEnd(const CreaturePath& path, int16_t box) {
  for (int i = 0; i < BoxCount && path.node[box].exit_box != -1; ++i) {
    box = path.node[box].exit_box;
  }
  return box;
}

TEST(DemoPaths, EveryBoxReachesTheBoxesOfItsZone) {
  const Mover movers[] = {{"walker", 256, -256, 0}, {"flier", 20480, -20480, 16}};
  for (const int number : tools::demo::DemoLevelNumbers()) {
    SCOPED_TRACE(number);
    testsupport::LevelFixture fixture;
    const tools::demo::DemoLevel demo = tools::demo::MakeDemoLevel(number);
    ASSERT_EQ(fixture.Load(demo.level), 1) << MessageBuffer;
    FlipStatus = 0;
    ASSERT_GT(BoxCount, 1);
    for (const Mover& mover : movers) {
      CreaturePath path;
      CreatePathRecord(&path);
      path.step = mover.step;
      path.drop = mover.drop;
      path.fly = mover.fly;
      path.block_mask = 0;  // doors and blocks aside: the boxes themselves
      const int16_t* zone = PathZones(path);
      int linked = 0;
      for (int16_t goal = 0; goal < BoxCount; ++goal) {
        path.required_box = goal;
        AdvancePathSearch(&path, BoxCount);
        ASSERT_EQ(ExpandPathSearch(&path, 1), 0) << "the search ran to its end";
        for (int16_t b = 0; b < BoxCount; ++b) {
          const bool same_zone = zone[b] == zone[goal];
          EXPECT_EQ(RouteEnd(path, b) == goal, same_zone)
              << mover.name << " from box " << b << " to " << goal;
          if (same_zone && b != goal) ++linked;
        }
      }
      EXPECT_GT(linked, 0) << mover.name << ": some boxes share a zone";
    }
  }
}

}  // namespace
