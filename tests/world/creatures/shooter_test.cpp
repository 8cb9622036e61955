// The winged shooter and its wingless kin: the state switch on a table of views of the
// player with the control numbers drawn, the blows that hurt once a playing, the two hands'
// shots, the head and neck, the burst when shot down, and whole frames in which the wingless
// brawler never shoots while its shooting kin does, and the winged one takes off to reach a
// player it cannot walk to and lands once it can.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/game_system.h"
#include "tests/world/creatures/creature_sounds.h"
#include "tests/world/creatures/kind_fixture.h"
#include "tools/shooter_figures.h"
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
using testsupport::SeedNextDraw;

constexpr int16_t kStand = tools::kShooterStand, kWalk = tools::kShooterWalk,
                  kRun = tools::kShooterRun, kSwipe = tools::kShooterSwipe,
                  kWait = tools::kShooterWait, kRunSwipe = tools::kShooterRunSwipe,
                  kMaul = tools::kShooterMaul, kAimRight = tools::kShooterAimRight,
                  kAimLeft = tools::kShooterAimLeft, kShoot = tools::kShooterShoot,
                  kRecover = tools::kShooterRecover, kFly = tools::kShooterFly;
constexpr uint16_t kBolt = 1, kFireball = 2, kWantsToFly = 4, kHeadAims = 8;
constexpr int kMeshes = tools::kShooterMeshes;
constexpr uint32_t kWings = 0x001f8000;  // meshes 15-20
constexpr uint32_t kAllMeshes = (1u << kMeshes) - 1;

// Active effects of every kind a shooter makes.
int ShotCount() {
  int count = 0;
  for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active) {
    const int16_t object = Effects[fx].object_number;
    if (object == kBoltEffect || object == kFireballEffect) ++count;
  }
  return count;
}

class Shooter : public testsupport::CreatureKindTest {
 protected:
  void SetUp() override {
    Load(BoxPlan{{".", ".", "."}}, tools::WingedShooterFigure(20), 0, 2, -32768);
    Wake();
  }
};

struct Range {
  int32_t low = 0, high = 32768;  // the first number drawn lies here
};

struct Sight {
  bool right = false, left = false, ahead = false, bite = false, zone = true;
  int32_t distance = 0;
};

struct SwitchCase {
  const char* what;
  int16_t state;
  uint8_t mood;
  uint16_t flags;
  Sight view;
  uint32_t touch = 0;
  int16_t required = 0;
  Range first{};
  int draws = 0;
  int16_t goal = 99;  // expected; the goal starts as 99
  int16_t required_after = 0;
  uint16_t flags_after = 0;
  int32_t damage = 0;
  int16_t bolts = 0, fireballs = 0;
};

