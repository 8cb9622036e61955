// The eight creature slots: handed out in table order, taken from the holder farthest from
// the camera when all are in use, given back by every way a holder ends, and set up with
// the path values of the holder's kind.
#include "world/creatures/creature_slots.h"

#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/world/creatures/creature_levels.h"
#include "world/camera.h"
#include "world/creatures/creature_ai.h"
#include "world/items.h"
#include "world/level_data.h"

namespace {

using testsupport::BoxPlan;
using testsupport::CreatureLevel;
using testsupport::PlanMiddle;

constexpr int kBeast = 19;

// Nine beasts along a corridor, item n on square n, ever farther from the camera on square 0.
class CreatureSlots9 : public testing::Test {
 protected:
  void SetUp() override {
    auto description = PlannedLevel(plan_, {kBeast});
    for (int xi = 1; xi <= 9; ++xi) PlaceCreature(description, plan_, kBeast, xi, 0);
    ASSERT_TRUE(level_.Load(description));
  }

  static int SlotOf(int16_t n) {
    const CreatureSlot* slot = CreatureSlotOf(&Items[n]);
    return slot == nullptr ? -1 : static_cast<int>(slot - CreatureSlots);
  }

  static int Holders() {
    int holders = 0;
    for (int k = 0; k < kCreatureSlotCount; ++k) {
      if (CreatureSlots[k].item_number != -1) {
        ++holders;
        EXPECT_EQ(CreatureSlotOf(&Items[CreatureSlots[k].item_number]), &CreatureSlots[k]);
      }
    }
    return holders;
  }

