// MoveCreature: walls and steps push a creature back into floor it may use, fliers climb
// and pitch toward their walk-to height, walkers fall 64 a frame, the later of two creatures
// too close together waits, and a creature whose animation deactivates it ends.
#include <gtest/gtest.h>

#include "base/fixed_point.h"
#include "tests/world/creatures/creature_levels.h"
#include "tools/creature_figure.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_slots.h"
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