TEST_F(Shooter, StateSwitch) {
  constexpr int32_t kNear = 250 * 250, kMid = 500 * 500, kClose = 2000 * 2000,
                    kStalkNear = 4000 * 4000, kFar = 5000 * 5000;
  constexpr uint32_t kTouch = 1u << 9;
  constexpr Range kWalkOn{0, 256}, kStay{256, 32768}, kRest{0, 80}, kGoOn{80, 32768};
  constexpr Sight kNone{};
  constexpr Sight kRight{.right = true}, kLeft{.left = true};
  const SwitchCase cases[] = {
      {"stand: wanting to fly takes off, shot bits cleared", kStand, kMoodAttack, 0xf, kNone,
       0, 0, {}, 0, kFly, 0, kWantsToFly},
      {"stand: a touch mauls", kStand, kMoodAttack, 0, kNone, kTouch, 0, {}, 0, kMaul},
      {"stand: very close mauls", kStand, kMoodAttack, 0, {.ahead = true, .bite = true,
       .distance = kNear}, 0, 0, {}, 0, kMaul},
      {"stand: close swipes", kStand, kMoodAttack, 0, {.ahead = true, .bite = true,
       .distance = kMid}, 0, 0, {}, 0, kSwipe},
      {"stand: the right hand aims", kStand, kMoodAttack, 0, kRight, 0, 0, {}, 0, kAimRight},
      {"stand: the left hand aims", kStand, kMoodAttack, 0, kLeft, 0, 0, {}, 0, kAimLeft},
      {"stand: bored waits", kStand, kMoodBored, 0, kNone, 0, 0, {}, 0, kWait},
      {"stand: stalking near waits", kStand, kMoodStalk, 0, {.distance = kStalkNear}, 0, 0, {},
       0, kWait},
      {"stand: stalking far runs", kStand, kMoodStalk, 0, {.distance = kFar}, 0, 0, {}, 0, kRun},
      {"stand: attacking runs", kStand, kMoodAttack, 0, kNone, 0, 0, {}, 0, kRun},
      {"wait: a hand that can shoot stands", kWait, kMoodBored, 0, kRight, 0, 0, {}, 0, kStand},
      {"wait: wanting to fly stands", kWait, kMoodBored, kWantsToFly, kNone, 0, 0, {}, 0, kStand,
       0, kWantsToFly},
      {"wait: stalking near in zone walks", kWait, kMoodStalk, 0, {.distance = kStalkNear}, 0, 0,
       {}, 0, kWalk},
      {"wait: stalking out of zone walks now and then", kWait, kMoodStalk, 0,
       {.zone = false, .distance = kStalkNear}, 0, 0, kWalkOn, 1, kWalk},
      {"wait: stalking out of zone waits on", kWait, kMoodStalk, 0,
       {.zone = false, .distance = kStalkNear}, 0, 0, kStay, 1},
      {"wait: stalking far stands", kWait, kMoodStalk, 0, {.distance = kFar}, 0, 0, {}, 0, kStand},
      {"wait: bored walks now and then", kWait, kMoodBored, 0, kNone, 0, 0, kWalkOn, 1, kWalk},
      {"wait: bored waits on", kWait, kMoodBored, 0, kNone, 0, 0, kStay, 1},
      {"wait: attacking stands", kWait, kMoodAttack, 0, kNone, 0, 0, {}, 0, kStand},
      {"walk: wanting to fly stands", kWalk, kMoodBored, kWantsToFly, kNone, 0, 0, {}, 0, kStand,
       0, kWantsToFly},
      {"walk: fleeing stands", kWalk, kMoodEscape, 0, kNone, 0, 0, {}, 0, kStand},
      {"walk: bored rests now and then", kWalk, kMoodBored, 0, kNone, 0, 0, kRest, 1, kWait},
      {"walk: bored walks on", kWalk, kMoodBored, 0, kNone, 0, 0, kGoOn, 1},
      {"walk: stalking out of zone rests now and then", kWalk, kMoodStalk, 0,
       {.zone = false, .distance = kFar}, 0, 0, kRest, 1, kWait},
      {"walk: stalking in zone far stands", kWalk, kMoodStalk, 0, {.distance = kFar}, 0, 0, {}, 0,
       kStand},
      {"walk: stalking in zone near walks on", kWalk, kMoodStalk, 0, {.distance = kStalkNear}, 0,
       0, {}, 0},
      {"run: a touch stands", kRun, kMoodAttack, 0, kNone, kTouch, 0, {}, 0, kStand},
      {"run: close stands", kRun, kMoodAttack, 0, {.ahead = true, .bite = true,
       .distance = kMid}, 0, 0, {}, 0, kStand},
      {"run: ahead within reach swipes on the run", kRun, kMoodAttack, 0,
       {.ahead = true, .distance = kClose}, 0, 0, {}, 0, kRunSwipe},
      {"run: a hand that can shoot stands", kRun, kMoodAttack, 0, kLeft, 0, 0, {}, 0, kStand},
      {"run: bored stands", kRun, kMoodBored, 0, kNone, 0, 0, {}, 0, kStand},
      {"run: stalking near stands", kRun, kMoodStalk, 0, {.distance = kStalkNear}, 0, 0, {}, 0,
       kStand},
      {"run: attacking far runs on", kRun, kMoodAttack, 0, {.ahead = true, .distance = kFar}, 0,
       0, {}, 0},
      {"swipe: a touch hurts 150", kSwipe, kMoodAttack, 0, kNone, kTouch, 0, {}, 0, 99, kStand,
       0, 150},
      {"swipe: once a playing", kSwipe, kMoodAttack, 0, kNone, kTouch, kStand, {}, 0, 99, kStand},
      {"swipe: no touch, no harm", kSwipe, kMoodAttack, 0, kNone, 1u << 11, 0, {}, 0},
      {"run swipe: a touch hurts 100", kRunSwipe, kMoodAttack, 0, kNone, kTouch, 0, {}, 0, 99,
       kRun, 0, 100},
      {"maul: a touch hurts 200", kMaul, kMoodAttack, 0, kNone, 1u << 3, 0, {}, 0, 99, kStand, 0,
       200},
      {"aim right: shoots, aiming with the head", kAimRight, kMoodAttack, 0, kRight, 0, 0, {}, 0,
       kShoot, 0, kBolt | kHeadAims},
      {"aim right: lost its aim stands", kAimRight, kMoodAttack, 0, kLeft, 0, 0, {}, 0, kStand, 0,
       kBolt | kHeadAims},
      {"aim left: shoots", kAimLeft, kMoodAttack, 0, kLeft, 0, 0, {}, 0, kShoot, 0, kFireball},
      {"aim left: lost its aim stands", kAimLeft, kMoodAttack, 0, kNone, 0, 0, {}, 0, kStand, 0,
       kFireball},
      // Each shot draws its scatter.
      {"shoot: a bolt from the right", kShoot, kMoodAttack, kBolt | kHeadAims, kNone, 0, 0, {}, 2,
       99, 0, kHeadAims, 0, 1, 0},
      {"shoot: a fireball from the left", kShoot, kMoodAttack, kFireball, kNone, 0, 0, {}, 2, 99,
       0, 0, 0, 0, 1},
      {"shoot: the bolt first", kShoot, kMoodAttack, kBolt | kFireball, kNone, 0, 0, {}, 2, 99, 0,
       kFireball, 0, 1, 0},
      {"shoot: nothing left to fire", kShoot, kMoodAttack, 0, kNone, 0, 0, {}, 0},
      {"recover: stands", kRecover, kMoodAttack, 0, kNone, 0, 0, {}, 0, kStand},
      {"fly: wanting to fly flies on", kFly, kMoodAttack, kWantsToFly, kNone, 0, 0, {}, 0, 99, 0,
       kWantsToFly},
      {"fly: on its floor lands", kFly, kMoodAttack, 0, kNone, 0, 0, {}, 0, kStand},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    Pose(c.state, c.required, c.touch, c.mood);
    slot().flags = c.flags;
    CreatureAiInfo info;
    info.zone = 3;
    info.player_zone = c.view.zone ? 3 : 4;
    info.ahead = c.view.ahead;
    info.bite = c.view.bite;
    info.distance = c.view.distance;
    int16_t head = 1000;
    const int32_t seed = SeedNextDraw(c.first.low, c.first.high);
    WingedShooterStates(&creature(), &slot(), info, c.view.right, c.view.left, &head);
    EXPECT_EQ(DrawsSince(seed), c.draws);
    EXPECT_EQ(creature().goal_anim_state, c.goal);
    EXPECT_EQ(creature().required_anim_state, c.required_after);
    EXPECT_EQ(slot().flags, c.flags_after);
    EXPECT_EQ(1000 - PlayerItem->hit_points, c.damage);
    EXPECT_EQ(EffectCount(kBloodObject), c.damage != 0 ? 1 : 0);
    EXPECT_EQ(EffectCount(kBoltEffect), c.bolts);
    EXPECT_EQ(EffectCount(kFireballEffect), c.fireballs);
    // Waiting, it looks ahead.
    EXPECT_EQ(head, c.state == kWait ? 0 : 1000);
  }
}

