// The evasive gunman: his two-gun volley on a table of draws, the one-at-a-time register
// (who stands down, who replaces whom), his last stand at 40 hit points, the flight that
// ends when the camera has lost him, water, and the death a one-shot trigger allows.
#include <gtest/gtest.h>

#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/game_system.h"
#include "tests/world/creatures/kind_fixture.h"
#include "world/camera.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

using testsupport::BoxPlan;
using testsupport::DrawsSince;
using testsupport::PlanMiddle;
using testsupport::SeedDraws;

constexpr int16_t kStand = 1, kWalk = 2, kRun = 3, kAim = 4, kDeath = 5, kWait = 6, kShoot = 7;
constexpr int kEvasive = 28;
constexpr int kDeathAnim = 12;
constexpr int kDrops[] = {86, 144, 129};

tools::CreatureFigure EvasiveFigure() {
  std::vector<tools::KindAnim> anims = {{kStand}, {kWalk, 15},       {kRun, 40},
                                        {kAim},   {kShoot, 0, 4, 3}, {kWait}};
  while (anims.size() < kDeathAnim) anims.push_back({kStand});
  anims.push_back({kDeath, 0, 8, -1, true});
  return tools::KindFigure(kEvasive, 15, anims);
}

using Range = testsupport::DrawRange;
constexpr Range kHit{0, 24576}, kMiss{24576, 32768}, kAny{};

// A corridor of four squares with a wall square across the third: the player on the first,
// the gunman on the second, the far square out of sight of both.
class EvasiveGunman : public testsupport::CreatureKindTest {
 protected:
  void SetUp() override {
    EvasiveGunmanItem = -1;
    Load(BoxPlan{{".", ".", "#", "."}}, EvasiveFigure(), 0, 1, -32768);
    Wake();
  }
  // The camera where it sees him, or beyond the wall.
  void CameraSees(bool sees) {
    Camera.pos = {PlanMiddle(0), -800, sees ? PlanMiddle(0) : PlanMiddle(3), 0};
  }
};

struct VolleyCase {
  const char* what;
  uint8_t mood;
  int16_t required;
  std::initializer_list<Range> draws;
  int draws_taken;
  int32_t damage;
  int flashes;
  int16_t required_after;
};

// State 7 fires both guns, 25 a hit, once a playing; fleeing, he now and then stands after.
TEST_F(EvasiveGunman, Volley) {
  const VolleyCase cases[] = {
      // A hit draws only its chance: the bleeding joint comes from the drawing generator.
      {"both hit", kMoodAttack, 0, {kHit, kHit}, 2, 50, 2, kAim},
      {"first hits, second misses", kMoodAttack, 0, {kHit, kMiss}, 2, 25, 2, kAim},
      {"first misses, second hits", kMoodAttack, 0, {kMiss, kHit}, 2, 25, 2, kAim},
      {"both miss", kMoodAttack, 0, {kMiss, kMiss}, 2, 0, 2, kAim},
      {"fleeing, stands after", kMoodEscape, 0, {kMiss, kMiss, {8193, 32768}}, 3, 0, 2, kStand},
      {"fleeing, aims on", kMoodEscape, 0, {kMiss, kMiss, {0, 8193}}, 3, 0, 2, kAim},
      {"once a playing", kMoodAttack, kAim, {kAny}, 0, 0, 0, kAim},
  };
  for (const VolleyCase& c : cases) {
    SCOPED_TRACE(c.what);
    Pose(kShoot, c.required, 0, c.mood);
    CreatureFrame frame = View(true, 0);
    const int32_t seed = SeedDraws(c.draws);
    Switch(kEvasiveGunman, &frame);
    EXPECT_EQ(DrawsSince(seed), c.draws_taken);
    EXPECT_EQ(1000 - PlayerItem->hit_points, c.damage);
    EXPECT_EQ(EffectCount(kGunFlashEffect), c.flashes);
    EXPECT_EQ(creature().required_anim_state, c.required_after);
    EXPECT_EQ(creature().goal_anim_state, 99);
  }
}

