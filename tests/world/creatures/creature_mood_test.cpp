// What a creature makes of the player (GetCreatureInfo), the moods it turns to, the boxes it
// picks for stalking and fleeing, and its turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/game_system.h"
#include "render/item_draw.h"
#include "tests/world/creatures/creature_levels.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::BoxPlan;
using testsupport::CreatureLevel;
using testsupport::PlanMiddle;

constexpr int kBeast = 19;  // pivot 400

// A beast on the first square of a corridor running along z, facing along it, with a slot.
class CreatureMood : public testing::Test {
 protected:
  void SetUp() override {
    auto description = PlannedLevel(plan_, {kBeast});
    beast_ = PlaceCreature(description, plan_, kBeast, 0, 0);
    ASSERT_TRUE(level_.Load(description));
    Items[beast_].pos.y_rot = 0;
    ASSERT_EQ(UnpauseBaddie(beast_, 1), 1);
    slot_ = CreatureSlotOf(&Items[beast_]);
    PlayerItem->room_number = 0;
  }

  // The player `gap` beyond the beast's pivot point along its heading.
  void PlayerAhead(int32_t gap) {
    const Item& beast = Items[beast_];
    PlayerItem->pos.x = beast.pos.x;
    PlayerItem->pos.z = beast.pos.z + ObjectTypeTable[kBeast].pivot_length + gap;
    PlayerItem->pos.y = beast.pos.y;
  }

  const BoxPlan plan_{{".", ".", ".", ".", ".", ".", "."}};
  CreatureLevel level_;
  int16_t beast_ = 0;
  CreatureSlot* slot_ = nullptr;
};

TEST_F(CreatureMood, InfoSeesThePlayerFromThePivotPoint) {
  PlayerAhead(3000);
  PlayerItem->pos.y_rot = 0x8000;  // looking back at the beast
  CreatureAiInfo info;
  GetCreatureInfo(&Items[beast_], &info);
  EXPECT_EQ(info.distance, 3000 * 3000);
  EXPECT_EQ(info.angle, 0);
  EXPECT_EQ(info.player_facing, 0);
  EXPECT_EQ(info.ahead, 1);
  EXPECT_EQ(info.bite, 1);
  EXPECT_EQ(info.zone, info.player_zone);
  EXPECT_EQ(Items[beast_].box_number, plan_.BoxOf(0, 0));
  const int player_square = PlayerItem->pos.z >> 10;  // of the room, one past the plan's
  EXPECT_EQ(PlayerItem->box_number, plan_.BoxOf(0, player_square - 1));

  PlayerItem->pos.y -= 256;  // just out of reach of a bite
  GetCreatureInfo(&Items[beast_], &info);
  EXPECT_EQ(info.bite, 0);
  EXPECT_EQ(info.ahead, 1);

  // Behind it: neither ahead nor within a bite.
  Items[beast_].pos.y_rot = 0x8000;
  PlayerItem->pos.y = Items[beast_].pos.y;
  GetCreatureInfo(&Items[beast_], &info);
  EXPECT_EQ(info.ahead, 0);
  EXPECT_EQ(info.bite, 0);

  // A player on a square without a box is out of reach; so is one in a box the search
  // reached only through a barred box.
  const int16_t box = PlayerItem->box_number;
  RoomSector(Rooms[0], 1, player_square).box = -1;
  GetCreatureInfo(&Items[beast_], &info);
  EXPECT_NE(info.zone, info.player_zone);
  EXPECT_NE(info.player_zone & kZoneOutOfReach, 0);
  RoomSector(Rooms[0], 1, player_square).box = box;
  slot_->path.search_number = 3;
  slot_->path.node[box].search_number = 3 | kSearchBlocked;
  GetCreatureInfo(&Items[beast_], &info);
  EXPECT_NE(info.player_zone & kZoneOutOfReach, 0);

  // Without a slot nothing is looked at and the info is all zeros.
  info.distance = 99;
  DisableCreatureAI(beast_);
  GetCreatureInfo(&Items[beast_], &info);
  EXPECT_EQ(info.distance, 0);
  EXPECT_EQ(info.zone, 0);
}