  const BoxPlan plan_{{".........."}};
  CreatureLevel level_;
};

TEST_F(CreatureSlots9, ANinthCreatureTakesTheFarthestHoldersSlot) {
  for (int16_t n = 1; n <= 8; ++n) {
    EXPECT_EQ(UnpauseBaddie(n, 1), 1);
    EXPECT_EQ(SlotOf(n), n - 1);
  }
  EXPECT_EQ(UnpauseBaddie(3, 0), 1) << "a holder keeps its slot";
  EXPECT_EQ(CreatureSlotsInUse, 8);

  // With `always` the ninth takes the slot of the farthest holder though it is farther still.
  EXPECT_EQ(UnpauseBaddie(9, 0), 0);
  EXPECT_EQ(UnpauseBaddie(9, 1), 1);
  EXPECT_EQ(SlotOf(9), 7);
  EXPECT_EQ(SlotOf(8), -1);
  EXPECT_EQ(ItemStatusField(Items[8]), kItemInvisible);
  EXPECT_EQ(CreatureSlotsInUse, 8);
  EXPECT_EQ(Holders(), 8);

  // The paused one is nearer than the farthest holder: it takes that slot back on its retry,
  // and the one put off then is farther than every holder and stays paused.
  EXPECT_EQ(UnpauseBaddie(8, 0), 1);
  EXPECT_EQ(SlotOf(8), 7);
  EXPECT_EQ(UnpauseBaddie(9, 0), 0);
  EXPECT_EQ(SlotOf(9), -1);
  EXPECT_EQ(ItemStatusField(Items[9]), kItemInvisible);
  EXPECT_EQ(Holders(), 8);
}

// Distances are compared in 256-unit steps per axis: of holders the same number of steps
// away, the one in the lower slot loses, even when the other is a little farther.
TEST_F(CreatureSlots9, OfEqualDistancesTheLowerSlotLoses) {
  for (int16_t n = 1; n <= 8; ++n) ASSERT_EQ(UnpauseBaddie(n, 1), 1);
  Items[3].pos.x = Camera.pos.x + 20 * 256;
  Items[6].pos.x = Camera.pos.x + 20 * 256 + 255;
  for (int16_t n : {1, 2, 4, 5, 7, 8}) Items[n].pos.x = Camera.pos.x + 5 * 256;
  EXPECT_EQ(UnpauseBaddie(9, 1), 1);
  EXPECT_EQ(SlotOf(9), 2);
  EXPECT_EQ(SlotOf(3), -1);
  EXPECT_EQ(SlotOf(6), 5);
}

// However a holder ends, its slot is free again and the count equals the holders; giving back
// a slot the item does not hold changes nothing.
TEST_F(CreatureSlots9, EveryEndGivesTheSlotBack) {
  for (int16_t n = 1; n <= 4; ++n) ASSERT_EQ(UnpauseBaddie(n, 0), 1);
  DisableCreatureAI(2);
  EXPECT_EQ(SlotOf(2), -1);
  EXPECT_EQ(CreatureSlots[1].item_number, -1);
  DisableCreatureAI(2);
  DisableCreatureAI(7);
  EXPECT_EQ(CreatureSlotsInUse, 3);
  KillItem(3);
  EXPECT_EQ(CreatureSlots[2].item_number, -1);
  EXPECT_EQ(CreatureSlotsInUse, 2);
  EXPECT_EQ(Holders(), 2);
  // The first free slot in table order goes to the next one.
  EXPECT_EQ(UnpauseBaddie(5, 0), 1);
  EXPECT_EQ(SlotOf(5), 1);
}

// A count that says a slot is free when none is stops the game.
TEST_F(CreatureSlots9, ACountOutOfStepWithTheTableIsFatal) {
  for (int16_t n = 1; n <= 8; ++n) ASSERT_EQ(UnpauseBaddie(n, 1), 1);
  CreatureSlotsInUse = 7;
  EXPECT_EXIT(UnpauseBaddie(9, 0), testing::ExitedWithCode(1), "UnpauseBaddie\\(\\) grimmer!");
}

// A new slot starts bored with a cleared search and its kind's path values.
TEST_F(CreatureSlots9, ASlotTakesThePathValuesOfItsKind) {
  struct Case {
    int16_t object;
    int16_t step, drop, fly;
    uint16_t mask;
  };
  const Case cases[] = {
      {9, 20480, -20480, 16, kBoxBlocked},  {11, 20480, -20480, 16, kBoxBlocked},
      {26, 20480, -20480, 16, kBoxBlocked}, {15, 512, -1024, 0, kBoxBlocked},
      {7, 256, -1024, 0, kBoxBlocked},      {14, 256, -1024, 0, kBoxBlocked},
      {18, 256, -256, 0, kBoxBlockable},    {23, 256, -256, 0, kBoxBlockable},
      {19, 256, -256, 0, kBoxBlocked},      {27, 256, -256, 0, kBoxBlocked},
  };
  for (const Case& c : cases) {
    Items[1].object_number = c.object;
    CreatureSlots[0].mood = kMoodStalk;
    CreatureSlots[0].path.search_number = 40;
    AssignCreatureSlot(1, 0);
    const CreatureSlot& slot = CreatureSlots[0];
    EXPECT_EQ(slot.path.step, c.step) << c.object;
    EXPECT_EQ(slot.path.drop, c.drop) << c.object;
    EXPECT_EQ(slot.path.fly, c.fly) << c.object;
    EXPECT_EQ(slot.path.block_mask, c.mask) << c.object;
    EXPECT_EQ(slot.mood, kMoodBored);
    EXPECT_EQ(slot.maximum_turn, 182);
    EXPECT_EQ(slot.path.search_number, 0);
    EXPECT_EQ(slot.path.required_box, -1);
    EXPECT_EQ(slot.item_number, 1);
    DisableCreatureAI(1);
  }
}

// The drawing reads the extra joint rotations from the front of the record.
TEST(CreatureSlot, HeadAndNeckLeadTheRecord) {
  CreatureSlot slot;
  slot.head_rotation = 111;
  slot.neck_rotation = 222;
  const auto* words = reinterpret_cast<const int16_t*>(&slot);
  EXPECT_EQ(words[0], 111);
  EXPECT_EQ(words[1], 222);
}

}  // namespace