// The rest of his switch is the single gunman's.
TEST_F(EvasiveGunman, MovesAsTheSingleGunman) {
  struct {
    int16_t state;
    uint8_t mood;
    bool ahead;
  } const cases[] = {{kStand, kMoodEscape, true}, {kWalk, kMoodAttack, false},
                     {kRun, kMoodAttack, true},   {kAim, kMoodAttack, true},
                     {kWait, kMoodStalk, true},   {kStand, kMoodBored, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    int16_t goal[2], required[2];
    const CreatureKind* kinds[2] = {&kGunman, &kEvasiveGunman};
    for (int k = 0; k < 2; ++k) {
      Pose(c.state, 0, 0, c.mood);
      CreatureFrame frame = View(c.ahead, 2000 * 2000);
      SeedControlRandom(5);
      Switch(*kinds[k], &frame);
      goal[k] = creature().goal_anim_state;
      required[k] = creature().required_anim_state;
    }
    EXPECT_EQ(goal[0], goal[1]);
    EXPECT_EQ(required[0], required[1]);
  }
}

// Two evasive gunmen in a short hall, the first two squares and the newcomer three from the
// player, both awake with slots, the camera at the player's end.
void TwoGunmenAwake(testsupport::CreatureLevel& level, int16_t& first, int16_t& newcomer) {
  const BoxPlan plan{{".", ".", ".", "."}};
  auto description = testsupport::PlannedLevel(plan, {});
  tools::AddCreatureFigure(description, EvasiveFigure());
  first = testsupport::PlaceCreature(description, plan, kEvasive, 0, 2);
  newcomer = testsupport::PlaceCreature(description, plan, kEvasive, 0, 3);
  ASSERT_TRUE(level.Load(description));
  Camera.pos = {PlanMiddle(0), -800, PlanMiddle(0), 0};
  for (const int16_t n : {first, newcomer}) {
    ActivateItem(n);
    SetItemStatusField(Items[n], kItemActive);
    ASSERT_EQ(UnpauseBaddie(n, 1), 1);
  }
}

// Two evasive gunmen in one level: the one about stays unless the newcomer came by a
// one-shot trigger; either way exactly one is left, registered, and the other has given its
// slot back and is not removed again.
TEST(EvasiveGunmanRegister, OneAtATime) {
  struct {
    const char* what;
    bool newcomer_one_shot;
    bool survivor_is_newcomer;
  } const cases[] = {{"a plain newcomer stands down", false, false},
                     {"a one-shot newcomer replaces him", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EvasiveGunmanItem = -1;
    testsupport::CreatureLevel level;
    int16_t first = -1, newcomer = -1;
    ASSERT_NO_FATAL_FAILURE(TwoGunmenAwake(level, first, newcomer));
    EXPECT_EQ(ObjectTypeTable[kEvasive].control, EvasiveGunmanControl);
    EvasiveGunmanControl(first);
    EXPECT_EQ(EvasiveGunmanItem, first) << "the first one about registers";
    if (c.newcomer_one_shot) Items[newcomer].flags |= kItemOneShot;
    const int32_t slots = CreatureSlotsInUse;
    EvasiveGunmanControl(newcomer);
    const int16_t survivor = c.survivor_is_newcomer ? newcomer : first;
    const int16_t gone = c.survivor_is_newcomer ? first : newcomer;
    EXPECT_EQ(EvasiveGunmanItem, survivor);
    EXPECT_TRUE(Items[gone].flags & kItemKilled);
    EXPECT_EQ(CreatureSlotOf(&Items[gone]), nullptr);
    EXPECT_EQ(CreatureSlotsInUse, slots - 1);
    // The following frames: both routines run as the control phase would; nobody else goes.
    for (int frame = 0; frame < 5; ++frame) {
      EvasiveGunmanControl(first);
      EvasiveGunmanControl(newcomer);
    }
    EXPECT_EQ(EvasiveGunmanItem, survivor);
    EXPECT_FALSE(Items[survivor].flags & kItemKilled);
    EXPECT_NE(CreatureSlotOf(&Items[survivor]), nullptr);
    EXPECT_GT(Items[survivor].hit_points, 0);
    EXPECT_EQ(CreatureSlotsInUse, slots - 1);
    int16_t active = 0;
    for (int16_t i = NextActiveItem; i != kNoItem; i = Items[i].next_active) {
      if (Items[i].object_number == kEvasive) ++active;
    }
    EXPECT_EQ(active, 1);
  }
}

// Shot down to 40 or below he cannot die: he stays at 40 and counts frames; unless a
// one-shot trigger brought him, when he dies into his own death and leaves his items.
TEST_F(EvasiveGunman, LastStandOrDeath) {
  struct {
    const char* what;
    int16_t hit_points;
    bool one_shot;
    int16_t hit_points_after;
    uint16_t count_after;
  } const cases[] = {
      {"unhurt", 70, false, 70, 0},
      {"at 41", 41, false, 41, 0},
      {"at 40", 40, false, 40, 1},
      {"shot to nothing", -12, false, 40, 1},
      {"brought by a one-shot trigger", 30, true, 30, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    CameraSees(true);
    creature().hit_points = c.hit_points;
    if (c.one_shot) creature().flags |= kItemOneShot;
    EvasiveGunmanControl(item_);
    EXPECT_EQ(creature().hit_points, c.hit_points_after);
    EXPECT_EQ(slot().flags, c.count_after);
    EXPECT_NE(creature().current_anim_state, kDeath);
  }
}

TEST_F(EvasiveGunman, DiesOnlyByAOneShotTriggerAndLeavesHisItems) {
  struct {
    bool drops_loaded;
  } const cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drops_loaded);
    EvasiveGunmanItem = -1;
    const std::vector<int> drops(std::begin(kDrops), std::end(kDrops));
    LoadWithDrops(plan_, EvasiveFigure(), c.drops_loaded ? drops : std::vector<int>{}, 0, 1);
    creature().flags |= kItemOneShot;
    creature().hit_points = 0;
    const int16_t spare = NextSpareItem;
    EvasiveGunmanControl(item_);
    EXPECT_EQ(creature().current_anim_state, kDeath);
    EXPECT_EQ(creature().anim_number, ObjectTypeTable[kEvasive].anim_index + kDeathAnim);
    if (c.drops_loaded) {
      // Spare items are handed out in turn.
      int16_t made = spare;
      for (const int drop : kDrops) {
        EXPECT_EQ(Items[made].object_number, drop);
        EXPECT_EQ(Items[made].pos.x, creature().pos.x);
        EXPECT_EQ(Items[made].pos.z, creature().pos.z);
        ++made;
      }
      EXPECT_EQ(NextSpareItem, made);
    } else {
      EXPECT_EQ(NextSpareItem, spare) << "nothing made from an empty row";
    }
    const int16_t after = NextSpareItem;
    EvasiveGunmanControl(item_);
    EXPECT_EQ(NextSpareItem, after) << "he leaves them once";
  }
}

// Hurt, he flees even though the player stands in his zone; once the camera has lost him
// for more than ten frames he is gone. While it sees him he stays.
TEST_F(EvasiveGunman, FleesAndVanishesOutOfSight) {
  struct {
    const char* what;
    bool seen;
  } const cases[] = {{"seen", true}, {"unseen", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    EvasiveGunmanControl(item_);
    ASSERT_EQ(EvasiveGunmanItem, item_);
    CameraSees(c.seen);
    slot().mood = kMoodAttack;
    creature().hit_points = 20;
    const int32_t slots = CreatureSlotsInUse;
    SeedControlRandom(3);
    for (int frame = 1; frame <= 10; ++frame) {
      EvasiveGunmanControl(item_);
      ASSERT_FALSE(creature().flags & kItemKilled) << frame;
      EXPECT_EQ(slot().mood, kMoodEscape) << frame;
      EXPECT_EQ(slot().flags, c.seen ? 1 : frame);
      EXPECT_EQ(creature().hit_points, 40);
    }
    EvasiveGunmanControl(item_);
    EXPECT_EQ((creature().flags & kItemKilled) != 0, !c.seen);
    EXPECT_EQ(EvasiveGunmanItem, c.seen ? item_ : -1);
    EXPECT_EQ(CreatureSlotsInUse, c.seen ? slots : slots - 1);
    if (!c.seen) {
      EXPECT_EQ(creature().hit_points, -16384) << "no gun aims at him";
    }
  }
}

// A square of room 0 open down into the pool of room 1. Its floor lies a square below him,
// so he stays in his dry room above it.
void OpenOverThePool(Sector& sector) {
  sector.room_below = 1;
  sector.floor = 4;
}

// Water anywhere in his column takes him: his own room's, or a water room under his dry
// square. Water under another square of his room does not.
TEST_F(EvasiveGunman, WaterTakesHim) {
  enum Water { kDry, kHisRoom, kUnderHim, kUnderTheNextSquare };
  struct {
    const char* what;
    Water water;
    bool taken;
  } const cases[] = {{"dry", kDry, false},
                     {"his room is water", kHisRoom, true},
                     {"a water room under his square", kUnderHim, true},
                     {"a water room under the player's square only", kUnderTheNextSquare, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EvasiveGunmanItem = -1;
    // Room 1 copies room 0's grid: a pool under it, joined only where the case says.
    Load(BoxPlan{{".", ".", "#", "."}}, EvasiveFigure(), 0, 1, -32768,
         [](tools::LevelDescription& level) {
           tools::LevelRoom pool = level.rooms[0];
           pool.flags |= kRoomUnderWater;
           level.rooms.push_back(pool);
         });
    Wake();
    CameraSees(true);
    Room& room = Rooms[creature().room_number];
    const int xi = (creature().pos.x - room.x) >> kSectorShift;
    const int zi = (creature().pos.z - room.z) >> kSectorShift;
    switch (c.water) {
      case kDry:
        break;
      case kHisRoom:
        room.flags |= kRoomUnderWater;
        break;
      case kUnderHim:
        OpenOverThePool(RoomSector(room, xi, zi));
        break;
      case kUnderTheNextSquare:
        OpenOverThePool(RoomSector(room, xi, zi - 1));
        break;
    }
    EvasiveGunmanControl(item_);
    EXPECT_EQ(creature().room_number, 0) << "he never left his room";
    EXPECT_EQ((creature().flags & kItemKilled) != 0, c.taken);
    EXPECT_EQ(EvasiveGunmanItem, c.taken ? -1 : item_);
  }
}

// Fleeing after a volley, he stands on a number above 8192 only.
TEST_F(EvasiveGunman, FleeingHeStandsOnANumberAbove8192) {
  for (const auto& [r, stands] : {std::pair{8192, false}, std::pair{8193, true}}) {
    SCOPED_TRACE(r);
    Pose(kShoot, 0, 0, kMoodEscape);
    CreatureFrame frame = View(true, 2000 * 2000);
    const int32_t seed = SeedDraws({kAny, kAny, {r, r + 1}});
    Switch(kEvasiveGunman, &frame);
    EXPECT_EQ(DrawsSince(seed), 3);
    EXPECT_EQ(creature().required_anim_state, stands ? kStand : kAim);
  }
}

// The one who stands down for a newcomer, or is replaced by a one-shot newcomer, keeps his
// hit points: he was not beaten. Water spends him as the camera losing him does.
TEST(EvasiveGunmanRegister, TheOneRemovedKeepsHisHitPoints) {
  for (const bool one_shot : {false, true}) {
    SCOPED_TRACE(one_shot);
    EvasiveGunmanItem = -1;
    testsupport::CreatureLevel level;
    int16_t first = -1, newcomer = -1;
    ASSERT_NO_FATAL_FAILURE(TwoGunmenAwake(level, first, newcomer));
    EvasiveGunmanControl(first);
    if (one_shot) Items[newcomer].flags |= kItemOneShot;
    const int16_t gone = one_shot ? first : newcomer;
    const int16_t hit_points = Items[gone].hit_points;
    EvasiveGunmanControl(newcomer);
    ASSERT_NE(Items[gone].flags & kItemKilled, 0);
    EXPECT_EQ(Items[gone].hit_points, hit_points);
  }
}

// The camera looks for him 1024 above his feet: a ledge that hides his feet but not that
// point leaves him seen; one whose top lies on the line decides by a unit.
TEST(EvasiveGunmanSight, TheCameraLooksAtAPoint1024UpHim) {
  struct Case {
    const char* what;
    char ledge;          // the middle square's height, in 256s
    int32_t camera_y;
    bool seen;
  };
  const Case cases[] = {
      {"feet hidden, head seen", '2', -800, true},
      {"the line just over the ledge", '4', -1025, true},
      {"the line on the ledge", '4', -1024, true},
      {"the line just under the ledge", '4', -1023, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EvasiveGunmanItem = -1;
    const BoxPlan plan{{".", std::string(1, c.ledge), "."}};
    auto description = testsupport::PlannedLevel(plan, {});
    tools::AddCreatureFigure(description, EvasiveFigure());
    const int16_t n = testsupport::PlaceCreature(description, plan, kEvasive, 0, 2);
    testsupport::CreatureLevel level;
    ASSERT_TRUE(level.Load(description));
    ActivateItem(n);
    SetItemStatusField(Items[n], kItemActive);
    ASSERT_EQ(UnpauseBaddie(n, 1), 1);
    Item& him = Items[n];
    EvasiveGunmanControl(n);
    ASSERT_EQ(EvasiveGunmanItem, n);
    CreatureSlot& slot = *CreatureSlotOf(&him);
    slot.flags = 5;  // fleeing, unseen for a while
    Camera.pos = {him.pos.x, c.camera_y, PlanMiddle(0), 0};
    SeedControlRandom(3);
    EvasiveGunmanControl(n);
    ASSERT_EQ(him.pos.y, 0);
    EXPECT_EQ(slot.flags, c.seen ? 1 : 5);
  }
}

}  // namespace