// The mood after one update, from a table. An empty zone list keeps the random goal boxes
// out, so the mood is the one the transition gives.
TEST_F(CreatureMood, MoodsFollowThePlayer) {
  struct Case {
    const char* name;
    int violent;
    uint8_t from;
    int16_t player_hit_points;
    bool out_of_reach;  // the player's box is blocked
    int32_t gap;
    bool hit;
    uint8_t to;
  };
  const Case cases[] = {
      {"dead player, violent attack", 1, kMoodAttack, 0, false, 1000, false, kMoodBored},
      {"dead player, stalk", 0, kMoodStalk, -5, false, 1000, false, kMoodBored},
      {"blocked player box, violent attack", 1, kMoodAttack, 1000, true, 1000, false, kMoodBored},
      {"violent bored, same zone", 1, kMoodBored, 1000, false, 4000, false, kMoodAttack},
      {"violent bored, hit, out of reach", 1, kMoodBored, 1000, true, 1000, true, kMoodEscape},
      {"violent escape, same zone", 1, kMoodEscape, 1000, false, 1000, false, kMoodAttack},
      {"bored within 3072", 0, kMoodBored, 1000, false, 3071, false, kMoodAttack},
      {"bored beyond 3072", 0, kMoodBored, 1000, false, 3073, false, kMoodStalk},
      {"stalk beyond 3072 without a goal", 0, kMoodStalk, 1000, false, 3073, false, kMoodAttack},
      {"bored, hit, out of reach", 0, kMoodBored, 1000, true, 1000, true, kMoodEscape},
      {"attack, out of reach", 0, kMoodAttack, 1000, true, 1000, false, kMoodBored},
      {"bored, out of reach", 0, kMoodBored, 1000, true, 1000, false, kMoodBored},
  };
  const uint16_t plain = Boxes[plan_.BoxOf(0, 4)].overlap_index;
  for (const Case& c : cases) {
    PlayerAhead(c.gap);
    PlayerItem->hit_points = c.player_hit_points;
    Item& beast = Items[beast_];
    const int16_t player_box = plan_.BoxOf(0, (PlayerItem->pos.z >> 10) - 1);
    for (int b = 0; b < BoxCount; ++b) Boxes[b].overlap_index &= ~kBoxBlocked;
    if (c.out_of_reach) Boxes[player_box].overlap_index |= kBoxBlocked;
    beast.status =
        static_cast<uint16_t>(c.hit ? beast.status | kStatusHit : beast.status & ~kStatusHit);
    ClearPathRecord(&slot_->path);
    slot_->path.zone_count = 0;
    slot_->mood = c.from;
    CreatureAiInfo info;
    GetCreatureInfo(&beast, &info);
    UpdateCreatureMood(&beast, &info, c.violent);
    EXPECT_EQ(slot_->mood, c.to) << c.name;
  }
  Boxes[plan_.BoxOf(0, 4)].overlap_index = plain;
}

// In attack a creature takes the player's box as its goal when a draw falls below its
// smartness; a flier aims at the top of a player on land.
TEST_F(CreatureMood, SmartnessDecidesWhenTheAttackGoalIsRefreshed) {
  PlayerAhead(1000);
  Item& beast = Items[beast_];
  for (const int16_t smartness : {0, 32767}) {
    ObjectTypeTable[kBeast].smartness = smartness;
    ClearPathRecord(&slot_->path);
    // A search under way, so that the update does not fall back on the creature's own box.
    slot_->path.target_box = beast.box_number;
    slot_->path.goal_z = 0;
    slot_->mood = kMoodAttack;
    SeedControlRandom(11);
    CreatureAiInfo info;
    GetCreatureInfo(&beast, &info);
    UpdateCreatureMood(&beast, &info, 1);
    EXPECT_EQ(slot_->path.goal_z == PlayerItem->pos.z, smartness != 0) << smartness;
  }
  slot_->path.fly = 16;
  Player.water_status = kOnLand;
  ClearPathRecord(&slot_->path);
  slot_->path.target_box = beast.box_number;
  CreatureAiInfo info;
  GetCreatureInfo(&beast, &info);
  UpdateCreatureMood(&beast, &info, 1);
  EXPECT_EQ(slot_->path.goal_y, PlayerItem->pos.y + GetNearestFrame(PlayerItem)[2]);
  slot_->path.fly = 0;
}

