// The paired-body gunman: his switch on a table of views and draws, the volley from both guns
// (50 a hit halted, 40 gliding), his music once hurt, the fixed turn without a lean, his start
// and his death.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>

#include "platform/game_system.h"
#include "tests/world/creatures/kind_fixture.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/sound_effects.h"

namespace {

using testsupport::BoxPlan;
using testsupport::DrawsSince;
using testsupport::PlanMiddle;
using testsupport::SeedDraws;

constexpr int16_t kHalt = 0, kFireHalted = 1, kGlide = 2, kPush = 3, kFireGliding = 4, kDeath = 5;
constexpr int kPaired = 30;
constexpr int kDeathAnim = 13;
constexpr int kDrop = 87;

// Each volley ends in the halt or the glide it was fired from.
tools::CreatureFigure PairedFigure(int object = kPaired) {
  std::vector<tools::KindAnim> anims = {
      {kHalt}, {kFireHalted, 0, 4, 0}, {kGlide, 30}, {kPush, 20, 4}, {kFireGliding, 30, 4, 2}};
  while (anims.size() < kDeathAnim) anims.push_back({kHalt});
  anims.push_back({kDeath, 0, 8, -1, true});
  return tools::KindFigure(object, 10, anims);
}

using Range = testsupport::DrawRange;
constexpr Range kAny{};

// The gunman at the far end of a corridor with a wall square across it: out of sight unless
// the player steps past the wall.
class PairedBodyGunman : public testsupport::CreatureKindTest {
 protected:
  void SetUp() override {
    Load(BoxPlan{{".", "#", ".", "."}}, PairedFigure(), 0, 3, -32768);
    Wake();
  }
  void InSight(bool sight) { PlayerItem->pos.z = sight ? PlanMiddle(2) : PlanMiddle(0); }
};

struct SwitchCase {
  const char* what;
  int16_t state;
  uint8_t mood;
  bool sight;
  int32_t distance;
  int16_t required;
  uint16_t flags;
  std::initializer_list<Range> draws;
  int draws_taken;
  int16_t goal;  // expected; the goal starts as 99
  int16_t required_after;
  uint16_t flags_after;
  int32_t damage;
  int flashes;
};

TEST_F(PairedBodyGunman, StateSwitch) {
  constexpr int32_t kNear = 800 * 800, kMiddle = 1500 * 1500, kBand = 3000 * 3000;
  constexpr int32_t kFar = 5000 * 5000;
  // Hit and miss at kMiddle: a hit below (51380224 - d) / 1568 - 8192.
  constexpr Range kHit{0, 23000}, kMiss{24000, 32768};
  const SwitchCase cases[] = {
      {"halt: a required state leads", kHalt, kMoodAttack, true, kNear, kPush, 3, {}, 0, kPush, kPush, 0, 0, 0},
      {"halt: in sight fires", kHalt, kMoodAttack, true, kNear, 0, 3, {}, 0, kFireHalted, 0, 0, 0, 0},
      {"halt: unseen glides", kHalt, kMoodAttack, false, kNear, 0, 3, {}, 0, kGlide, 0, 0, 0, 0},
      {"glide: now and then pushes", kGlide, kMoodAttack, true, kBand, 0, 3, {{0, 512}}, 1, kPush, 0, 0, 0, 0},
      {"glide: in the band halts", kGlide, kMoodAttack, true, kBand, 0, 3, {{512, 32768}}, 1, kHalt, 0, 0, 0, 0},
      {"glide: fleeing fires on", kGlide, kMoodEscape, true, kBand, 0, 3, {{512, 32768}}, 1, kFireGliding, 0, 0, 0, 0},
      {"glide: too close fires on", kGlide, kMoodAttack, true, kNear, 0, 3, {{512, 32768}}, 1, kFireGliding, 0, 0, 0, 0},
      {"glide: too far fires on", kGlide, kMoodAttack, true, kFar, 0, 3, {{512, 32768}}, 1, kFireGliding, 0, 0, 0, 0},
      {"glide: unseen glides on", kGlide, kMoodAttack, false, kBand, 0, 3, {{512, 32768}}, 1, 99, 0, 0, 0, 0},
      {"push: now and then glides", kPush, kMoodAttack, true, kNear, 0, 3, {{0, 1024}}, 1, kGlide, 0, 3, 0, 0},
      {"push: pushes on", kPush, kMoodAttack, true, kNear, 0, 3, {{1024, 32768}}, 1, 99, 0, 3, 0, 0},
      {"halted: both guns hit", kFireHalted, kMoodAttack, true, kMiddle, 0, 0, {kHit, kHit}, 2, 99, 0, 1, 100, 2},
      {"halted: one hit", kFireHalted, kMoodAttack, true, kMiddle, 0, 0, {kMiss, kHit}, 2, 99, 0, 1, 50, 2},
      {"gliding: both guns hit", kFireGliding, kMoodAttack, true, kMiddle, 0, 0, {kHit, kHit}, 2, 99, 0, 1, 80, 2},
      {"gliding: both miss", kFireGliding, kMoodAttack, true, kMiddle, 0, 0, {kMiss, kMiss}, 2, 99, 0, 1, 0, 2},
      {"gliding: fired already", kFireGliding, kMoodAttack, true, kMiddle, 0, 1, {}, 0, 99, 0, 1, 0, 0},
      {"gliding: unseen holds fire", kFireGliding, kMoodAttack, false, kMiddle, 0, 0, {}, 0, 99, 0, 0, 0, 0},
      {"halted: too close glides after", kFireHalted, kMoodAttack, true, kNear, 0, 1, {}, 0, 99, kGlide, 1, 0, 0},
      {"gliding: fleeing glides after", kFireGliding, kMoodEscape, true, kMiddle, 0, 1, {}, 0, 99, kGlide, 1, 0, 0},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.what);
    InSight(c.sight);
    Pose(c.state, c.required, 0, c.mood);
    slot().flags = c.flags;
    CreatureFrame frame = View(true, c.distance);
    frame.head = -700;
    const int32_t seed = SeedDraws(c.draws);
    Switch(kPairedBodyGunman, &frame);
    EXPECT_EQ(DrawsSince(seed), c.draws_taken);
    EXPECT_EQ(creature().goal_anim_state, c.goal);
    EXPECT_EQ(creature().required_anim_state, c.required_after);
    EXPECT_EQ(slot().flags, c.flags_after);
    EXPECT_EQ(1000 - PlayerItem->hit_points, c.damage);
    EXPECT_EQ(EffectCount(kGunFlashEffect), c.flashes);
    for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active) {
      if (Effects[fx].object_number != kGunFlashEffect) continue;
      // The flashes turn with the head.
      EXPECT_EQ(Effects[fx].pos.y_rot, static_cast<uint16_t>(creature().pos.y_rot - 700));
    }
  }
}

