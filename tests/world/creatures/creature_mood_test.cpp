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
using testsupport::SeedDraws;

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

namespace {

// A beast in the corner of an open 11 x 11 field and the player in its middle looking along
// +z, for the goals a mood picks and the draws that change a mood.
class CreatureGoal : public testing::Test {
 protected:
  void SetUp() override {
    auto description = PlannedLevel(plan_, {kBeast});
    beast_ = PlaceCreature(description, plan_, kBeast, 0, 0);
    ASSERT_TRUE(level_.Load(description));
    Items[beast_].pos.y_rot = 0;
    ASSERT_EQ(UnpauseBaddie(beast_, 1), 1);
    slot_ = CreatureSlotOf(&Items[beast_]);
    PlayerItem->pos.x = PlanMiddle(5);
    PlayerItem->pos.z = PlanMiddle(5);
    PlayerItem->pos.y = 0;
    PlayerItem->pos.y_rot = 0;
    PlayerItem->hit_points = 1000;
    PlayerItem->room_number = 0;
    Player.water_status = kOnLand;
  }
  void TearDown() override { Player.water_status = kOnLand; }

  int16_t BoxAt(int xi, int zi) const { return plan_.BoxOf(xi, zi); }
  int16_t Own() const { return BoxAt(0, 0); }
  static constexpr int16_t kOwnBox = -2;

  // One update from `mood`, the zone list holding only `pick`, the goal `required` (also the
  // target of the search under way; without a goal the search is heading for `target`). Out of
  // reach, the player's box is blocked.
  void Update(uint8_t mood, int16_t pick, int16_t required, bool out_of_reach, bool hit = false,
              int violent = 0, int16_t target = kOwnBox) {
    Item& beast = Items[beast_];
    for (int b = 0; b < BoxCount; ++b) Boxes[b].overlap_index &= ~kBoxBlocked;
    if (out_of_reach) Boxes[ItemBox(PlayerItem)].overlap_index |= kBoxBlocked;
    beast.status =
        static_cast<uint16_t>(hit ? beast.status | kStatusHit : beast.status & ~kStatusHit);
    ClearPathRecord(&slot_->path);
    slot_->path.zone_count = 1;
    slot_->path.node[0].zone_box = pick;
    slot_->path.required_box = required;
    slot_->path.target_box = required != -1 ? required : target == kOwnBox ? Own() : target;
    slot_->mood = mood;
    CreatureAiInfo info;
    GetCreatureInfo(&beast, &info);
    ASSERT_EQ(info.zone == info.player_zone, !out_of_reach);
    UpdateCreatureMood(&beast, &info, violent);
  }

