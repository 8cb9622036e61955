// MoveCreature: walls and steps push a creature back into floor it may use, fliers climb
// and pitch toward their walk-to height, walkers fall 64 a frame, the later of two creatures
// too close together waits, and a creature whose animation deactivates it ends.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/fixed_point.h"
#include "render/item_draw.h"
#include "tests/world/creatures/creature_levels.h"
#include "tools/creature_figure.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_slots.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/spheres.h"

namespace {

using testsupport::BoxPlan;
using testsupport::CreatureLevel;
using testsupport::PlanMiddle;

constexpr int kBeast = 19;  // radius 341
constexpr int kFlier = 9;
constexpr int32_t kRadius = 341;

class CreatureMove : public testing::Test {
 protected:
  // Loads the plan with one creature of `object` on square (xi, zi) holding a slot.
  void Load(const BoxPlan& plan, int object, int xi, int zi) {
    auto description = PlannedLevel(plan, {object});
    n_ = PlaceCreature(description, plan, object, xi, zi);
    ASSERT_TRUE(level_.Load(description));
    item().pos.y_rot = 0;
    ASSERT_EQ(UnpauseBaddie(n_, 1), 1);
    SetItemStatusField(item(), kItemActive);
  }
  Item& item() { return Items[n_]; }
  // Plays the figure's animation `anim` (from its first) from its first frame.
  void Play(Item& it, int anim) {
    it.anim_number = static_cast<int16_t>(ObjectTypeTable[it.object_number].anim_index + anim);
    it.frame_number = Anims[it.anim_number].first_frame;
    it.current_anim_state = it.goal_anim_state = Anims[it.anim_number].state;
  }

