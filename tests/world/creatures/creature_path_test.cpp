// The path search over boxes: the search tree it leaves, the boxes and steps it refuses, the
// walk-to points FindPathTarget reads off it, and the zone lists of the three classes of
// mover in both states of the flip map.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/game_system.h"
#include "tests/world/creatures/creature_levels.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/triggers.h"

namespace {

using testsupport::BoxPlan;
using testsupport::CreatureLevel;
using testsupport::PlanMiddle;

constexpr int kWalker = 19;  // step 256, drop -256, avoids blocked boxes
constexpr int kFlier = 9;
constexpr int kClimber = 15;
constexpr int kLarge = 18;  // avoids every blockable box

// A path record of its own over the loaded level, with a mover's values.
CreaturePath NewPath(int16_t step, int16_t drop, uint16_t mask, int16_t fly = 0) {
  CreaturePath path;
  CreatePathRecord(&path);
  path.step = step;
  path.drop = drop;
  path.block_mask = mask;
  path.fly = fly;
  return path;
}

// Searches from the goal until the queue runs dry.
void SearchFrom(CreaturePath& path, int16_t goal) {
  path.required_box = goal;
  AdvancePathSearch(&path, 1000);
}

// The boxes from `box` along the exit boxes to the end of the tree.
std::vector<int16_t> Route(const CreaturePath& path, int16_t box) {
  std::vector<int16_t> route{box};
  for (int i = 0; i < BoxCount && path.node[route.back()].exit_box != -1; ++i) {
    route.push_back(path.node[route.back()].exit_box);
  }
  return route;
}

TEST(CreaturePath, TheSearchLeavesEveryBoxOfAGridItsShortestWayToTheGoal) {
  const BoxPlan plan{{"...", "...", "..."}};
  CreatureLevel level;
  ASSERT_TRUE(level.Load(PlannedLevel(plan, {})));
  CreaturePath path = NewPath(256, -256, kBoxBlocked);
  const int16_t goal = plan.BoxOf(2, 2);
  SearchFrom(path, goal);
  EXPECT_EQ(path.target_box, goal);
  EXPECT_EQ(path.head, -1) << "the queue ran dry";
  for (int xi = 0; xi < 3; ++xi) {
    for (int zi = 0; zi < 3; ++zi) {
      const std::vector<int16_t> route = Route(path, plan.BoxOf(xi, zi));
      // Each step leads to a neighbour, and no route is longer than the grid distance.
      EXPECT_EQ(route.back(), goal) << xi << "," << zi;
      EXPECT_EQ(static_cast<int>(route.size()) - 1, (2 - xi) + (2 - zi)) << xi << "," << zi;
      EXPECT_EQ(path.node[plan.BoxOf(xi, zi)].search_number, 1);
    }
  }
}

// The queue spreads a few boxes a call and reports when it runs empty, even short of the
// steps asked for; an empty queue is reported without reading a box.
TEST(CreaturePath, ExpansionStopsWhenTheQueueIsEmpty) {
  const BoxPlan plan{{"...."}};
  CreatureLevel level;
  ASSERT_TRUE(level.Load(PlannedLevel(plan, {})));
  CreaturePath path = NewPath(256, -256, kBoxBlocked);
  EXPECT_EQ(ExpandPathSearch(&path, 5), 0);
  path.required_box = plan.BoxOf(0, 0);
  AdvancePathSearch(&path, 2);
  EXPECT_EQ(path.node[plan.BoxOf(2, 0)].exit_box, plan.BoxOf(1, 0));
  EXPECT_EQ(path.node[plan.BoxOf(3, 0)].exit_box, -1) << "not reached in two steps";
  EXPECT_EQ(ExpandPathSearch(&path, 2), 1);
  EXPECT_EQ(path.node[plan.BoxOf(3, 0)].exit_box, plan.BoxOf(2, 0));
  EXPECT_EQ(ExpandPathSearch(&path, 10), 0);
}

// A box whose overlap word has a bit of the mover's block mask is never entered: the search
// marks it and what lies beyond only through it, and leaves them no way out.
TEST(CreaturePath, BlockedAndBlockableBoxesUnderBothMasks) {
  struct Case {
    const char* name;
    uint16_t box_flags;  // of the middle box of the corridor
    uint16_t mask;
    bool passes;
  };
  const Case cases[] = {
      {"blocked, avoiding blocked boxes", kBoxBlocked | kBoxBlockable, kBoxBlocked, false},
      {"blockable, avoiding blocked boxes", kBoxBlockable, kBoxBlocked, true},
      {"blockable, avoiding blockable boxes", kBoxBlockable, kBoxBlockable, false},
      {"plain, avoiding blockable boxes", 0, kBoxBlockable, true},
  };
  const BoxPlan plan{{"....."}};
  for (const Case& c : cases) {
    CreatureLevel level;
    ASSERT_TRUE(level.Load(PlannedLevel(plan, {})));
    const int16_t middle = plan.BoxOf(2, 0), beyond = plan.BoxOf(0, 0);
    Boxes[middle].overlap_index |= c.box_flags;
    CreaturePath path = NewPath(256, -256, c.mask);
    SearchFrom(path, plan.BoxOf(4, 0));
    const uint16_t barred = c.passes ? 0 : kSearchBlocked;
    EXPECT_EQ(path.node[middle].search_number, 1 | barred) << c.name;
    EXPECT_EQ(path.node[beyond].search_number, 1 | barred) << c.name;
    EXPECT_EQ(path.node[middle].exit_box, c.passes ? plan.BoxOf(3, 0) : -1) << c.name;
    EXPECT_EQ(Route(path, beyond).back(), c.passes ? plan.BoxOf(4, 0) : beyond) << c.name;
  }
}

// Steps up are climbed to the mover's step, falls taken to its drop.
TEST(CreaturePath, StepsTooHighOrTooDeepAreNotLinked) {
  struct Case {
    const char* rows;  // the goal is on the right, the mover starts on the left
    int16_t step, drop;
    bool linked;
  };
  const Case cases[] = {
      {"1.", 256, -256, true},   // a step down of 256
      {"2.", 256, -256, false},  // 512 down
      {"2.", 256, -1024, true},  {"4.", 256, -1024, true},
      {"5.", 256, -1024, false}, {".1", 256, -256, true},  // a step up of 256
      {".2", 256, -256, false},  {".2", 512, -1024, true},
  };
  for (const Case& c : cases) {
    const BoxPlan plan{{c.rows}};
    CreatureLevel level;
    auto description = PlannedLevel(plan, {});
    // One zone for both boxes, so that only the step decides.
    for (tools::ZoneSet& zones : description.zones) zones = {{0, 0}, {0, 0}, {0, 0}};
    ASSERT_TRUE(level.Load(description));
    CreaturePath path = NewPath(c.step, c.drop, kBoxBlocked);
    SearchFrom(path, plan.BoxOf(1, 0));
    EXPECT_EQ(path.node[plan.BoxOf(0, 0)].exit_box != -1, c.linked) << c.rows << " " << c.step;
  }
}

// FindPathTarget: 0 before the search reaches the mover (a random point of its own box), 2 at
// a corner of an L, 1 with the goal itself on a straight way.
TEST(CreaturePath, FindPathTargetAlongAnLCorridor) {
  const BoxPlan plan{{".#####", ".#####", "......"}};
  CreatureLevel level;
  auto description = PlannedLevel(plan, {kWalker});
  const int16_t n = PlaceCreature(description, plan, kWalker, 0, 0);
  ASSERT_TRUE(level.Load(description));
  Item& item = Items[n];
  item.box_number = plan.BoxOf(0, 0);
  CreaturePath path = NewPath(256, -256, kBoxBlocked);
  path.required_box = plan.BoxOf(5, 2);
  path.goal_x = PlanMiddle(5) + 100;
  path.goal_y = 0;
  path.goal_z = PlanMiddle(2) + 50;

  PathPoint out;
  EXPECT_EQ(FindPathTarget(&out, &item, &path), 0) << "seven boxes away, five a frame";
  const Box& own = Boxes[item.box_number];
  EXPECT_GE(out.x, own.x_min);
  EXPECT_LE(out.x, own.x_max);
  EXPECT_GE(out.z, own.z_min);
  EXPECT_LE(out.z, own.z_max);

  EXPECT_EQ(FindPathTarget(&out, &item, &path), 2);
  // The far edge of the corridor's last straight box, less the margin, on both axes.
  EXPECT_EQ(out.x, 2047 - 512);
  EXPECT_EQ(out.z, 3072 + 512);

  item.pos.x = PlanMiddle(0);
  item.pos.z = PlanMiddle(2);
  item.box_number = plan.BoxOf(0, 2);
  EXPECT_EQ(FindPathTarget(&out, &item, &path), 1);
  EXPECT_EQ(out.x, path.goal_x);
  EXPECT_EQ(out.y, path.goal_y);
  // Across the way the point stays where the mover is, kept off the box's far edge.
  EXPECT_EQ(out.z, 4095 - 512);

  item.box_number = -1;
  EXPECT_EQ(FindPathTarget(&out, &item, &path), 0);
  EXPECT_EQ(out.x, item.pos.x);
  EXPECT_EQ(out.z, item.pos.z);
}

// Fliers rest 384 above a box floor, and the walk-to point at their goal is that height.
TEST(CreaturePath, FliersRestAboveTheBoxFloor) {
  const BoxPlan plan{{"2..."}};
  CreatureLevel level;
  auto description = PlannedLevel(plan, {kFlier});
  const int16_t n = PlaceCreature(description, plan, kFlier, 3, 0);
  ASSERT_TRUE(level.Load(description));
  Item& item = Items[n];
  item.box_number = plan.BoxOf(3, 0);
  CreaturePath path = NewPath(20480, -20480, kBoxBlocked, 16);
  PickPointInBox(&path, plan.BoxOf(0, 0));
  EXPECT_EQ(path.goal_y, -512 - 384);
  PathPoint out;
  EXPECT_EQ(FindPathTarget(&out, &item, &path), 1);
  EXPECT_EQ(out.y, path.goal_y);
  EXPECT_EQ(out.x, path.goal_x);
}

// The random point of a box keeps 512 from every edge; no box (-1) picks nothing.
TEST(CreaturePath, PickedPointsKeepOffTheEdges) {
  const BoxPlan plan{{"..."}};
  CreatureLevel level;
  auto description = PlannedLevel(plan, {});
  description.boxes[1].x_max = description.boxes[1].x_min + 4095;
  description.boxes[1].z_max = description.boxes[1].z_min + 3071;
  ASSERT_TRUE(level.Load(description));
  CreaturePath path = NewPath(256, -256, kBoxBlocked);
  const Box& b = Boxes[1];
  SeedControlRandom(7);
  for (int i = 0; i < 200; ++i) {
    PickPointInBox(&path, 1);
    ASSERT_EQ(path.required_box, 1);
    ASSERT_GE(path.goal_x, b.x_min + 512);
    ASSERT_LE(path.goal_x, b.x_max - 512);
    ASSERT_GE(path.goal_z, b.z_min + 512);
    ASSERT_LE(path.goal_z, b.z_max - 512);
  }
  path.required_box = 2;
  PickPointInBox(&path, -1);
  EXPECT_EQ(path.required_box, 2);
}

// After 32767 restarts the next search number would carry the blocked mark: the old marks
// are forgotten first, so a fresh search still links its boxes.
TEST(CreaturePath, TheSearchNumberNeverRunsIntoTheBlockedMark) {
  const BoxPlan plan{{"..."}};
  CreatureLevel level;
  ASSERT_TRUE(level.Load(PlannedLevel(plan, {})));
  CreaturePath path = NewPath(256, -256, kBoxBlocked);
  SearchFrom(path, 2);
  path.search_number = kSearchNumber;
  for (int b = 0; b < 3; ++b) path.node[b].search_number = kSearchNumber;
  SearchFrom(path, 0);
  EXPECT_EQ(path.search_number & kSearchBlocked, 0);
  EXPECT_EQ(path.node[2].exit_box, 1);
  EXPECT_EQ(path.node[1].exit_box, 0);
  EXPECT_EQ(path.node[2].search_number, path.search_number);
}

// A search that ran dry leaves no tail behind: a new goal in the box it ended at is queued.
TEST(CreaturePath, ANewGoalWhereTheLastSearchEndedStillStarts) {
  const BoxPlan plan{{"..."}};
  CreatureLevel level;
  ASSERT_TRUE(level.Load(PlannedLevel(plan, {})));
  CreaturePath path = NewPath(256, -256, kBoxBlocked);
  SearchFrom(path, 0);
  ASSERT_EQ(path.head, -1);
  const int16_t ended = path.tail;
  SearchFrom(path, ended);
  EXPECT_EQ(path.node[0].search_number, path.search_number);
  EXPECT_EQ(Route(path, 0).back(), ended);
}

// Zone lists come from the arrays of the mover's class: every box in its zone in either state
// of the flip map.
TEST(CreaturePath, ZoneListsFollowTheClassOfMoverInBothMaps) {
  const BoxPlan plan{{"....."}};
  struct Case {
    int object;
    std::vector<int16_t> listed;
  };
  // Ground: {0,1} {2,3,4}; flipped {0} {1,2} {3,4}. Second class: {0..4} and {0,1,2} {3,4}.
  // Fliers: {0,1,2} {3,4}; flipped {0,1,2,3} {4}.
  const Case cases[] = {
      {kWalker, {0, 1}},
      {kClimber, {0, 1, 2, 3, 4}},
      {kFlier, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    auto description = PlannedLevel(plan, {c.object});
    description.zones[0] = {{0, 0, 1, 1, 1}, {0, 0, 0, 0, 0}, {0, 0, 0, 1, 1}};
    description.zones[1] = {{0, 1, 1, 2, 2}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 1}};
    const int16_t n = PlaceCreature(description, plan, c.object, 0, 0);
    CreatureLevel level;
    ASSERT_TRUE(level.Load(description));
    AssignCreatureSlot(n, 0);
    const CreaturePath& path = CreatureSlots[0].path;
    std::vector<int16_t> listed;
    for (int i = 0; i < path.zone_count; ++i) listed.push_back(path.node[i].zone_box);
    EXPECT_EQ(listed, c.listed) << c.object;
    EXPECT_EQ(Items[n].box_number, 0);
    // The search spreads within the zone of the map in force.
    CreaturePath& search = CreatureSlots[0].path;
    FlipStatus = 1;
    SearchFrom(search, 0);
    const int16_t* zone = PathZones(search);
    for (int b = 0; b < 5; ++b) {
      EXPECT_EQ(search.node[b].search_number == search.search_number, zone[b] == zone[0])
          << c.object << " box " << b;
    }
  }
  // Standing in box 3, a large walker lists the boxes of its zone in either map.
  auto description = PlannedLevel(plan, {kLarge});
  description.zones[0] = {{0, 0, 1, 1, 1}, {0, 0, 0, 0, 0}, {0, 0, 0, 1, 1}};
  description.zones[1] = {{0, 1, 1, 2, 2}, {0, 0, 0, 1, 1}, {0, 0, 0, 0, 1}};
  const int16_t n = PlaceCreature(description, plan, kLarge, 3, 0);
  CreatureLevel level;
  ASSERT_TRUE(level.Load(description));
  AssignCreatureSlot(n, 0);
  const CreaturePath& path = CreatureSlots[0].path;
  ASSERT_EQ(path.zone_count, 3);
  EXPECT_EQ(path.node[0].zone_box, 2);
  EXPECT_EQ(path.node[2].zone_box, 4);
  EXPECT_EQ(path.block_mask, kBoxBlockable);
}

}  // namespace