  const BoxPlan plan_{std::vector<std::string>(11, "...........")};
  CreatureLevel level_;
  int16_t beast_ = 0;
  CreatureSlot* slot_ = nullptr;
};

// The goal each mood takes from a random box of its zone: a bored creature finding a
// stalking box stalks; a stalker keeps a goal that still suits and turns bored without one
// when the player is out of reach; a fleeing one takes an escape box, or a stalking box
// (and stalks) only while the player is in its zone. No usable goal and no search: its own
// box.
TEST_F(CreatureGoal, EachMoodPicksItsGoal) {
  const Item& beast = Items[beast_];
  const int16_t stalk = BoxAt(3, 3), stalk2 = BoxAt(4, 3), neither = BoxAt(9, 5),
                neither2 = BoxAt(9, 4), aside = BoxAt(1, 8), escape = BoxAt(0, 10),
                escape2 = BoxAt(10, 0);
  for (const int16_t b : {stalk, stalk2}) {
    ASSERT_EQ(IsStalkingBox(&beast, b), 1);
    ASSERT_EQ(IsEscapeBox(&beast, b), 0);
  }
  for (const int16_t b : {neither, neither2, aside}) {
    ASSERT_EQ(IsStalkingBox(&beast, b), 0);
    ASSERT_EQ(IsEscapeBox(&beast, b), 0);
  }
  for (const int16_t b : {escape, escape2}) {
    ASSERT_EQ(IsStalkingBox(&beast, b), 0);
    ASSERT_EQ(IsEscapeBox(&beast, b), 1);
  }
  struct Case {
    const char* name;
    uint8_t from;
    int16_t pick, required;
    bool out_of_reach;
    uint8_t mood;
    int16_t goal;
  };
  const Case cases[] = {
      {"bored finds a stalking box", kMoodBored, stalk, -1, true, kMoodStalk, stalk},
      {"bored wanders", kMoodBored, neither, -1, true, kMoodBored, neither},
      {"bored keeps its goal", kMoodBored, neither, aside, true, kMoodBored, aside},
      {"bored, nothing usable", kMoodBored, Own(), -1, true, kMoodBored, -1},
      {"stalk keeps a stalking goal", kMoodStalk, stalk, stalk2, false, kMoodStalk, stalk2},
      {"stalk takes a stalking box", kMoodStalk, stalk, -1, true, kMoodStalk, stalk},
      {"stalk out of reach wanders", kMoodStalk, neither, -1, true, kMoodBored, neither},
      {"stalk keeps a goal it cannot improve", kMoodStalk, neither, neither2, true, kMoodStalk,
       neither2},
      {"escape takes an escape box", kMoodEscape, escape, -1, true, kMoodEscape, escape},
      {"escape keeps its goal", kMoodEscape, escape, escape2, true, kMoodEscape, escape2},
      {"escape in reach stalks", kMoodEscape, stalk, -1, false, kMoodStalk, stalk},
      {"escape out of reach will not stalk", kMoodEscape, stalk, -1, true, kMoodEscape, -1},
  };
  for (const Case& c : cases) {
    // An escape in reach first draws the calm-down chance: keep it from firing.
    SeedDraws({{256, 32768}});
    Update(c.from, c.pick, c.required, c.out_of_reach);
    EXPECT_EQ(slot_->mood, c.mood) << c.name;
    EXPECT_EQ(slot_->path.required_box, c.goal) << c.name;
  }
  // No goal and no search under way: a point of its own box.
  Update(kMoodBored, Own(), -1, true, false, 0, -1);
  EXPECT_EQ(slot_->path.required_box, Own());
}

// Hit, a creature flees on a draw below 2048 (or always when the player is out of its zone);
// a fleeing one calms down to stalk on a draw below 256 while the player is in its zone. The
// other moods here pick nothing: their zone list holds only the box they stand in.
TEST_F(CreatureGoal, FleeAndCalmDownDrawsAtTheirBoundaries) {
  struct Case {
    uint8_t from;
    bool hit, out_of_reach;
    int32_t draw;
    uint8_t mood;
  };
  const Case cases[] = {
      {kMoodBored, true, false, 2047, kMoodEscape},  {kMoodBored, true, false, 2048, kMoodStalk},
      {kMoodStalk, true, false, 2047, kMoodEscape},  {kMoodAttack, true, false, 2047, kMoodEscape},
      {kMoodAttack, true, false, 2048, kMoodAttack}, {kMoodAttack, true, true, 30000, kMoodEscape},
      {kMoodBored, true, true, 30000, kMoodEscape},  {kMoodAttack, false, true, 0, kMoodBored},
      {kMoodEscape, false, false, 255, kMoodStalk},  {kMoodEscape, false, false, 256, kMoodEscape},
      {kMoodEscape, false, true, 0, kMoodEscape},
  };
  for (const Case& c : cases) {
    SeedDraws({{c.draw, c.draw + 1}});
    Update(c.from, Own(), -1, c.out_of_reach, c.hit);
    EXPECT_EQ(slot_->mood, c.mood) << int{c.from} << " hit " << c.hit << " draw " << c.draw;
  }
  // Violent ones flee only when hit.
  Update(kMoodBored, Own(), -1, true, false, 1);
  EXPECT_EQ(slot_->mood, kMoodBored);
  Update(kMoodBored, Own(), -1, true, true, 1);
  EXPECT_EQ(slot_->mood, kMoodEscape);
}

// Leaving attack, the goal becomes a random point of the box the search was heading for: two
// draws, z first, taken before the new mood's own draws; the goal box itself is dropped.
TEST_F(CreatureGoal, LeavingAttackTakesAPointOfTheOldTargetBox) {
  const int16_t old_target = BoxAt(2, 7);
  ::Box& b = Boxes[old_target];
  b.z_max = b.z_min + 4095;
  b.x_max = b.x_min + 3071;
  for (const int violent : {0, 1}) {
    const int32_t seed = 1234 + violent;
    SeedControlRandom(seed);
    const int32_t r1 = NextControlRandom(), r2 = NextControlRandom();
    SeedControlRandom(seed);
    Update(kMoodAttack, Own(), old_target, true, false, violent);
    EXPECT_EQ(slot_->mood, kMoodBored);
    EXPECT_EQ(slot_->path.goal_z, b.z_min + 512 + ((r1 * 3071) >> 15)) << violent;
    EXPECT_EQ(slot_->path.goal_x, b.x_min + 512 + ((r2 * 2047) >> 15)) << violent;
    EXPECT_EQ(slot_->path.required_box, -1) << violent;
  }
}

// In attack the player's box becomes the goal when the draw is below the smartness; a flier
// aims at the top of the player only on land.
TEST_F(CreatureGoal, AttackGoalAtTheSmartnessBoundary) {
  ObjectTypeTable[kBeast].smartness = 1000;
  for (const int32_t draw : {999, 1000}) {
    SeedDraws({{draw, draw + 1}});
    Update(kMoodAttack, Own(), Own(), false);
    ASSERT_EQ(slot_->mood, kMoodAttack);
    EXPECT_EQ(slot_->path.required_box == BoxAt(5, 5), draw < 1000) << draw;
  }
  ObjectTypeTable[kBeast].smartness = 32767;
  for (const int16_t water : {kOnLand, kUnderWater, kAtSurface}) {
    Player.water_status = water;
    Item& beast = Items[beast_];
    ClearPathRecord(&slot_->path);
    slot_->path.fly = 16;
    slot_->path.target_box = Own();
    slot_->mood = kMoodAttack;
    CreatureAiInfo info;
    GetCreatureInfo(&beast, &info);
    SeedDraws({{0, 100}});
    UpdateCreatureMood(&beast, &info, 1);
    const int32_t top = water == kOnLand ? GetNearestFrame(PlayerItem)[2] : 0;
    ASSERT_NE(GetNearestFrame(PlayerItem)[2], 0);
    EXPECT_EQ(slot_->path.goal_y, PlayerItem->pos.y + top) << water;
  }
}

// A stalker whose own box the search reached only through a barred box drops its goal; one
// whose goal box it now stands in drops it too, and turns bored while the player is in reach.
// Without a goal, a stalker beyond attack range attacks.
TEST_F(CreatureGoal, AGoalThatCannotBeReachedIsDropped) {
  Item& beast = Items[beast_];
  // At 3072 exactly a creature in reach does not attack; a stalker with a goal stalks on.
  PlayerItem->pos.x = beast.pos.x;
  PlayerItem->pos.z = beast.pos.z + ObjectTypeTable[kBeast].pivot_length + 3072;
  SeedDraws({{256, 32768}});
  Update(kMoodBored, Own(), -1, false);
  EXPECT_EQ(slot_->mood, kMoodStalk);
  const int16_t goal = BoxAt(3, 3);
  Update(kMoodStalk, goal, goal, false);
  EXPECT_EQ(slot_->mood, kMoodStalk);
  // Barred mark on its own box: the goal is dropped before the mood is chosen.
  ClearPathRecord(&slot_->path);
  slot_->path.search_number = 5;
  slot_->path.node[Own()].search_number = 5 | kSearchBlocked;
  slot_->path.required_box = slot_->path.target_box = goal;
  slot_->path.zone_count = 1;
  slot_->path.node[0].zone_box = Own();
  slot_->mood = kMoodStalk;
  CreatureAiInfo info;
  GetCreatureInfo(&beast, &info);
  UpdateCreatureMood(&beast, &info, 0);
  EXPECT_EQ(slot_->mood, kMoodAttack);
  // A plain mark of the same search keeps it.
  ClearPathRecord(&slot_->path);
  slot_->path.search_number = 5;
  slot_->path.node[Own()].search_number = 5;
  slot_->path.required_box = slot_->path.target_box = goal;
  slot_->path.zone_count = 1;
  slot_->path.node[0].zone_box = Own();
  slot_->mood = kMoodStalk;
  GetCreatureInfo(&beast, &info);
  UpdateCreatureMood(&beast, &info, 0);
  EXPECT_EQ(slot_->mood, kMoodStalk);
  // Standing in its goal box: bored first, and from bored beyond range it stalks.
  Update(kMoodStalk, Own(), Own(), false);
  EXPECT_EQ(slot_->mood, kMoodStalk);
  EXPECT_EQ(slot_->path.required_box, -1);
  Update(kMoodStalk, Own(), Own(), true);
  EXPECT_EQ(slot_->mood, kMoodStalk) << "out of reach the mood stays";
}

// Ahead is strictly within a quarter turn either side; a bite strictly within 256 up or down.
TEST_F(CreatureMood, AheadAndBiteAtTheirBoundaries) {
  Item& beast = Items[beast_];
  struct Case {
    int16_t heading;
    int side;  // the player to the right (+1) or left (-1) of the pivot point
    int16_t angle;
    int32_t ahead;
  };
  const Case cases[] = {
      {0, 1, 16384, 0},   {1, 1, 16383, 1},    {-1, 1, 16385, 0},
      {0, -1, -16384, 0}, {-1, -1, -16383, 1}, {1, -1, -16385, 0},
  };
  for (const Case& c : cases) {
    beast.pos.y_rot = static_cast<uint16_t>(c.heading);
    PlayerItem->pos.x = beast.pos.x + c.side * 1000;
    PlayerItem->pos.z = beast.pos.z + ObjectTypeTable[kBeast].pivot_length;
    PlayerItem->pos.y = beast.pos.y;
    CreatureAiInfo info;
    GetCreatureInfo(&beast, &info);
    EXPECT_EQ(info.angle, c.angle) << c.heading << " " << c.side;
    EXPECT_EQ(info.ahead, c.ahead) << c.heading << " " << c.side;
    EXPECT_EQ(info.bite, c.ahead) << c.heading << " " << c.side;
  }
  beast.pos.y_rot = 0;
  for (const int32_t dy : {-256, -255, 255, 256}) {
    PlayerAhead(500);
    PlayerItem->pos.y = beast.pos.y + dy;
    CreatureAiInfo info;
    GetCreatureInfo(&beast, &info);
    EXPECT_EQ(info.bite, dy > -256 && dy < 256) << dy;
  }
}

// Quadrants around the player split at its own x and z: a box straight to its right (z equal)
// lies in the quadrant behind-right, not ahead. Stalking reaches 3072 on each axis, escape
// starts at 5120.
TEST(CreatureBoxes, RadiiAndQuadrantsAtTheirBoundaries) {
  const BoxPlan plan{{"."}};
  CreatureLevel level;
  auto description = PlannedLevel(plan, {kBeast});
  const int16_t beast = PlaceCreature(description, plan, kBeast, 0, 0);
  ASSERT_TRUE(level.Load(description));
  Item& item = Items[beast];
  const Box& b = Boxes[0];
  const int32_t cx = (b.x_min + b.x_max) / 2, cz = (b.z_min + b.z_max) / 2;
  PlayerItem->pos.y_rot = 0;  // looking along +z
  // The creature behind-left of the player, far away.
  const auto player_at = [&](int32_t dx, int32_t dz) {
    PlayerItem->pos.x = cx - dx;
    PlayerItem->pos.z = cz - dz;
    item.pos.x = PlayerItem->pos.x - 100000;
    item.pos.z = PlayerItem->pos.z - 100000;
  };
  struct Case {
    int32_t dx, dz;  // box centre from the player
    int stalk, escape;
  };
  const Case cases[] = {
      {-3072, -3072, 1, 0}, {-3073, -100, 0, 0}, {-100, -3073, 0, 0}, {3072, -3072, 1, 0},
      {3073, -100, 0, 0},   {-100, 3072, 1, 0},  {-100, 3073, 0, 0},  {500, 0, 1, 0},
      {-5120, 0, 0, 1},     {-5119, 0, 0, 0},    {5120, -10, 0, 1},   {5119, -10, 0, 0},
      {-10, -5120, 0, 1},   {-10, -5119, 0, 0},  {-10, 5120, 0, 1},   {-10, 5119, 0, 0},
  };
  for (const Case& c : cases) {
    player_at(c.dx, c.dz);
    EXPECT_EQ(IsStalkingBox(&item, 0), c.stalk) << c.dx << "," << c.dz;
    EXPECT_EQ(IsEscapeBox(&item, 0), c.escape) << c.dx << "," << c.dz;
  }
}

// A box is usable when it is in the zone, not barred, and the creature is not strictly inside
// it: standing on its edge is not inside.
TEST(CreatureBoxes, UsableFromItsVeryEdge) {
  const BoxPlan plan{{"..", ".."}};
  CreatureLevel level;
  auto description = PlannedLevel(plan, {kBeast});
  const int16_t other = PlaceCreature(description, plan, kBeast, 0, 0);
  ASSERT_TRUE(level.Load(description));
  ASSERT_EQ(UnpauseBaddie(other, 1), 1);
  Item& walker = Items[other];
  const Box& edge = Boxes[0];
  const int16_t zone = PathZones(CreatureSlotOf(&walker)->path)[0];
  struct At {
    int32_t x, z;
    int usable;
  };
  const At ats[] = {
      {edge.x_min, edge.z_min + 10, 1}, {edge.x_min + 1, edge.z_min + 10, 0},
      {edge.x_max, edge.z_min + 10, 1}, {edge.x_max - 1, edge.z_min + 10, 0},
      {edge.x_min + 10, edge.z_min, 1}, {edge.x_min + 10, edge.z_min + 1, 0},
      {edge.x_min + 10, edge.z_max, 1}, {edge.x_min + 10, edge.z_max - 1, 0},
  };
  for (const At& at : ats) {
    walker.pos.x = at.x;
    walker.pos.z = at.z;
    EXPECT_EQ(IsBoxUsable(&walker, zone, 0), at.usable) << at.x << "," << at.z;
  }
  EXPECT_EQ(IsBoxUsable(&walker, static_cast<int16_t>(zone + 1), 1), 0);
  EXPECT_EQ(IsBoxUsable(&walker, zone, 1), 1);
}

}  // namespace