// His music starts once he is below 120 hit points, unless it is playing already.
TEST_F(PairedBodyGunman, MusicOnceHurt) {
  struct {
    int16_t hit_points;
    int16_t music_before, music_after;
  } const cases[] = {{125, 60, 60}, {120, 60, 60}, {119, 60, 56}, {1, -1, 56}, {0, 60, 56}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hit_points);
    SetUp();
    CurrentMusic = c.music_before;
    creature().hit_points = c.hit_points;
    PairedBodyGunmanControl(item_);
    EXPECT_EQ(CurrentMusic, c.music_after);
  }
  CurrentMusic = -1;
}

// Whole frames: he turns 728 a frame whatever the slot's turn says, never leans, rides at
// the player and fires.
TEST_F(PairedBodyGunman, TurnsFixedAndFires) {
  EXPECT_EQ(ObjectTypeTable[kPaired].initialise, InitPairedBodyGunman);
  EXPECT_EQ(ObjectTypeTable[kPaired].control, PairedBodyGunmanControl);
  EXPECT_EQ(creature().current_anim_state, kGlide) << "he starts gliding";
  InSight(true);
  creature().pos.y_rot = 0;  // facing away from the player
  slot().mood = kMoodAttack;
  SeedControlRandom(41);
  slot().maximum_turn = 100;
  // Once his path search has found the player behind him, he turns the full 728.
  int turned = 0;
  for (int frame = 0; frame < 30 && turned == 0; ++frame) {
    const uint16_t before = creature().pos.y_rot;
    PairedBodyGunmanControl(item_);
    turned = std::abs(static_cast<int16_t>(creature().pos.y_rot - before));
  }
  EXPECT_EQ(turned, 728);
  int shots = 0;
  for (int frame = 0; frame < 300 && shots < 3; ++frame) {
    const int flashes = EffectCount(kGunFlashEffect);
    const int16_t health = PlayerItem->hit_points;
    PairedBodyGunmanControl(item_);
    EXPECT_EQ(creature().pos.z_rot, 0) << "no lean";
    const int lost = health - PlayerItem->hit_points;
    EXPECT_TRUE(lost == 0 || lost == 40 || lost == 50 || lost == 80 || lost == 100) << lost;
    if (EffectCount(kGunFlashEffect) > flashes) {
      EXPECT_EQ(EffectCount(kGunFlashEffect) - flashes, 2) << "both guns at once";
      ++shots;
    }
    level_.ResetEffects();
  }
  EXPECT_EQ(shots, 3);
}

