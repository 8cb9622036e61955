// The small amphibian: the switch of each form on a table of views of the player, the change
// of form at the water's edge, the rise toward the surface, and the body in the water: given
// back with its slot, except on level 8 where it stays active holding it, without keeping a
// ninth creature from a slot.
#include <gtest/gtest.h>

#include <utility>

#include "frontend/level_sequence.h"
#include "platform/game_system.h"
#include "tests/world/creatures/beast_cases.h"
#include "world/camera.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::BoxPlan;
using testsupport::PlanMiddle;
using testsupport::SwitchCase;

constexpr int16_t kStand = 1, kLunge = 2, kWalk = 3, kBite = 4, kDeath = 5, kIdle = 6;
constexpr int16_t kSwimRest = 0, kSwim = 1, kSwimBite = 2, kSwimDeath = 3;
constexpr uint32_t kJaw = 1u << 24;
constexpr uint32_t kTail = 1u << 12;  // harmless
constexpr int32_t kSurface = -4096;

tools::CreatureFigure LandFigure() {
  std::vector<tools::KindAnim> anims = {{kStand},          {kLunge, 20, 6, 0}, {kWalk, 10},
                                        {kBite, 0, 6, 0},  {kIdle, 0, 4, 0}};
  while (anims.size() < 8) anims.push_back({kStand});
  anims.push_back({kDeath, 0, 8, -1, true});
  return tools::KindFigure(16, 26, anims);
}

tools::CreatureFigure WaterFigure() {
  return tools::KindFigure(17, 26,
                           {{kSwim, 10}, {kSwimBite, 0, 6, 0}, {kSwimDeath, 0, 8, -1, true},
                            {kSwimRest}});
}

void Flood(bool water) {
  for (int r = 0; r < RoomCount; ++r) {
    Rooms[r].flags = static_cast<uint16_t>(water ? Rooms[r].flags | kRoomUnderWater
                                                 : Rooms[r].flags & ~kRoomUnderWater);
  }
}

class SmallAmphibian : public testsupport::BeastKindTest {
 protected:
  void Start(int object, bool water) {
    LoadKinds(BoxPlan{{".", ".", ".", ".", "."}}, {LandFigure(), WaterFigure()}, object, 0, 4,
              -32768);
    Flood(water);
    Wake();
    creature().pos.y_rot = 32768;
  }
  void TearDown() override { CurrentLevel = 0; }
};

TEST_F(SmallAmphibian, LandSwitch) {
  Start(16, false);
  EXPECT_EQ(ObjectTypeTable[16].control, SmallAmphibianLandControl);
  constexpr int32_t kClose = 300 * 300, kNear = 1200 * 1200, kFar = 2000 * 2000;
  const std::vector<SwitchCase> cases = {
      {.what = "stand: the required state leads", .state = kStand, .required = kIdle, .goal = kIdle, .required_after = kIdle},
      {.what = "stand: close in front bites", .state = kStand, .ahead = true, .bite = true, .distance = kClose, .goal = kBite},
      {.what = "stand: else walks", .state = kStand, .ahead = true, .bite = true, .distance = kNear, .goal = kWalk},
      {.what = "walk: touching in front stops", .state = kWalk, .ahead = true, .distance = kFar, .touch = kJaw, .goal = kStand},
      {.what = "walk: near in front lunges", .state = kWalk, .ahead = true, .bite = true, .distance = kNear, .goal = kLunge},
      {.what = "walk: in sight, idles now and then", .state = kWalk, .ahead = true, .distance = kFar, .draws = {{0, 256}}, .goal = kStand, .required_after = kIdle},
      {.what = "walk: in sight, walks on", .state = kWalk, .ahead = true, .distance = kFar, .draws = {{256, 32768}}},
      {.what = "walk: out of sight, walks on", .state = kWalk, .distance = kFar},
      {.what = "bite: touching in front hurts", .state = kBite, .ahead = true, .touch = kJaw, .required_after = kStand, .damage = 20, .blood = true},
      {.what = "bite: not in front, no harm", .state = kBite, .touch = kJaw},
      {.what = "bite: harmless meshes do not count", .state = kBite, .ahead = true, .touch = kTail},
      {.what = "lunge: touching in front hurts", .state = kLunge, .ahead = true, .touch = kJaw, .required_after = kWalk, .damage = 20, .blood = true},
      {.what = "lunge: once a playing", .state = kLunge, .required = kWalk, .ahead = true, .touch = kJaw, .required_after = kWalk},
      {.what = "idle: awake stands", .state = kIdle, .mood = kMoodAttack, .goal = kStand},
      {.what = "idle: bored stands now and then", .state = kIdle, .mood = kMoodBored, .draws = {{0, 256}}, .goal = kStand},
      {.what = "idle: bored idles on", .state = kIdle, .mood = kMoodBored, .draws = {{256, 32768}}},
  };
  RunSwitchCases(kSmallAmphibianLand, cases);
}