namespace {

// Exit boxes left by older searches can close a loop: the walk still ends.
TEST(CreaturePath, TheWalkEndsOnALoopOfExitBoxes) {
  const BoxPlan plan{{"...."}};
  CreatureLevel level;
  auto description = PlannedLevel(plan, {kWalker});
  const int16_t n = PlaceCreature(description, plan, kWalker, 0, 0);
  ASSERT_TRUE(level.Load(description));
  CreaturePath path = NewPath(256, -256, kBoxBlocked);
  path.target_box = path.required_box = 3;
  path.node[0].exit_box = 1;
  path.node[1].exit_box = 0;
  Items[n].box_number = 0;
  PathPoint out;
  EXPECT_EQ(FindPathTarget(&out, &Items[n], &path), 0);
  EXPECT_GE(out.x, Boxes[0].x_min);
  EXPECT_LE(out.x, Boxes[1].x_max);
}

// Boxes of any heights, zones and flags the loader lets through: searches from every box end,
// and walk-to points stay inside the boxes walked.
TEST(CreaturePath, AnyBoxDataKeepsTheSearchInsideTheLevel) {
  const BoxPlan plan{{"....", "....", "...."}};
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    SeedControlRandom(static_cast<int32_t>(seed));
    auto description = PlannedLevel(plan, {kWalker});
    const int16_t n = PlaceCreature(description, plan, kWalker, 1, 1);
    const auto draw = [](int range) { return NextControlRandom() % range; };
    for (Box& box : description.boxes) {
      box.height = static_cast<int16_t>((draw(9) - 4) * 256);
      box.overlap_index = BoxOverlapField(box.overlap_index & kOverlapIndexMask, draw(4));
    }
    for (tools::ZoneSet& zones : description.zones) {
      for (std::vector<int16_t>* set : {&zones.ground, &zones.ground2, &zones.fly}) {
        set->clear();
        for (size_t b = 0; b < description.boxes.size(); ++b) {
          set->push_back(static_cast<int16_t>(draw(3)));
        }
      }
    }
    CreatureLevel level;
    ASSERT_TRUE(level.Load(description));
    FlipStatus = draw(2);
    for (const int16_t step : {256, 512}) {
      CreaturePath path = NewPath(step, static_cast<int16_t>(-2 * step), kBoxBlocked);
      for (int16_t goal = 0; goal < BoxCount; ++goal) {
        path.required_box = goal;
        path.goal_x = (Boxes[goal].x_min + Boxes[goal].x_max) / 2;
        path.goal_z = (Boxes[goal].z_min + Boxes[goal].z_max) / 2;
        for (int16_t from = 0; from < BoxCount; ++from) {
          Items[n].box_number = from;
          PathPoint out;
          const int result = FindPathTarget(&out, &Items[n], &path);
          ASSERT_GE(result, 0);
          ASSERT_LE(result, 2);
          ASSERT_GE(out.x, 1024);
          ASSERT_LT(out.x, 5 * 1024);
          ASSERT_GE(out.z, 1024);
          ASSERT_LT(out.z, 4 * 1024);
        }
      }
    }
  }
}

}  // namespace