  CreatureLevel level_;
  int16_t n_ = 0;
};

// Standing 100 from the edge of a square whose neighbour is 512 higher, the creature is
// pushed to its radius from the edge.
TEST_F(CreatureMove, AHighStepPushesTheCreatureBack) {
  Load(BoxPlan{{".2"}}, kBeast, 0, 0);
  item().pos.x = 2048 - 100;
  EXPECT_EQ(MoveCreature(n_, 0, 0), 1);
  EXPECT_EQ(item().pos.x, 2048 - kRadius);
  EXPECT_EQ(item().pos.z, PlanMiddle(0));
}

// One walking into a wall is put back in its square and kept its radius from the wall.
TEST_F(CreatureMove, AWallPutsTheCreatureBackInItsSquare) {
  Load(BoxPlan{{".", "."}}, kBeast, 0, 1);
  Play(item(), 1);  // the walk, 20 a frame along +z into the wall
  item().pos.z = 3072 - 10;
  EXPECT_EQ(MoveCreature(n_, 0, 0), 1);
  EXPECT_EQ(item().pos.z, 3072 - kRadius);
  // Along the wall it may slide where the way is clear.
  item().pos.y_rot = 0x4000;
  item().pos.x = PlanMiddle(0);
  EXPECT_EQ(MoveCreature(n_, 0, 0), 1);
  EXPECT_EQ(item().pos.x, PlanMiddle(0) + tools::kBeastWalkSpeed);
}

// A flier heading for a point below it sinks 16 a frame and pitches at most 182 a frame
// toward FixedAtan2(speed, -16); one whose point is above climbs.
TEST_F(CreatureMove, FliersClimbAndPitchTowardTheirWalkToHeight) {
  Load(BoxPlan{{".", ".", ".", "."}}, kFlier, 0, 0);
  Play(item(), 1);
  item().pos.y = -2000;
  CreatureSlot* slot = CreatureSlotOf(&item());
  slot->target = {item().pos.x, -1900, item().pos.z + 2000};
  const auto pitch = static_cast<int16_t>(FixedAtan2(tools::kBeastWalkSpeed, -16));
  int16_t expected_pitch = 0;
  for (int frame = 1; frame <= 5; ++frame) {
    ASSERT_EQ(MoveCreature(n_, 0, 0), 1);
    EXPECT_EQ(item().pos.y, -2000 + 16 * frame);
    const int step = pitch - expected_pitch;
    expected_pitch = static_cast<int16_t>(
        std::abs(step) <= 182 ? pitch : expected_pitch + (step > 0 ? 182 : -182));
    EXPECT_EQ(static_cast<int16_t>(item().pos.x_rot), expected_pitch) << frame;
  }
  EXPECT_EQ(item().pos.y, -1920);
  slot->target.y = -3000;
  ASSERT_EQ(MoveCreature(n_, 0, 0), 1);
  EXPECT_EQ(item().pos.y, -1936);
  // It never sinks through its floor.
  item().pos.y = -8;
  slot->target.y = 500;
  ASSERT_EQ(MoveCreature(n_, 0, 0), 1);
  EXPECT_EQ(item().pos.y, 0);
}

// A walker above its floor falls 64 a frame; within 64 it lands at once.
TEST_F(CreatureMove, WalkersFallSixtyFourAFrame) {
  Load(BoxPlan{{"."}}, kBeast, 0, 0);
  item().pos.y = -200;
  const int32_t expected[] = {-136, -72, -8, 0};
  for (const int32_t y : expected) {
    ASSERT_EQ(MoveCreature(n_, 0, 0), 1);
    EXPECT_EQ(item().pos.y, y);
  }
  item().pos.y = -40;
  ASSERT_EQ(MoveCreature(n_, 0, 0), 1);
  EXPECT_EQ(item().pos.y, 0);
  EXPECT_EQ(item().floor, 0);
}

// Of two walking creatures closer than their radius, the later one in the room's item list
// (the one placed first: a placed item goes to the front) stays where it was.
TEST_F(CreatureMove, TheLaterOfTwoCloseCreaturesWaits) {
  const BoxPlan plan{{"..", "..", ".."}};
  auto description = PlannedLevel(plan, {kBeast});
  const int16_t first = PlaceCreature(description, plan, kBeast, 0, 0);
  const int16_t second = PlaceCreature(description, plan, kBeast, 0, 0);
  ASSERT_TRUE(level_.Load(description));
  Items[second].pos.x += 200;
  for (const int16_t n : {first, second}) {
    ASSERT_EQ(UnpauseBaddie(n, 1), 1);
    SetItemStatusField(Items[n], kItemActive);
    Items[n].pos.y_rot = 0;
    Play(Items[n], 1);
    Items[n].speed = tools::kBeastWalkSpeed;
  }
  const Position3D first_at = Items[first].pos, second_at = Items[second].pos;
  EXPECT_EQ(IsBlockedByCreature(first), 1);
  EXPECT_EQ(IsBlockedByCreature(second), 0);
  EXPECT_EQ(MoveCreature(first, 0, 0), 1);
  EXPECT_EQ(MoveCreature(second, 0, 0), 1);
  EXPECT_EQ(Items[first].pos.z, first_at.z);
  EXPECT_EQ(Items[first].pos.x, first_at.x);
  EXPECT_EQ(Items[second].pos.z, second_at.z + tools::kBeastWalkSpeed);
  // Standing still, the second no longer holds the first back.
  Items[second].speed = 0;
  EXPECT_EQ(IsBlockedByCreature(first), 0);
}

// The death animation ends with the creature deactivated: MoveCreature says so, and the
// creature has given its slot back.
TEST_F(CreatureMove, ADeactivatedCreatureEndsAndFreesItsSlot) {
  Load(BoxPlan{{"."}}, kBeast, 0, 0);
  ObjectTypeTable[kBeast].control = [](int16_t) {};
  ActivateItem(n_);
  Play(item(), tools::kBeastDeathAnim);
  int frames = 0;
  while (MoveCreature(n_, 0, 0) == 1) ASSERT_LT(++frames, 20);
  EXPECT_EQ(frames, 7) << "eight frames, the last one ending it";
  EXPECT_EQ(item().hit_points, -16384);
  EXPECT_EQ(item().status & kStatusCollidable, 0);
  EXPECT_EQ(item().status & kStatusActive, 0);
  EXPECT_EQ(item().data, nullptr);
  EXPECT_EQ(CreatureSlotsInUse, 0);
  EXPECT_EQ(MoveCreature(n_, 0, 0), 0) << "without a slot nothing moves";
}

// A spawner runs at a point of a joint, turned with the joint's extra rotation from the slot.
TEST_F(CreatureMove, SpawnsAtAJointOfTheCreature) {
  Load(BoxPlan{{"."}}, kBeast, 0, 0);
  static JointPoint spawned;
  static int16_t speed, heading, room;
  const Spawner record = [](int32_t x, int32_t y, int32_t z, int16_t s, int16_t h,
                            int16_t r) -> int16_t {
    spawned = {x, y, z};
    speed = s;
    heading = h;
    room = r;
    return 7;
  };
  item().speed = 12;
  const JointOffset ahead_of_head{0, 0, 100, 1};
  EXPECT_EQ(SpawnAtCreatureJoint(&item(), &ahead_of_head, record), 7);
  EXPECT_EQ(spawned.x, item().pos.x);
  EXPECT_EQ(spawned.y, item().pos.y - 250);
  EXPECT_EQ(spawned.z, item().pos.z + 400 + 100);
  EXPECT_EQ(speed, 12);
  EXPECT_EQ(heading, 0);
  EXPECT_EQ(room, 0);
  // The head turned a quarter to the right: the point now lies to its right.
  CreatureSlotOf(&item())->head_rotation = 0x4000;
  SpawnAtCreatureJoint(&item(), &ahead_of_head, record);
  EXPECT_EQ(spawned.x, item().pos.x + 100);
  EXPECT_EQ(spawned.z, item().pos.z + 400);
}

}  // namespace

