// The alternating gunman (31) and the heavy gunman (32): their shared switch on a table of
// views of the player, each one's firing, and what each leaves when it dies.
#include <gtest/gtest.h>

#include "platform/game_system.h"
#include "tests/world/creatures/kind_fixture.h"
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
using testsupport::SeedNextDraw;

constexpr int16_t kStand = 1, kWalk = 2, kRun = 3, kAim = 4, kDeath = 5, kFire = 6;

// Deaths at +7 (the alternating gunman's) and +14 (the heavy one's).
tools::CreatureFigure PairFigure(int object) {
  std::vector<tools::KindAnim> anims = {{kStand}, {kWalk, 15}, {kRun, 40}, {kAim},
                                        {kFire, 0, 8, 3}};
  while (anims.size() < 15) anims.push_back({kStand});
  anims[7] = anims[14] = {kDeath, 0, 8, -1, true};
  return tools::KindFigure(object, 10, anims);
}

// The gunman two squares from the player with a wall square between them: out of sight
// unless the player steps up to it.
class PairGunman : public testsupport::CreatureKindTest {
 protected:
  void LoadKind(int object) {
    Load(BoxPlan{{".", "#", "."}}, PairFigure(object), 0, 2, -32768);
    Wake();
  }
  void InSight(bool sight) {
    PlayerItem->pos.z = sight ? PlanMiddle(2) - 400 : PlanMiddle(0);
  }
};

struct SwitchCase {
  const char* what;
  int object;
  int16_t state;
  uint8_t mood;
  bool ahead;
  bool sight;
  int32_t distance;
  int16_t required;
  int16_t goal;  // expected; the goal starts as 99
  int16_t required_after;
};

TEST_F(PairGunman, SharedSwitch) {
  // Between the two walking ranges, 3072 and 4096 squared.
  constexpr int32_t kMiddle = 3500 * 3500, kNear = 1000 * 1000;
  constexpr int32_t kOutOfRange = 7500 * 7500;
  const SwitchCase cases[] = {
      {"stand: a required state leads", 31, kStand, kMoodAttack, true, true, kNear, kWalk, kWalk, kWalk},
      {"stand: in sight aims", 32, kStand, kMoodBored, true, true, kNear, 0, kAim, 0},
      {"stand: bored walks", 31, kStand, kMoodBored, false, true, kNear, 0, kWalk, 0},
      {"stand: awake runs", 32, kStand, kMoodAttack, true, false, kNear, 0, kRun, 0},
      {"walk: fleeing runs", 31, kWalk, kMoodEscape, true, true, kNear, 0, kStand, kRun},
      {"walk: not ahead runs", 32, kWalk, kMoodAttack, false, true, kNear, 0, kStand, kRun},
      {"walk: in sight aims", 31, kWalk, kMoodAttack, true, true, kNear, 0, kStand, kAim},
      {"walk: out of range runs", 32, kWalk, kMoodAttack, true, true, kOutOfRange, 0, kStand, kRun},
      {"walk: unseen past 3072 runs", 31, kWalk, kMoodAttack, true, false, kMiddle, 0, kStand, kRun},
      {"walk: heavy walks on to 4096", 32, kWalk, kMoodAttack, true, false, kMiddle, 0, 99, 0},
      {"run: fleeing, player behind", 31, kRun, kMoodEscape, false, true, kNear, 0, 99, 0},
      {"run: fleeing, in sight aims", 31, kRun, kMoodEscape, true, true, kNear, 0, kStand, kAim},
      {"run: unseen, close walks", 31, kRun, kMoodAttack, true, false, kNear, 0, kStand, kWalk},
      {"run: alternating runs on past 3072", 31, kRun, kMoodAttack, true, false, kMiddle, 0, 99, 0},
      {"run: heavy walks within 4096", 32, kRun, kMoodAttack, true, false, kMiddle, 0, kStand, kWalk},
      {"aim: a required state stands", 31, kAim, kMoodAttack, true, true, kNear, kRun, kStand, kRun},
      {"aim: in sight fires", 32, kAim, kMoodAttack, true, true, kNear, 0, kFire, 0},
      {"aim: unseen stands", 31, kAim, kMoodAttack, true, false, kNear, 0, kStand, 0},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    LoadKind(c.object);
    InSight(c.sight);
    Pose(c.state, c.required, 0, c.mood);
    const Item& gunman = creature();
    slot().flags = 5;
    CreatureFrame frame = View(c.ahead, c.distance);
    const int32_t seed = SeedNextDraw(0, 32768);
    Switch(c.object == 31 ? kAlternatingGunman : kHeavyGunman, &frame);
    EXPECT_EQ(DrawsSince(seed), 0);
    EXPECT_EQ(gunman.goal_anim_state, c.goal);
    EXPECT_EQ(gunman.required_anim_state, c.required_after);
    if (c.state == kAim) {
      EXPECT_EQ(slot().flags, 0) << "aiming resets the firing count";
    }
    if (c.state == kWalk) {
      EXPECT_EQ(slot().maximum_turn, 546);
    }
    if (c.state == kRun) {
      EXPECT_EQ(slot().maximum_turn, 1092);
      EXPECT_EQ(frame.tilt, 150);
    }
  }
}

struct FireCase {
  const char* what;
  int object;
  uint16_t flags;
  bool sight;
  uint8_t mood;
  int32_t distance;
  int32_t low, high;  // the first number drawn lies here
  int draws;
  int32_t damage;
  int flashes;
  uint16_t flags_after;
  int16_t required_after;
};