TEST_F(PairedBodyGunman, DiesIntoHisDeathAndLeavesHisItem) {
  struct {
    bool drop_loaded;
  } const cases[] = {{true}, {false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.drop_loaded);
    LoadWithDrops(plan_, PairedFigure(),
                  c.drop_loaded ? std::vector<int>{kDrop} : std::vector<int>{}, 0, 3);
    creature().hit_points = 0;
    const int16_t spare = NextSpareItem;
    PairedBodyGunmanControl(item_);
    EXPECT_EQ(creature().current_anim_state, kDeath);
    EXPECT_EQ(creature().anim_number, ObjectTypeTable[kPaired].anim_index + kDeathAnim);
    if (c.drop_loaded) {
      EXPECT_EQ(Items[spare].object_number, kDrop);
      EXPECT_EQ(NextSpareItem, spare + 1);
    } else {
      EXPECT_EQ(NextSpareItem, spare) << "nothing made from an empty row";
    }
    const int16_t after = NextSpareItem;
    PairedBodyGunmanControl(item_);
    EXPECT_EQ(NextSpareItem, after);
  }
  CurrentMusic = -1;
}

// Gliding in sight he halts only strictly inside the band 6553600 < d < 16777216, and pushes
// off on a number below 512; after firing he glides off strictly closer than 1048576.
TEST_F(PairedBodyGunman, BandBoundaries) {
  InSight(true);
  struct Case {
    int32_t distance;
    int32_t r;
    int16_t goal;
  };
  const Case glides[] = {
      {6553600, 1000, kFireGliding}, {6553601, 1000, kHalt},
      {16777215, 1000, kHalt},       {16777216, 1000, kFireGliding},
      {6553601, 511, kPush},         {6553601, 512, kHalt},
  };
  for (const Case& c : glides) {
    SCOPED_TRACE(testing::Message() << c.distance << ", r " << c.r);
    Pose(kGlide, 0, 0, kMoodAttack);
    CreatureFrame frame = View(true, c.distance);
    testsupport::SeedNextDraw(c.r, c.r + 1);
    Switch(kPairedBodyGunman, &frame);
    EXPECT_EQ(creature().goal_anim_state, c.goal);
  }
  for (const auto& [distance, glides_off] :
       {std::pair{1048575, true}, std::pair{1048576, false}}) {
    SCOPED_TRACE(distance);
    Pose(kFireHalted, 0, 0, kMoodAttack);
    slot().flags = 1;
    CreatureFrame frame = View(true, distance);
    Switch(kPairedBodyGunman, &frame);
    EXPECT_EQ(creature().required_anim_state, glides_off ? kGlide : 0);
  }
}

}  // namespace