namespace {

// Near a corner whose two side squares are open but whose diagonal square is a wall, the
// creature is pushed out along one axis, chosen by its heading; the heading then turns by the
// angle given and the tilt eases toward eight times the tilt given.
TEST_F(CreatureMove, CornerProbesPickTheAxisByHeading) {
  Load(BoxPlan{{"#.#", "...", "#.#"}}, kBeast, 1, 1);
  constexpr int32_t kLow = 300, kHigh = 1024 - 300, kShift = kRadius - 300;
  struct Corner {
    int32_t px, pz;
    bool minus_z_range;  // which heading range picks the first axis
    bool in_range_shifts_z;
  };
  const Corner corners[] = {
      {kLow, kLow, true, true},
      {kHigh, kLow, false, true},
      {kLow, kHigh, false, false},
      {kHigh, kHigh, true, false},
  };
  for (const Corner& c : corners) {
    using Headings = std::vector<std::pair<int16_t, bool>>;  // heading, inside the range
    const Headings headings =
        c.minus_z_range ? Headings{{8191, true}, {8192, false}, {-24575, true}, {-24576, false}}
                        : Headings{{-8191, true}, {-8192, false}, {24575, true}, {24576, false}};
    for (const auto& [heading, in_range] : headings) {
      Play(item(), 0);
      item().pos.x = 2048 + c.px;
      item().pos.z = 2048 + c.pz;
      item().pos.y_rot = static_cast<uint16_t>(heading);
      item().pos.z_rot = 0;
      ASSERT_EQ(MoveCreature(n_, 100, 50), 1);
      const bool shifts_z = in_range == c.in_range_shifts_z;
      const int32_t dx = c.px == kLow ? kShift : -kShift;
      const int32_t dz = c.pz == kLow ? kShift : -kShift;
      EXPECT_EQ(item().pos.x, 2048 + c.px + (shifts_z ? 0 : dx))
          << c.px << "," << c.pz << " " << heading;
      EXPECT_EQ(item().pos.z, 2048 + c.pz + (shifts_z ? dz : 0))
          << c.px << "," << c.pz << " " << heading;
      EXPECT_EQ(item().pos.y_rot, static_cast<uint16_t>(heading + 100)) << heading;
      EXPECT_EQ(static_cast<int16_t>(item().pos.z_rot), 400) << heading;
    }
  }
  // Clear of every edge nothing moves, turns or tilts.
  Play(item(), 0);
  item().pos.x = 2048 + 512;
  item().pos.z = 2048 + 512;
  item().pos.y_rot = 0;
  item().pos.z_rot = 0;
  ASSERT_EQ(MoveCreature(n_, 100, 50), 1);
  EXPECT_EQ(item().pos.x, 2048 + 512);
  EXPECT_EQ(item().pos.y_rot, 0);
  EXPECT_EQ(item().pos.z_rot, 0);
}

// A fall of more than a step is taken only toward the box the search leads to.
TEST_F(CreatureMove, AFallIsTakenOnlyAlongTheWay) {
  constexpr int kDropper = 7;  // drops 1024
  for (const bool along_the_way : {true, false}) {
    Load(BoxPlan{{"2."}}, kDropper, 0, 0);
    Play(item(), 0);
    const int32_t r = ObjectTypeTable[kDropper].radius;
    item().pos.x = 2048 - r + 50;
    item().pos.y = -512;
    item().floor = -512;
    CreaturePath& path = CreatureSlotOf(&item())->path;
    path.node[item().box_number].exit_box =
        along_the_way ? BoxPlan{{"2."}}.BoxOf(1, 0) : int16_t{-1};
    ASSERT_EQ(MoveCreature(n_, 0, 0), 1);
    EXPECT_EQ(item().pos.x, along_the_way ? 2048 - r + 50 : 2048 - r) << along_the_way;
  }
}

// Against the ceiling a flier stops rising as its top would pass it; one already above it
// goes back and sinks. The swimming flier has no top to keep under it. At its floor a flier
// stays on it; below it, it goes back and rises.
TEST_F(CreatureMove, FliersKeepBetweenCeilingAndFloor) {
  const BoxPlan plan{{".", ".", "."}};
  for (const int object : {kFlier, 11}) {
    auto description = PlannedLevel(plan, {object});
    n_ = PlaceCreature(description, plan, object, 0, 1);
    ASSERT_TRUE(level_.Load(description));
    item().pos.y_rot = 0;
    ASSERT_EQ(UnpauseBaddie(n_, 1), 1);
    SetItemStatusField(item(), kItemActive);
    CreatureSlot* slot = CreatureSlotOf(&item());
    int16_t room = 0;
    const Sector* sector = FindSector(item().pos.x, -1000, item().pos.z, &room);
    const int32_t ceiling = GetCeiling(sector, item().pos.x, -1000, item().pos.z);
    Play(item(), 1);
    const int32_t top = object == 11 ? 0 : GetFrameBounds(&item())[2];
    ASSERT_LT(GetFrameBounds(&item())[2], 0);
    struct Case {
      int32_t head_below_ceiling;  // item y + top - ceiling
      int32_t target_y;
      int32_t rise;  // change of y
      bool moves;
    };
    const Case cases[] = {
        {16, -20000, -16, true},
        {15, -20000, 0, true},
        {-1, -20000, 16, false},
    };
    // Heading half way between +x and +z, so that going back shows on both axes.
    const int32_t x = PlanMiddle(0), z = PlanMiddle(1);
    const auto fly = [&](int32_t y, int32_t target_y, bool moves) {
      Play(item(), 1);
      item().pos = {x, y, z, 0, 0x2000, 0};
      slot->target = {x + 2000, target_y, z + 2000};
      ASSERT_EQ(MoveCreature(n_, 0, 0), 1);
      EXPECT_EQ(item().pos.x != x, moves) << object << " from " << y;
      EXPECT_EQ(item().pos.z != z, moves) << object << " from " << y;
    };
    for (const Case& c : cases) {
      const int32_t y = ceiling + c.head_below_ceiling - top;
      fly(y, c.target_y, c.moves);
      EXPECT_EQ(item().pos.y, y + c.rise) << object << " " << c.head_below_ceiling;
    }
    fly(0, 500, true);
    EXPECT_EQ(item().pos.y, 0) << object;
    fly(1, 500, false);
    EXPECT_EQ(item().pos.y, 1 - 16) << object;
  }
}

// Another moving creature holds this one back when it is strictly closer than the radius.
TEST_F(CreatureMove, ACreatureExactlyItsRadiusAwayDoesNotHoldItBack) {
  const BoxPlan plan{{"...."}};
  auto description = PlannedLevel(plan, {kBeast});
  const int16_t first = PlaceCreature(description, plan, kBeast, 1, 0);
  const int16_t second = PlaceCreature(description, plan, kBeast, 1, 0);
  ASSERT_TRUE(level_.Load(description));
  for (const int16_t n : {first, second}) {
    ASSERT_EQ(UnpauseBaddie(n, 1), 1);
    SetItemStatusField(Items[n], kItemActive);
    Items[n].speed = tools::kBeastWalkSpeed;
  }
  for (const int32_t gap : {kRadius - 1, kRadius}) {
    Items[second].pos.x = Items[first].pos.x + gap;
    EXPECT_EQ(IsBlockedByCreature(first), gap < kRadius) << gap;
  }
}

}  // namespace