TEST_F(Shooter, TurnsByState) {
  struct {
    int16_t state, turn;
  } const cases[] = {{kWalk, 364}, {kRun, 1092}};
  for (const auto& c : cases) {
    Pose(c.state, 0, 0, kMoodAttack);
    slot().maximum_turn = 7;
    CreatureAiInfo info;
    int16_t head = 0;
    WingedShooterStates(&creature(), &slot(), info, false, false, &head);
    EXPECT_EQ(slot().maximum_turn, c.turn) << c.state;
  }
}

// The turn toward the player goes to the neck, unless the right hand aims: then to the head.
TEST_F(Shooter, AimingTurnsTheHeadElseTheNeck) {
  struct {
    const char* what;
    uint16_t flags;
    int16_t head, neck;
  } const cases[] = {
      {"looking: the neck turns", 0, 0, 910},
      {"aiming: the head turns", kHeadAims, 910, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The player stands off to its right, ahead.
    creature().pos.y_rot = 0;
    creature().current_anim_state = kAimLeft;
    creature().goal_anim_state = kAimLeft;
    PlayerItem->pos.x = creature().pos.x + 1500;
    PlayerItem->pos.z = creature().pos.z + 3000;
    slot().head_rotation = 0;
    slot().neck_rotation = 0;
    slot().flags = c.flags;
    WingedShooterControl(item_);
    EXPECT_EQ(slot().head_rotation, c.head);
    EXPECT_EQ(slot().neck_rotation, c.neck);
  }
}

// Looking, the neck goes on from where it was: the turn of a frame adds to it.
TEST_F(Shooter, TheNeckTurnsOnFromWhereItWas) {
  creature().pos.y_rot = 0;
  creature().current_anim_state = kAimLeft;
  creature().goal_anim_state = kAimLeft;
  PlayerItem->pos.x = creature().pos.x + 1500;
  PlayerItem->pos.z = creature().pos.z + 3000;
  slot().head_rotation = 0;
  slot().neck_rotation = 500;
  slot().flags = 0;
  WingedShooterControl(item_);
  EXPECT_EQ(slot().neck_rotation, 500 + 910);
  EXPECT_EQ(slot().head_rotation, 0);
}

// Shot down, it bursts into parts that hurt, plays its sound and is gone with its slot.
TEST_F(Shooter, ShotDownItBursts) {
  EXPECT_EQ(ObjectTypeTable[20].control, WingedShooterControl);
  EXPECT_EQ(creature().mesh_bits, 0xffffffffu) << "the winged one shows its wings";
  const int slots = CreatureSlotsInUse;
  creature().hit_points = 0;
  WingedShooterControl(item_);
  EXPECT_EQ(creature().mesh_bits & kAllMeshes, 0u);
  int parts = 0;
  for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active) {
    if (Effects[fx].object_number != kBodyPartEffect) continue;
    ++parts;
    EXPECT_EQ(Effects[fx].counter, 100);
  }
  EXPECT_EQ(parts, kMeshes);
  EXPECT_EQ(ItemStatusField(creature()), kItemDeactivated);
  EXPECT_NE(creature().flags & kItemKilled, 0);
  EXPECT_EQ(creature().data, nullptr);
  EXPECT_EQ(CreatureSlotsInUse, slots - 1);
}