TEST_F(SmallAmphibian, WaterSwitch) {
  Start(17, true);
  EXPECT_EQ(ObjectTypeTable[17].control, SmallAmphibianWaterControl);
  const std::vector<SwitchCase> cases = {
      {.what = "swim: touching in front bites", .state = kSwim, .mood = kMoodAttack, .ahead = true, .touch = kJaw, .goal = kSwimBite},
      {.what = "swim: touching behind swims on", .state = kSwim, .mood = kMoodAttack, .touch = kJaw},
      {.what = "bite: touching in front hurts", .state = kSwimBite, .mood = kMoodAttack, .ahead = true, .touch = kJaw, .goal = kSwimRest, .required_after = kSwim, .damage = 20, .blood = true},
      {.what = "bite: once a playing", .state = kSwimBite, .required = kSwim, .mood = kMoodAttack, .ahead = true, .touch = kJaw, .goal = kSwimRest, .required_after = kSwim},
      {.what = "bite: let go", .state = kSwimBite, .mood = kMoodAttack, .ahead = true, .goal = kSwimRest},
  };
  RunSwitchCases(kSmallAmphibianWater, cases);
}

// Into water it swims from the surface; out of it, it walks; in water it rises from the
// bottom toward the surface 32 a frame.
TEST_F(SmallAmphibian, ChangesFormAtTheWatersEdge) {
  Start(16, true);
  CreatureSlot* held = &slot();
  Pose(kWalk, 0, 0, kMoodBored);
  CreatureFrame frame = View(false, 3000 * 3000);
  Switch(kSmallAmphibianLand, &frame);
  EXPECT_EQ(creature().object_number, 17);
  EXPECT_EQ(creature().anim_number, ObjectTypeTable[17].anim_index);
  EXPECT_EQ(creature().current_anim_state, kSwim);
  EXPECT_EQ(creature().goal_anim_state, kSwim);
  EXPECT_EQ(creature().pos.y, kSurface);

  creature().pos.y = 0;
  SmallAmphibianWaterControl(item_);
  EXPECT_EQ(creature().pos.y, -32);
  EXPECT_EQ(CreatureSlotOf(&creature()), held);

  Flood(false);
  SmallAmphibianWaterControl(item_);
  EXPECT_EQ(creature().object_number, 16);
  EXPECT_EQ(creature().anim_number, ObjectTypeTable[16].anim_index);
  EXPECT_EQ(CreatureSlotOf(&creature()), held);
}

// The body plays out its death in the water; then it is no longer solid and has no hit
// points left. On level 8 it stays active with its slot; elsewhere it gives the slot back
// and goes.
TEST_F(SmallAmphibian, TheBodyInTheWater) {
  for (const int32_t level : {8, 3}) {
    SCOPED_TRACE(level);
    Start(17, true);
    CurrentLevel = level;
    creature().pos.y = -1000;
    creature().hit_points = 0;
    SmallAmphibianWaterControl(item_);
    EXPECT_EQ(creature().anim_number, ObjectTypeTable[17].anim_index + 2);
    EXPECT_EQ(creature().current_anim_state, kSwimDeath);
    EXPECT_EQ(creature().pos.y, -1000) << "a body does not move";
    for (int frame = 0; frame < 20 && creature().hit_points == 0; ++frame) {
      SmallAmphibianWaterControl(item_);
    }
    EXPECT_EQ(creature().hit_points, -16384);
    EXPECT_EQ(creature().status & kStatusCollidable, 0);
    const bool stays = level == 8;
    EXPECT_EQ(ItemStatusField(creature()), stays ? kItemActive : kItemDeactivated);
    EXPECT_EQ(CreatureSlotOf(&creature()) != nullptr, stays);
    EXPECT_EQ(CreatureSlotsInUse, stays ? 1 : 0);
  }
}

// A body on dry ground lies as the land form's body.
TEST_F(SmallAmphibian, TheBodyOnDryGround) {
  Start(17, false);
  creature().pos.y = -1000;
  creature().hit_points = 0;
  SmallAmphibianWaterControl(item_);
  EXPECT_EQ(creature().object_number, 16);
  EXPECT_EQ(creature().anim_number, ObjectTypeTable[16].anim_index + 8);
  EXPECT_EQ(creature().current_anim_state, kDeath);
  EXPECT_EQ(creature().pos.y, creature().floor);
}