namespace {

// A square in another zone, or beyond the step, puts the creature back on the edge of the
// square it came from, whichever way it came; a rise of exactly a step is climbed.
TEST_F(CreatureMove, AnotherZoneStopsTheCreatureAtItsSquaresEdge) {
  struct Case {
    const char* name;
    std::vector<std::string> rows;
    bool zoned;  // the two squares in different zones
    int xi, zi;
    uint16_t heading;
    int32_t x, z;  // start
    int32_t end_x, end_z;
  };
  const Case cases[] = {
      {"-z into another zone", {".", "."}, true, 0, 1, 0x8000, 1536, 2048 + 10, 1536, 2048},
      {"+z into another zone", {".", "."}, true, 0, 0, 0, 1536, 2047 - 10, 1536, 2047},
      {"-x into another zone", {".."}, true, 1, 0, 0xc000, 2048 + 10, 1536, 2048, 1536},
      {"+x one step up", {".1"}, false, 0, 0, 0x4000, 2047 - 10, 1536, 2047 + 10, 1536},
      {"+x two steps up", {".2"}, false, 0, 0, 0x4000, 2047 - 10, 1536, 2048 - kRadius, 1536},
  };
  for (const Case& c : cases) {
    const BoxPlan plan{c.rows};
    auto description = PlannedLevel(plan, {kBeast});
    if (c.zoned) {
      for (tools::ZoneSet& zones : description.zones) zones = {{0, 1}, {0, 1}, {0, 1}};
    }
    n_ = PlaceCreature(description, plan, kBeast, c.xi, c.zi);
    ASSERT_TRUE(level_.Load(description));
    ASSERT_EQ(UnpauseBaddie(n_, 1), 1);
    SetItemStatusField(item(), kItemActive);
    Play(item(), 1);
    item().pos.x = c.x;
    item().pos.z = c.z;
    item().pos.y_rot = c.heading;
    ASSERT_EQ(MoveCreature(n_, 0, 0), 1);
    EXPECT_EQ(item().pos.x, c.end_x) << c.name;
    EXPECT_EQ(item().pos.z, c.end_z) << c.name;
  }
}

}  // namespace