// With no effect to spare no part flies: it stays, and bursts once parts can be had.
TEST_F(Shooter, BurstsOnlyOnceEveryPartHasFlown) {
  creature().hit_points = 0;
  while (AllocEffect(0) != -1) {
  }
  WingedShooterControl(item_);
  EXPECT_EQ(ItemStatusField(creature()), kItemActive);
  EXPECT_EQ(creature().mesh_bits, 0xffffffffu);
  level_.ResetEffects();
  WingedShooterControl(item_);
  EXPECT_EQ(ItemStatusField(creature()), kItemDeactivated);
}

// Whole frames down a long corridor, the player far off and a little to the creature's
// right: the wingless shooter fires bolts, the wingless brawler (no wings drawn either)
// never fires anything.
TEST(WinglessShooters, OnlyTheShooterShoots) {
  struct {
    int object;
    bool shoots;
  } const cases[] = {{21, true}, {22, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    testsupport::CreatureLevel level;
    const BoxPlan plan{{"..", "..", "..", "..", "..", "..", ".."}};
    auto description = testsupport::PlannedLevel(plan, {});
    tools::AddCreatureFigure(description, tools::WingedShooterFigure(20));
    tools::AddCreatureFigure(description, tools::KindFigure(c.object, 2, {{kStand}}));
    const int16_t n = testsupport::PlaceCreature(description, plan, c.object, 0, 6, -32768);
    ASSERT_TRUE(level.Load(description));
    EXPECT_EQ(ObjectTypeTable[c.object].control, WingedShooterControl);
    EXPECT_EQ(Items[n].mesh_bits, ~kWings);
    ActivateItem(n);
    SetItemStatusField(Items[n], kItemActive);
    ASSERT_EQ(UnpauseBaddie(n, 1), 1);
    PlayerItem->hit_points = 10000;
    PlayerItem->pos.x += 300;
    SeedControlRandom(5);
    int shots = 0;
    for (int frame = 0; frame < 300; ++frame) {
      const int before = ShotCount();
      WingedShooterControl(n);
      shots += ShotCount() > before ? 1 : 0;
      level.ResetEffects();
      const int16_t state = Items[n].current_anim_state;
      if (!c.shoots) {
        EXPECT_TRUE(state != kAimRight && state != kAimLeft && state != kShoot) << state;
      }
      EXPECT_NE(Items[n].current_anim_state, kFly) << "only the winged one flies";
    }
    EXPECT_EQ(shots > 0, c.shoots);
  }
}

// A player on a ledge behind it, which it cannot climb to: the winged shooter takes off,
// flies up, and once the player comes down into its zone, lands again and walks.
TEST(WingedShooterFlight, TakesOffAndLands) {
  testsupport::CreatureLevel level;
  // The player's square (the first) lies 1024 above the rest.
  const BoxPlan plan{{"4", ".", ".", "."}};
  auto description = testsupport::PlannedLevel(plan, {});
  tools::AddCreatureFigure(description, tools::WingedShooterFigure(20));
  const int16_t n = testsupport::PlaceCreature(description, plan, 20, 0, 3, 0);
  ASSERT_TRUE(level.Load(description));
  ActivateItem(n);
  SetItemStatusField(Items[n], kItemActive);
  ASSERT_EQ(UnpauseBaddie(n, 1), 1);
  PlayerItem->hit_points = 10000;
  Item& shooter = Items[n];
  const CreatureSlot& slot = *CreatureSlotOf(&shooter);
  SeedControlRandom(9);
  int frame = 0;
  for (; frame < 200 && shooter.current_anim_state != kFly; ++frame) WingedShooterControl(n);
  ASSERT_EQ(shooter.current_anim_state, kFly);
  EXPECT_NE(slot.flags & kWantsToFly, 0);
  int32_t highest = shooter.pos.y;
  for (int k = 0; k < 60; ++k) {
    WingedShooterControl(n);
    level.ResetEffects();
    highest = std::min(highest, shooter.pos.y);
    EXPECT_EQ(shooter.current_anim_state, kFly);
    EXPECT_EQ(slot.path.fly, 32);
    EXPECT_EQ(slot.path.step, 30720);
  }
  EXPECT_LT(highest, -256) << "it rose toward the ledge";
  // The player steps down beside it, into its own zone.
  PlayerItem->pos.z = testsupport::PlanMiddle(2);
  PlayerItem->pos.y = 0;
  PlayerItem->floor = 0;
  for (frame = 0; frame < 200 && shooter.current_anim_state == kFly; ++frame) {
    WingedShooterControl(n);
    level.ResetEffects();
  }
  EXPECT_EQ(shooter.current_anim_state, kStand);
  EXPECT_EQ(slot.flags & kWantsToFly, 0);
  EXPECT_EQ(shooter.pos.y, shooter.floor);
  EXPECT_EQ(shooter.pos.y, 0);
  WingedShooterControl(n);
  EXPECT_EQ(slot.path.fly, 0) << "on foot again";
}

// Whole frames of the winged shooter standing at the end of a long corridor, facing the
// player down it, in the player's zone.
class ShooterAim : public testsupport::CreatureKindTest {
 protected:
  void SetUp() override {
    Load(BoxPlan{{".", ".", ".", ".", ".", ".", "."}}, tools::WingedShooterFigure(20), 0, 6,
         -32768);
    Wake();
    // Bearings measured from its middle, so that a player placed straight down the corridor
    // lies at the angle its heading makes.
    kept_pivot_ = ObjectTypeTable[20].pivot_length;
    ObjectTypeTable[20].pivot_length = 0;
  }
  void TearDown() override { ObjectTypeTable[20].pivot_length = kept_pivot_; }
  int16_t kept_pivot_ = 0;
  // One frame standing, the player `dz` in front of it and at `angle` off its heading; the
  // goal it picks.
  int16_t Stand(int32_t dz, int16_t angle, uint8_t mood = kMoodAttack, int32_t dx = 0) {
    Pose(kStand, 0, 0, mood);
    slot().flags = 0;
    PlayerItem->pos.x = creature().pos.x - dx;
    PlayerItem->pos.z = creature().pos.z - dz;
    creature().pos.y_rot = static_cast<uint16_t>(0x8000 - angle);
    SeedControlRandom(77);
    WingedShooterControl(item_);
    return creature().goal_anim_state;
  }
};

// The right hand aims at a player 1..8191 to its right, the left hand -8191..-1; straight
// ahead or 45 degrees off, neither.
TEST_F(ShooterAim, EachHandCoversItsArc) {
  struct Case {
    int16_t angle;
    int16_t goal;  // 0: neither hand
  };
  const Case cases[] = {{1, kAimRight},     {8191, kAimRight}, {8192, 0}, {0, 0},
                        {-1, kAimLeft},     {-8191, kAimLeft}, {-8192, 0}};
  for (const Case& c : cases) {
    const int16_t goal = Stand(6144, c.angle);
    if (c.goal != 0) {
      EXPECT_EQ(goal, c.goal) << c.angle;
    } else {
      EXPECT_NE(goal, kAimRight) << c.angle;
      EXPECT_NE(goal, kAimLeft) << c.angle;
    }
  }
}

// In the player's zone it shoots only from beyond 3840: a squared distance above 14745600.
TEST_F(ShooterAim, InZoneItShootsOnlyFromAfar) {
  EXPECT_NE(Stand(3840, 100), kAimRight);
  EXPECT_EQ(Stand(3840, 100, kMoodAttack, 1), kAimRight) << "14745601";
  EXPECT_EQ(Stand(3841, 100), kAimRight);
  EXPECT_NE(Stand(3840, -100), kAimLeft);
  EXPECT_EQ(Stand(3841, -100), kAimLeft);
}

// Flying, its mood is updated as a violent creature's: fleeing in the player's zone it turns
// to attack at once (a calm creature would only now and then).
TEST_F(ShooterAim, FlyingItIsViolent) {
  for (const uint16_t flags : {uint16_t{0}, kWantsToFly}) {
    SCOPED_TRACE(flags);
    Pose(kFly, 0, 0, kMoodEscape);
    slot().flags = flags;
    testsupport::SeedNextDraw(20000, 32768);
    WingedShooterControl(item_);
    EXPECT_EQ(slot().mood, kMoodAttack);
  }
  // On foot it stays calm: still fleeing.
  Pose(kStand, 0, 0, kMoodEscape);
  slot().flags = 0;
  testsupport::SeedNextDraw(20000, 32768);
  WingedShooterControl(item_);
  EXPECT_EQ(slot().mood, kMoodEscape);
}

// It takes to the air when it cannot reach the player's zone, has no hand to shoot with, and
// the player is not ahead or it is bored; or whenever it flees.
TEST(WingedShooterFlight, TakeOffCondition) {
  testsupport::CreatureLevel level;
  // The player's square (the first) lies 1024 above the rest.
  const BoxPlan plan{{"4", ".", ".", "."}};
  auto description = testsupport::PlannedLevel(plan, {});
  tools::AddCreatureFigure(description, tools::WingedShooterFigure(20));
  const int16_t n = testsupport::PlaceCreature(description, plan, 20, 0, 3, 0);
  ASSERT_TRUE(level.Load(description));
  ActivateItem(n);
  SetItemStatusField(Items[n], kItemActive);
  ASSERT_EQ(UnpauseBaddie(n, 1), 1);
  Item& shooter = Items[n];
  CreatureSlot& slot = *CreatureSlotOf(&shooter);
  struct Case {
    const char* what;
    uint16_t heading;
    uint8_t mood;
    bool flies;
  };
  const Case cases[] = {
      {"ahead, attacking: waits", 0x8000, kMoodAttack, false},
      {"ahead, stalking: waits", 0x8000, kMoodStalk, false},
      {"behind, attacking: flies", 0, kMoodAttack, true},
      {"ahead, bored: flies", 0x8000, kMoodBored, true},
      {"a hand can shoot: waits", 0x8000 - 200, kMoodBored, false},
      {"ahead, fleeing: flies", 0x8000, kMoodEscape, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shooter.current_anim_state = kStand;
    shooter.goal_anim_state = kStand;
    shooter.pos.y_rot = c.heading;
    PlayerItem->hit_points = 1000;
    slot.mood = c.mood;
    slot.flags = 0;
    SeedControlRandom(31);
    WingedShooterControl(n);
    EXPECT_EQ((slot.flags & kWantsToFly) != 0, c.flies);
  }
}

// Shot down, the last parts flying off, it sounds 171 where it stood.
TEST(WingedShooterSounds, TheBurstSounds171) {
  testsupport::CreatureSounds sounds;
  testsupport::CreatureLevel level;
  const BoxPlan plan{{".", ".", "."}};
  auto description = testsupport::PlannedLevel(plan, {});
  tools::AddCreatureFigure(description, tools::WingedShooterFigure(20));
  const int16_t n = testsupport::PlaceCreature(description, plan, 20, 0, 2);
  testsupport::CreatureSounds::AddTo(description);
  ASSERT_TRUE(level.Load(description));
  ActivateItem(n);
  SetItemStatusField(Items[n], kItemActive);
  ASSERT_EQ(UnpauseBaddie(n, 1), 1);
  Items[n].hit_points = 0;
  testsupport::CreatureSounds::Clear();
  WingedShooterControl(n);
  ASSERT_NE(Items[n].flags & kItemKilled, 0);
  EXPECT_EQ(testsupport::CreatureSounds::At(Items[n].pos), std::vector<int>{171});
}

}  // namespace