namespace {

// Given to a creature, a slot forgets what its last holder left: head, neck, flags, mood,
// turn and the whole search, exit boxes and queue links of every box included.
TEST_F(CreatureSlots9, AGivenSlotStartsFromNothing) {
  CreatureSlot& slot = CreatureSlots[0];
  slot.head_rotation = 1000;
  slot.neck_rotation = -1000;
  slot.flags = 0x55;
  slot.maximum_turn = 900;
  slot.mood = kMoodAttack;
  for (int b = 0; b < BoxCount; ++b) {
    slot.path.node[b] = PathNode{3, 7, 4, slot.path.node[b].zone_box};
  }
  slot.path.head = slot.path.tail = 2;
  AssignCreatureSlot(1, 0);
  EXPECT_EQ(slot.head_rotation, 0);
  EXPECT_EQ(slot.neck_rotation, 0);
  EXPECT_EQ(slot.flags, 0);
  EXPECT_EQ(slot.maximum_turn, 182);
  EXPECT_EQ(slot.mood, kMoodBored);
  EXPECT_EQ(slot.path.head, -1);
  EXPECT_EQ(slot.path.tail, -1);
  EXPECT_EQ(slot.path.target_box, -1);
  for (int b = 0; b < BoxCount; ++b) {
    EXPECT_EQ(slot.path.node[b].exit_box, -1) << b;
    EXPECT_EQ(slot.path.node[b].search_number, 0) << b;
    EXPECT_EQ(slot.path.node[b].next_expansion, -1) << b;
  }
}

// Every object the path table names, and the zone arrays its class reads.
TEST_F(CreatureSlots9, EveryNamedObjectTakesItsPathValues) {
  struct Case {
    int16_t object;
    int16_t step, drop, fly;
    uint16_t mask;
    int16_t* const* zones;
  };
  const Case cases[] = {
      {9, 20480, -20480, 16, kBoxBlocked, FlyZone},  {11, 20480, -20480, 16, kBoxBlocked, FlyZone},
      {26, 20480, -20480, 16, kBoxBlocked, FlyZone}, {15, 512, -1024, 0, kBoxBlocked, Ground2Zone},
      {7, 256, -1024, 0, kBoxBlocked, GroundZone},   {12, 256, -1024, 0, kBoxBlocked, GroundZone},
      {13, 256, -1024, 0, kBoxBlocked, GroundZone},  {14, 256, -1024, 0, kBoxBlocked, GroundZone},
      {18, 256, -256, 0, kBoxBlockable, GroundZone}, {20, 256, -256, 0, kBoxBlockable, GroundZone},
      {23, 256, -256, 0, kBoxBlockable, GroundZone}, {8, 256, -256, 0, kBoxBlocked, GroundZone},
      {10, 256, -256, 0, kBoxBlocked, GroundZone},   {16, 256, -256, 0, kBoxBlocked, GroundZone},
      {17, 256, -256, 0, kBoxBlocked, GroundZone},   {19, 256, -256, 0, kBoxBlocked, GroundZone},
      {21, 256, -256, 0, kBoxBlocked, GroundZone},   {22, 256, -256, 0, kBoxBlocked, GroundZone},
      {24, 256, -256, 0, kBoxBlocked, GroundZone},   {25, 256, -256, 0, kBoxBlocked, GroundZone},
  };
  for (const Case& c : cases) {
    Items[1].object_number = c.object;
    AssignCreatureSlot(1, 0);
    const CreaturePath& path = CreatureSlots[0].path;
    EXPECT_EQ(path.step, c.step) << c.object;
    EXPECT_EQ(path.drop, c.drop) << c.object;
    EXPECT_EQ(path.fly, c.fly) << c.object;
    EXPECT_EQ(path.block_mask, c.mask) << c.object;
    EXPECT_EQ(ZoneSetOf(path), c.zones) << c.object;
    DisableCreatureAI(1);
  }
}

// Height counts in the distance from the camera as the other axes do.
TEST_F(CreatureSlots9, AHolderFarBelowTheCameraLosesItsSlot) {
  for (int16_t n = 1; n <= 8; ++n) {
    ASSERT_EQ(UnpauseBaddie(n, 1), 1);
    Items[n].pos.x = Camera.pos.x + 10 * 256;
  }
  Items[4].pos.y = Camera.pos.y + 11 * 256;
  Items[4].pos.x = Camera.pos.x;
  Items[9].pos.x = Camera.pos.x + 256;
  EXPECT_EQ(UnpauseBaddie(9, 0), 1);
  EXPECT_EQ(SlotOf(4), -1);
  EXPECT_EQ(SlotOf(9), 3);
}

}  // namespace