// A stalking box lies within 3072 of the player on both axes, out of the player's view and
// not across it from the creature; an escape box lies beyond 5120 on some axis and not
// across the player from the creature on both.
TEST(CreatureBoxes, StalkingAndEscapeBoxes) {
  const BoxPlan plan{std::vector<std::string>(11, "............")};
  CreatureLevel level;
  auto description = PlannedLevel(plan, {kBeast});
  const int16_t beast = PlaceCreature(description, plan, kBeast, 3, 5);
  ASSERT_TRUE(level.Load(description));
  // The player in the middle square looking along +z (quadrant 2 of the heading).
  PlayerItem->pos.x = PlanMiddle(5);
  PlayerItem->pos.z = PlanMiddle(5);
  PlayerItem->pos.y_rot = 0;
  Item& item = Items[beast];
  struct Case {
    int xi, zi;
    int stalk, escape;
  };
  // Box centres lie 1 short of whole squares from the player: (i - 5) x 1024 - 1.
  const Case cases[] = {
      {6, 8, 0, 0},   // ahead and to the right, where the player looks (quadrant 2)
      {4, 8, 1, 0},   // ahead and to the left: quadrant 1
      {3, 3, 1, 0},   // behind and to the left
      {9, 5, 0, 0},   // 4095 to the side: too far to stalk, too near to flee to
      {11, 5, 0, 1},  // beyond 5120, across the player on one axis only
      {0, 5, 0, 1},   // beyond 5120 on the creature's side
      {0, 0, 0, 1},   // behind-left, the creature's side
  };
  for (const Case& c : cases) {
    const int16_t box = plan.BoxOf(c.xi, c.zi);
    EXPECT_EQ(IsStalkingBox(&item, box), c.stalk) << c.xi << "," << c.zi;
    EXPECT_EQ(IsEscapeBox(&item, box), c.escape) << c.xi << "," << c.zi;
  }
  // From a creature in the player's view, a box across it (quadrant 0, behind-left, two from
  // the view's 2) is no stalking box; from behind-right it is.
  item.pos.x = PlanMiddle(7);
  item.pos.z = PlanMiddle(7);
  EXPECT_EQ(IsStalkingBox(&item, plan.BoxOf(3, 3)), 0);
  item.pos.x = PlanMiddle(7);
  item.pos.z = PlanMiddle(2);
  EXPECT_EQ(IsStalkingBox(&item, plan.BoxOf(3, 3)), 1);
  // Across the player on both axes is no escape.
  item.pos.x = PlanMiddle(0);
  item.pos.z = PlanMiddle(0);
  EXPECT_EQ(IsEscapeBox(&item, plan.BoxOf(11, 10)), 0);
  EXPECT_EQ(IsEscapeBox(&item, plan.BoxOf(11, 0)), 1);
}

// Turns: none at speed 0; at most the maximum turn; half of it toward a point behind and
// inside the turning circle. The head turns 910 a frame up to 16384; the tilt eases 546.
TEST_F(CreatureMood, TurnsHeadAndTilt) {
  Item& beast = Items[beast_];
  slot_->target = {beast.pos.x + 1000, beast.pos.y, beast.pos.z};  // to the right
  beast.speed = 0;
  EXPECT_EQ(TurnCreatureToTarget(&beast, 728), 0);
  EXPECT_EQ(beast.pos.y_rot, 0);
  beast.speed = 20;
  EXPECT_EQ(TurnCreatureToTarget(&beast, 728), 728);
  EXPECT_EQ(beast.pos.y_rot, 728);
  // The turning circle of speed 20 at 728 a frame: radius (20 << 14) / 728 = 450.
  beast.pos.y_rot = 0;
  slot_->target = {beast.pos.x + 100, beast.pos.y, beast.pos.z - 300};
  EXPECT_EQ(TurnCreatureToTarget(&beast, 728), 364);
  slot_->target = {beast.pos.x + 100, beast.pos.y, beast.pos.z - 500};
  EXPECT_EQ(TurnCreatureToTarget(&beast, 728), 728);

  for (int frame = 1; frame <= 20; ++frame) {
    TurnCreatureHead(&beast, 30000);
    EXPECT_EQ(slot_->head_rotation, std::min(910 * frame, 16384)) << frame;
  }
  TurnCreatureHead(&beast, -300);
  EXPECT_EQ(slot_->head_rotation, 16384 - 910);

  beast.pos.z_rot = 0;
  TiltCreature(&beast, 200);
  EXPECT_EQ(static_cast<int16_t>(beast.pos.z_rot), 546);
  TiltCreature(&beast, 200);
  EXPECT_EQ(static_cast<int16_t>(beast.pos.z_rot), 800);
}

// The initialise routine turns the creature by a random amount under a quarter turn, leaves
// it without a slot and makes it collidable.
TEST_F(CreatureMood, InitCreatureTurnsByADrawAndTakesNoSlot) {
  Item& beast = Items[beast_];
  DisableCreatureAI(beast_);
  SeedControlRandom(5);
  const int32_t r = NextControlRandom();
  SeedControlRandom(5);
  beast.pos.y_rot = 1000;
  beast.status &= ~kStatusCollidable;
  InitCreature(beast_);
  EXPECT_EQ(beast.pos.y_rot, static_cast<uint16_t>(1000 + ((r - 16384) >> 1)));
  EXPECT_EQ(beast.data, nullptr);
  EXPECT_NE(beast.status & kStatusCollidable, 0);
}

}  // namespace