namespace {

// A box first reached through a barred box is taken again by a later step of the same search
// that comes round the barred box, with its exit box; so are the boxes beyond it.
TEST(CreaturePath, AClearWayReplacesABarredMarkOfTheSameSearch) {
  const BoxPlan plan{{"...", "..."}};
  CreatureLevel level;
  ASSERT_TRUE(level.Load(PlannedLevel(plan, {})));
  const int16_t goal = plan.BoxOf(0, 0), barred = plan.BoxOf(1, 0), beyond = plan.BoxOf(2, 0);
  Boxes[barred].overlap_index |= kBoxBlocked;
  CreaturePath path = NewPath(256, -256, kBoxBlocked);
  SearchFrom(path, goal);
  EXPECT_EQ(path.node[barred].search_number, 1 | kSearchBlocked);
  EXPECT_EQ(path.node[beyond].search_number, 1);
  const std::vector<int16_t> way{beyond, plan.BoxOf(2, 1), plan.BoxOf(1, 1), plan.BoxOf(0, 1),
                                 goal};
  EXPECT_EQ(Route(path, beyond), way);
}

// Boxes left queued by an older search are still expanded after a new one starts, but never
// take over a box the newer search has marked: every way leads to the new goal.
TEST(CreaturePath, AnOlderSearchNeverOvertakesANewerOne) {
  const BoxPlan plan{{"......"}};
  CreatureLevel level;
  ASSERT_TRUE(level.Load(PlannedLevel(plan, {})));
  CreaturePath path = NewPath(256, -256, kBoxBlocked);
  path.required_box = 0;
  AdvancePathSearch(&path, 1);
  ASSERT_NE(path.head, -1) << "the first search is still under way";
  path.required_box = 5;
  AdvancePathSearch(&path, 1000);
  for (int16_t b = 0; b < 6; ++b) {
    EXPECT_EQ(Route(path, b).back(), 5) << b;
    EXPECT_EQ(path.node[b].search_number, 2) << b;
  }
}

// At a turn of the way the walk-to point stops at the edge of the straight part, 512 inside
// it, on the side the way turns to; along the straight part it is 512 into the farthest box.
TEST(CreaturePath, CornersOfTheWayInEveryDirection) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    int from_x, from_z, goal_x, goal_z;
    int32_t x, z;  // the walk-to point
    // The first box passed reaches back over the mover (a floor over the same ground), its far
    // z edge through the mover: the mover lies inside it, so the way keeps to its bounds.
    bool over_mover = false;
  };
  const Case cases[] = {
      {"+x then +z", {"...", "##.", "##."}, 0, 0, 2, 2, 3072 + 512, 2047 - 512},
      {"+x then +z, far z edge", {"...", "##.", "##."}, 0, 0, 2, 2, 3072 + 512, 1536 - 512, true},
      {"+x then -z", {"##.", "##.", "..."}, 0, 2, 2, 0, 3072 + 512, 3072 + 512},
      {"-x then +z", {"...", ".##", ".##"}, 2, 0, 0, 2, 2047 - 512, 2047 - 512},
      {"+z then -x", {"#.", ".."}, 1, 0, 0, 1, 2048 + 512, 2048 + 512},
      {"+z then +x", {".#", ".."}, 0, 0, 1, 1, 2047 - 512, 2048 + 512},
  };
  for (const Case& c : cases) {
    const BoxPlan plan{c.rows};
    CreatureLevel level;
    auto description = PlannedLevel(plan, {kWalker});
    const int16_t n = PlaceCreature(description, plan, kWalker, c.from_x, c.from_z);
    ASSERT_TRUE(level.Load(description));
    Item& item = Items[n];
    item.box_number = plan.BoxOf(c.from_x, c.from_z);
    if (c.over_mover) {
      ::Box& passed = Boxes[plan.BoxOf(c.from_x + 1, c.from_z)];
      passed.x_min = Boxes[item.box_number].x_min;
      passed.z_max = item.pos.z;
    }
    for (const int16_t fly : {0, 16}) {
      CreaturePath path = NewPath(fly ? 20480 : 256, fly ? -20480 : -256, kBoxBlocked, fly);
      SearchFrom(path, plan.BoxOf(c.goal_x, c.goal_z));
      item.pos.y = -300;
      PathPoint out;
      EXPECT_EQ(FindPathTarget(&out, &item, &path), 2) << c.name;
      EXPECT_EQ(out.x, c.x) << c.name;
      EXPECT_EQ(out.z, c.z) << c.name;
      // Walkers keep to the lowest point of the floors passed; fliers pass 1024 above them.
      EXPECT_EQ(out.y, fly ? -1024 : -300) << c.name;
    }
  }
}