// The alternating gunman fires its first gun on the first frame of the firing state and its
// second on the seventh, flashing there even out of sight; the heavy one fires once, at half
// the distance, for 150.
TEST_F(PairGunman, Firing) {
  constexpr int32_t kBeyondRange = 60000000;  // too far for a shot unless halved
  // A hit draws only its chance: the bleeding joint comes from the drawing generator.
  const FireCase cases[] = {
      {"first gun hits", 31, 0, true, kMoodAttack, 0, 0, 24576, 1, 70, 1, 1, 0},
      {"first gun misses", 31, 0, true, kMoodAttack, 0, 24576, 32768, 1, 0, 1, 1, 0},
      {"between the guns", 31, 3, true, kMoodAttack, 0, 0, 32768, 0, 0, 0, 4, 0},
      {"second gun hits", 31, 6, true, kMoodAttack, 0, 0, 24576, 1, 70, 1, 7, 0},
      {"second gun flashes unseen", 31, 6, false, kMoodAttack, 0, 0, 32768, 0, 0, 1, 7, 0},
      {"fleeing, runs after", 31, 2, true, kMoodEscape, 0, 0, 32768, 0, 0, 0, 3, kRun},
      // Out of range no number is drawn for the shot.
      {"alternating never hits that far", 31, 0, true, kMoodAttack, kBeyondRange, 0, 100, 0, 0, 1, 1, 0},
      {"heavy hits at half the distance", 32, 0, true, kMoodAttack, kBeyondRange, 0, 5443, 1, 150, 1, 1, 0},
      {"heavy misses", 32, 0, true, kMoodAttack, kBeyondRange, 5443, 32768, 1, 0, 1, 1, 0},
      {"heavy fires once", 32, 1, true, kMoodAttack, 0, 0, 32768, 0, 0, 0, 1, 0},
      {"heavy flees after", 32, 1, true, kMoodEscape, 0, 0, 32768, 0, 0, 0, 1, kRun},
  };
  for (const FireCase& c : cases) {
    SCOPED_TRACE(c.what);
    LoadKind(c.object);
    InSight(c.sight);
    Pose(kFire, 0, 0, c.mood, kFire);
    const Item& gunman = creature();
    slot().flags = c.flags;
    CreatureFrame frame = View(true, c.distance);
    frame.head = 1000;
    const int32_t seed = SeedNextDraw(c.low, c.high);
    Switch(c.object == 31 ? kAlternatingGunman : kHeavyGunman, &frame);
    EXPECT_EQ(DrawsSince(seed), c.draws);
    EXPECT_EQ(1000 - PlayerItem->hit_points, c.damage);
    EXPECT_EQ(EffectCount(kGunFlashEffect), c.flashes);
    EXPECT_EQ(slot().flags, c.flags_after);
    EXPECT_EQ(gunman.required_anim_state, c.required_after);
    for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active) {
      if (Effects[fx].object_number != kGunFlashEffect) continue;
      // The flash turns with the head.
      EXPECT_EQ(Effects[fx].pos.y_rot, static_cast<uint16_t>(gunman.pos.y_rot + 1000));
    }
  }
}

// Each dies into its own death and leaves its item, when the level has that kind.
TEST_F(PairGunman, DeathsAndDrops) {
  struct {
    int object;
    int offset;
    int drop;
    bool drop_loaded;
  } const cases[] = {{31, 7, 86, true}, {32, 14, 85, true}, {31, 7, 86, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.object);
    plan_ = BoxPlan{{".", "#", "."}};
    // As between levels: the last level's kinds are gone.
    for (ObjectType& row : ObjectTypeTable) row.flags &= static_cast<uint16_t>(~kObjectLoaded);
    auto description = testsupport::PlannedLevel(plan_, {});
    tools::AddCreatureFigure(description, PairFigure(c.object));
    if (c.drop_loaded) {
      tools::AddCreatureFigure(description, tools::KindFigure(c.drop, 1, {{0}}));
    }
    item_ = testsupport::PlaceCreature(description, plan_, c.object, 0, 2);
    ASSERT_TRUE(level_.Load(description));
    Wake();
    const int16_t spare = NextSpareItem;
    creature().hit_points = 0;
    ObjectTypeTable[c.object].control(item_);
    EXPECT_EQ(creature().current_anim_state, kDeath);
    EXPECT_EQ(creature().anim_number, ObjectTypeTable[c.object].anim_index + c.offset);
    if (c.drop_loaded) {
      ASSERT_NE(NextSpareItem, spare);
      EXPECT_EQ(Items[spare].object_number, c.drop);
      EXPECT_EQ(Items[spare].pos.x, creature().pos.x);
      EXPECT_EQ(Items[spare].pos.z, creature().pos.z);
    } else {
      EXPECT_EQ(NextSpareItem, spare) << "nothing made from an empty row";
    }
    // Dying again later leaves nothing more.
    const int16_t after = NextSpareItem;
    ObjectTypeTable[c.object].control(item_);
    EXPECT_EQ(NextSpareItem, after);
  }
}

TEST_F(PairGunman, TheHeavyGunmanStartsRunning) {
  LoadKind(32);
  EXPECT_EQ(ObjectTypeTable[32].initialise, InitHeavyGunman);
  EXPECT_EQ(ObjectTypeTable[32].control, HeavyGunmanControl);
  EXPECT_EQ(ObjectTypeTable[31].control, nullptr) << "not in this level";
  EXPECT_EQ(creature().current_anim_state, kRun);
}

}  // namespace