// On level 8 the body holds its slot; with eight slots held a ninth creature a trigger wakes
// still gets one, from the body that lies farthest; and the body, wanting no slot, does not
// take one back from the living once the camera comes near it.
TEST_F(SmallAmphibian, ANinthCreatureStillGetsASlot) {
  CurrentLevel = 8;
  const BoxPlan plan{{"..........", "..........", ".........."}};
  auto description = testsupport::PlannedLevel(plan, {});
  tools::AddCreatureFigure(description, LandFigure());
  tools::AddCreatureFigure(description, WaterFigure());
  const int16_t body = testsupport::PlaceCreature(description, plan, 17, 9, 2);
  std::vector<int16_t> living;
  for (int k = 0; k < 8; ++k) {
    living.push_back(testsupport::PlaceCreature(description, plan, 16, k, 1));
  }
  ASSERT_TRUE(level_.Load(description));
  Flood(true);
  const auto wake = [](int16_t n) {
    ActivateItem(n);
    SetItemStatusField(Items[n], kItemActive);
    return UnpauseBaddie(n, 1);
  };
  ASSERT_EQ(wake(body), 1);
  for (int k = 0; k < 7; ++k) ASSERT_EQ(wake(living[static_cast<size_t>(k)]), 1);
  Items[body].hit_points = 0;
  for (int frame = 0; frame < 20 && Items[body].hit_points == 0; ++frame) {
    SmallAmphibianWaterControl(body);
  }
  ASSERT_EQ(Items[body].hit_points, -16384);
  ASSERT_NE(CreatureSlotOf(&Items[body]), nullptr);
  ASSERT_EQ(CreatureSlotsInUse, 8);

  const int16_t ninth = living[7];
  EXPECT_EQ(wake(ninth), 1);
  EXPECT_NE(CreatureSlotOf(&Items[ninth]), nullptr);
  EXPECT_EQ(CreatureSlotOf(&Items[body]), nullptr);

  Camera.pos = {Items[body].pos.x, Items[body].pos.y, Items[body].pos.z, Items[body].room_number};
  SmallAmphibianWaterControl(body);
  EXPECT_EQ(ItemStatusField(Items[body]), kItemActive);
  EXPECT_EQ(CreatureSlotOf(&Items[body]), nullptr);
  for (const int16_t n : living) EXPECT_NE(CreatureSlotOf(&Items[n]), nullptr) << n;
  EXPECT_EQ(CreatureSlotsInUse, 8);
}

// Above the surface the swimmer sinks toward it, at most 32 a frame as it rises.
TEST_F(SmallAmphibian, SinksToTheSurfaceAtMost32) {
  for (const auto& [y, after] :
       {std::pair{kSurface - 100, kSurface - 68}, std::pair{kSurface - 20, kSurface}}) {
    SCOPED_TRACE(y);
    Start(17, true);
    creature().pos.y = y;
    SmallAmphibianWaterControl(item_);
    EXPECT_EQ(creature().object_number, 17);
    EXPECT_EQ(creature().pos.y, after);
  }
}

// In the water it moves at its floor: where the pool's bed opens into a deeper pool below, the
// move takes it into the lower room, however high it swims.
TEST_F(SmallAmphibian, MovesAtTheBedOfThePool) {
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open ? "the bed open below it" : "a closed bed");
    // Room 1 copies room 0's grid: a second pool under the first.
    LoadKinds(BoxPlan{{".", ".", ".", ".", "."}}, {LandFigure(), WaterFigure()}, 17, 0, 4, -32768,
              [](tools::LevelDescription& level) {
                tools::LevelRoom lower = level.rooms[0];
                lower.vertical_bound[0] = 8 * 256;
                lower.vertical_bound[1] = 0;
                for (Sector& sector : lower.sectors) {
                  sector.floor = 8;
                  sector.ceiling = 0;
                }
                level.rooms.push_back(lower);
              });
    Flood(true);
    Wake();
    Room& room = Rooms[0];
    const int xi = (creature().pos.x - room.x) >> kSectorShift;
    const int zi = (creature().pos.z - room.z) >> kSectorShift;
    if (open) {
      Sector& bed = RoomSector(room, xi, zi);
      bed.room_below = 1;
      RoomSector(Rooms[1], xi, zi).room_above = 0;
    }
    creature().pos.y = kSurface;
    SmallAmphibianWaterControl(item_);
    EXPECT_EQ(creature().room_number, open ? 1 : 0);
    EXPECT_EQ(creature().object_number, 17);
  }
}

}  // namespace