// When the walk ends short of the goal, the point is a random one of the last box along the
// way it was heading (two draws, z before x), and on the other axis the mover's own place
// kept 512 inside that box; a flier's point rests 384 above the floor.
TEST(CreaturePath, AWalkShortOfTheGoalEndsAtARandomPointOfItsLastBox) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    bool along_z, along_x;
  };
  const Case cases[] = {
      {"own box", {"."}, true, true},
      {"along z", {".", ".", "."}, true, false},
      {"along x", {"..."}, false, true},
  };
  for (const Case& c : cases) {
    const BoxPlan plan{c.rows};
    CreatureLevel level;
    auto description = PlannedLevel(plan, {kWalker});
    const int16_t n = PlaceCreature(description, plan, kWalker, 0, 0);
    ASSERT_TRUE(level.Load(description));
    Item& item = Items[n];
    item.box_number = 0;
    const int16_t last = c.along_z && c.along_x ? 0 : 1;
    ::Box& b = Boxes[last];
    // A wide last box, with the mover inside its span across the way but within the margin.
    if (c.along_z && !c.along_x) b.x_min = item.pos.x - 200;
    if (c.along_x && !c.along_z) b.z_min = item.pos.z - 200;
    b.x_max = b.x_min + 4095;
    b.z_max = b.z_min + 3071;
    for (const int16_t fly : {0, 16}) {
      CreaturePath path = NewPath(256, -256, kBoxBlocked, fly);
      // No goal at all, or one the search has not linked yet.
      path.target_box = path.required_box = last == 0 ? int16_t{-1} : int16_t(BoxCount - 1);
      if (last == 1) path.node[0].exit_box = 1;
      SeedControlRandom(99);
      const int32_t r1 = NextControlRandom(), r2 = NextControlRandom();
      SeedControlRandom(99);
      PathPoint out;
      EXPECT_EQ(FindPathTarget(&out, &item, &path), 0) << c.name;
      const int32_t z = c.along_z ? b.z_min + 512 + ((r1 * 2047) >> 15) : b.z_min + 512;
      const int32_t x =
          c.along_x ? b.x_min + 512 + (((c.along_z ? r2 : r1) * 3071) >> 15) : b.x_min + 512;
      EXPECT_EQ(out.z, z) << c.name;
      EXPECT_EQ(out.x, x) << c.name;
      EXPECT_EQ(out.y, fly ? -384 : 0) << c.name;
    }
  }
}