namespace {

// The turn is halved only for a point strictly behind the quarter turn and strictly inside
// the turning circle (radius (20 << 14) / 728 = 450).
TEST_F(CreatureMood, TurnsHalveOnlyStrictlyBehindAndInside) {
  Item& beast = Items[beast_];
  beast.speed = 20;
  struct Case {
    int32_t dx, dz;
    int16_t turn;
  };
  const Case cases[] = {
      {100, 0, 728},  {-100, 0, -728}, {0, -450, -728},
      {1, -450, 728}, {1, -449, 364},  {-1, -449, -364},
  };
  for (const Case& c : cases) {
    beast.pos.y_rot = 0;
    slot_->target = {beast.pos.x + c.dx, beast.pos.y, beast.pos.z + c.dz};
    EXPECT_EQ(TurnCreatureToTarget(&beast, 728), c.turn) << c.dx << "," << c.dz;
  }
}

}  // namespace

namespace {

// The random goal box is entry (r x count) / 32768 of the zone list (the last one here is the
// box the creature stands in, which it never picks).
TEST_F(CreatureGoal, TheRandomBoxIsTakenInProportionToTheDraw) {
  const int16_t neither = BoxAt(9, 5), stalk = BoxAt(3, 3);
  struct Case {
    int32_t low, high;
    int16_t goal;
  };
  const Case cases[] = {{0, 10923, neither}, {10923, 21846, stalk}, {21846, 32768, -1}};
  for (const Case& c : cases) {
    for (const int32_t draw : {c.low, c.high - 1}) {
      SeedDraws({{draw, draw + 1}});
      Update(kMoodBored, neither, -1, true);
      ClearPathRecord(&slot_->path);
      slot_->path.target_box = Own();
      slot_->path.zone_count = 3;
      slot_->path.node[0].zone_box = neither;
      slot_->path.node[1].zone_box = stalk;
      slot_->path.node[2].zone_box = Own();
      slot_->mood = kMoodBored;
      CreatureAiInfo info;
      GetCreatureInfo(&Items[beast_], &info);
      SeedDraws({{draw, draw + 1}});
      UpdateCreatureMood(&Items[beast_], &info, 0);
      EXPECT_EQ(slot_->path.required_box, c.goal) << draw;
    }
  }
}

}  // namespace

namespace {

// The pivot point lies the object's pivot length ahead along the heading, on both axes.
TEST_F(CreatureMood, ThePivotPointFollowsTheHeading) {
  Item& beast = Items[beast_];
  const int32_t pivot = ObjectTypeTable[kBeast].pivot_length;
  struct Case {
    uint16_t heading;
    int32_t dx, dz;  // of the player from the creature
  };
  const Case cases[] = {
      {0x4000, pivot + 3000, 0},
      {0xc000, -pivot - 3000, 0},
      {0x8000, 0, -pivot - 3000},
  };
  for (const Case& c : cases) {
    beast.pos.y_rot = c.heading;
    PlayerItem->pos.x = beast.pos.x + c.dx;
    PlayerItem->pos.z = beast.pos.z + c.dz;
    PlayerItem->pos.y = beast.pos.y;
    CreatureAiInfo info;
    GetCreatureInfo(&beast, &info);
    EXPECT_EQ(info.distance, 3000 * 3000) << c.heading;
    EXPECT_EQ(info.angle, 0) << c.heading;
  }
}

}  // namespace