// IsBadStep: a square with no box or a barred one; a rise beyond the step or a fall beyond the
// drop; a fall of more than a step only onto floor no lower than the box the path leads to;
// a flier no more than its fly value below the floor.
TEST(CreaturePath, BadStepsAtTheirBoundaries) {
  const BoxPlan plan{{"..#"}};
  CreatureLevel level;
  ASSERT_TRUE(level.Load(PlannedLevel(plan, {})));
  const int32_t x = PlanMiddle(0), z = PlanMiddle(0);
  struct Case {
    int32_t box_height, next_height;
    int bad;
  };
  const Case cases[] = {
      {256, 0, 0},      {257, 0, 1},      {-1024, 0, 0}, {-1024, -1, 1}, {-1025, 0, 1},
      {-256, -1000, 0}, {-257, -1000, 1}, {-257, 0, 0},  {-700, 100, 0},
  };
  CreaturePath path = NewPath(256, -1024, kBoxBlocked);
  for (const Case& c : cases) {
    EXPECT_EQ(IsBadStep(x, 0, z, c.box_height, c.next_height, 0, &path), c.bad)
        << c.box_height << " " << c.next_height;
  }
  EXPECT_EQ(IsBadStep(PlanMiddle(2), 0, z, 0, 0, 0, &path), 1) << "no box";
  Boxes[plan.BoxOf(1, 0)].overlap_index |= kBoxBlocked;
  EXPECT_EQ(IsBadStep(PlanMiddle(1), 0, z, 0, 0, 0, &path), 1) << "barred";
  EXPECT_EQ(IsBadStep(x, 0, z, 0, 0, 0, &path), 0);
  CreaturePath flier = NewPath(20480, -20480, kBoxBlocked, 16);
  EXPECT_EQ(IsBadStep(x, 16, z, 0, 0, 0, &flier), 0);
  EXPECT_EQ(IsBadStep(x, 17, z, 0, 0, 0, &flier), 1);
}

}  // namespace
