// The common creature frame, run by a test kind of beast: the random numbers a frame draws
// and their order, the attack latch, the dead branch to the end, and the paused creature's
// retries.
#include "world/creatures/creature_frame.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/game_system.h"
#include "tests/world/creatures/creature_levels.h"
#include "tools/creature_figure.h"
#include "world/camera.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_slots.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/spheres.h"

namespace {

using testsupport::BoxPlan;
using testsupport::CreatureLevel;
using testsupport::DrawsSince;
using testsupport::PlanMiddle;

constexpr int kBeast = 19;
constexpr int32_t kBiteDamage = 10;
constexpr int32_t kBiteRange = 1024 * 1024;
const JointOffset kBite{0, 0, 200, 1};

// Stands, walks toward the player in any mood but bored, and bites it when close ahead;
// the bite hurts once a playing, on a touch.
void TestBeastStates(Item* item, CreatureSlot* creature, CreatureFrame* frame) {
  const bool close = frame->info.bite && frame->info.distance < kBiteRange;
  switch (item->current_anim_state) {
    case tools::kBeastStand:
      creature->maximum_turn = 0;
      if (close) {
        item->goal_anim_state = tools::kBeastBite;
      } else if (creature->mood != kMoodBored) {
        item->goal_anim_state = tools::kBeastWalk;
      }
      break;
    case tools::kBeastWalk:
      creature->maximum_turn = 728;
      frame->tilt = frame->angle;
      if (close) item->goal_anim_state = tools::kBeastStand;
      break;
    case tools::kBeastBite:
      if (item->touch_bits && TakeAttackLatch(item, tools::kBeastStand)) {
        BitePlayer(item, &kBite, kBiteDamage);
      }
      break;
    default:
      break;
  }
}

const CreatureKind kTestBeast{.violent = 1,
                              .tilts = kTiltBody | kTiltMove,
                              .death_state = tools::kBeastDeath,
                              .death_anim = tools::kBeastDeathAnim,
                              .states = TestBeastStates};

void TestBeastControl(int16_t item_number) {
  CreatureControl(item_number, kTestBeast);
}

// A corridor along z with the beast on its first square facing the player.
class CreatureFrames : public testing::Test {
 protected:
  void SetUp() override {
    auto description = PlannedLevel(plan_, {kBeast});
    beast_ = PlaceCreature(description, plan_, kBeast, 0, 0);
    ASSERT_TRUE(level_.Load(description));
    ObjectTypeTable[kBeast].control = TestBeastControl;
    ObjectTypeTable[kBeast].smartness = 32767;
    Item& beast = Items[beast_];
    beast.pos.y_rot = 0;
    ActivateItem(beast_);
    SetItemStatusField(beast, kItemActive);
    PlayerItem->hit_points = 1000;
    PlayerItem->pos.z = PlanMiddle(2);
  }

  Item& beast() { return Items[beast_]; }

  const BoxPlan plan_{{".", ".", ".", ".", "."}};
  CreatureLevel level_;
  int16_t beast_ = 0;
};

// Frame 1 of a violent beast that sees the player in its zone: attack (no number), a number
// for the smartness test, then the goal point in its own box as no search runs yet, z then x;
// the walk reaches the goal without a number. Frame 2: the smartness number only, as the
// search links the player's box at once.
TEST_F(CreatureFrames, AFrameDrawsItsNumbersInOrder) {
  constexpr int32_t kSeed = 1234;
  SeedControlRandom(kSeed);
  const int32_t smart = NextControlRandom();
  const int32_t z = NextControlRandom();
  const int32_t x = NextControlRandom();
  ASSERT_LT(smart, 32767);
  SeedControlRandom(kSeed);
  TestBeastControl(beast_);
  EXPECT_EQ(DrawsSince(kSeed), 3);
  const CreatureSlot* slot = CreatureSlotOf(&beast());
  ASSERT_NE(slot, nullptr) << "the beast placed active asked for a slot";
  EXPECT_EQ(slot->mood, kMoodAttack);
  const Box& own = Boxes[plan_.BoxOf(0, 0)];
  EXPECT_EQ(slot->path.goal_z, own.z_min + 512 + ((z * (own.z_max - own.z_min - 1024)) >> 15));
  EXPECT_EQ(slot->path.goal_x, own.x_min + 512 + ((x * (own.x_max - own.x_min - 1024)) >> 15));
  EXPECT_EQ(slot->path.target_box, plan_.BoxOf(0, 0));

  SeedControlRandom(kSeed);
  TestBeastControl(beast_);
  EXPECT_EQ(DrawsSince(kSeed), 1);
  EXPECT_EQ(slot->path.target_box, plan_.BoxOf(0, 2));
  EXPECT_EQ(slot->path.goal_z, PlayerItem->pos.z);
  EXPECT_EQ(beast().goal_anim_state, tools::kBeastWalk);
}

// The beast walks up to the player and bites once a playing of the bite: a second touch in
// the same playing does nothing.
TEST_F(CreatureFrames, AnAttackHurtsOnceAPlaying) {
  int bites = 0;
  int frames = 0;
  for (; frames < 300 && bites < 2; ++frames) {
    const int16_t before = PlayerItem->hit_points;
    beast().touch_bits = 1;  // in contact every frame
    TestBeastControl(beast_);
    if (PlayerItem->hit_points != before) {
      ++bites;
      EXPECT_EQ(before - PlayerItem->hit_points, kBiteDamage);
      EXPECT_NE(PlayerItem->status & kStatusHit, 0);
      // The rest of this playing: no more damage.
      while (beast().current_anim_state == tools::kBeastBite) {
        const int16_t held = PlayerItem->hit_points;
        beast().touch_bits = 1;
        TestBeastControl(beast_);
        if (beast().current_anim_state == tools::kBeastBite) {
          EXPECT_EQ(PlayerItem->hit_points, held);
        }
      }
    }
  }
  EXPECT_EQ(bites, 2) << "after " << frames << " frames";
  EXPECT_LT(PlayerItem->pos.z - beast().pos.z, 1024 + 400) << "it closed in";
}

// Dead, the beast plays its death to the end, which deactivates it and frees its slot.
TEST_F(CreatureFrames, TheDeadBranchPlaysTheDeathToTheEnd) {
  TestBeastControl(beast_);
  ASSERT_EQ(CreatureSlotsInUse, 1);
  beast().hit_points = 0;
  TestBeastControl(beast_);
  EXPECT_EQ(beast().current_anim_state, tools::kBeastDeath);
  EXPECT_EQ(beast().anim_number, ObjectTypeTable[kBeast].anim_index + tools::kBeastDeathAnim);
  for (int frame = 0; frame < 20 && CreatureSlotsInUse != 0; ++frame) TestBeastControl(beast_);
  EXPECT_EQ(CreatureSlotsInUse, 0);
  EXPECT_EQ(beast().hit_points, -16384);
  EXPECT_EQ(beast().status & kStatusActive, 0);
  // Without a slot and dead it asks for none.
  TestBeastControl(beast_);
  EXPECT_EQ(CreatureSlotsInUse, 0);
}

// A paused beast waits without moving while every slot is held by a nearer creature, and
// runs again once one is free.
TEST_F(CreatureFrames, APausedCreatureWaitsForASlot) {
  // Every slot held by the player's item, with the camera on it.
  Camera.pos = {PlayerItem->pos.x, PlayerItem->pos.y, PlayerItem->pos.z, 0};
  for (int k = 0; k < kCreatureSlotCount; ++k) AssignCreatureSlot(0, k);
  Items[0].data = nullptr;
  SetItemStatusField(beast(), kItemInvisible);
  const Position3D at = beast().pos;
  for (int frame = 0; frame < 5; ++frame) TestBeastControl(beast_);
  EXPECT_EQ(ItemStatusField(beast()), kItemInvisible);
  EXPECT_EQ(beast().pos, at);
  EXPECT_EQ(beast().frame_number, Anims[beast().anim_number].first_frame);
  CreatureSlots[4].item_number = -1;
  --CreatureSlotsInUse;
  TestBeastControl(beast_);
  EXPECT_EQ(ItemStatusField(beast()), kItemActive);
  EXPECT_EQ(CreatureSlotOf(&beast()), &CreatureSlots[4]);
}

// The head turns toward the player's bearing while the player is ahead, else back to 0.
TEST_F(CreatureFrames, TheHeadFollowsAPlayerAhead) {
  TestBeastControl(beast_);
  CreatureSlot* slot = CreatureSlotOf(&beast());
  ASSERT_NE(slot, nullptr);
  PlayerItem->pos.x = beast().pos.x + 100;
  PlayerItem->pos.z = beast().pos.z + 2048;
  struct Case {
    const char* what;
    uint16_t heading;
    int16_t head_before;
    bool ahead;
  };
  for (const Case& c : {Case{"ahead", 0, 0, true}, Case{"behind", 0x8000, 600, false}}) {
    SCOPED_TRACE(c.what);
    beast().pos.y_rot = c.heading;
    slot->head_rotation = c.head_before;
    CreatureAiInfo info;
    GetCreatureInfo(&beast(), &info);
    ASSERT_EQ(info.ahead != 0, c.ahead);
    if (c.ahead) ASSERT_LT(std::abs(info.angle), 900) << "reached in one frame";
    TestBeastControl(beast_);
    EXPECT_EQ(slot->head_rotation, c.ahead ? info.angle : 0);
  }
}

// A kind's tilt leans its body only when the kind routes it there; a beast turning in the
// open with its tilt sent only to the move stays upright.
TEST_F(CreatureFrames, TheTiltLeansTheBodyOfAKindThatSaysSo) {
  TestBeastControl(beast_);
  PlayerItem->pos.x = beast().pos.x + 300;
  PlayerItem->pos.z = beast().pos.z + 3000;
  for (const uint8_t tilts : {uint8_t{0}, kTiltMove, kTiltBody, uint8_t{kTiltBody | kTiltMove}}) {
    SCOPED_TRACE(static_cast<int>(tilts));
    CreatureKind kind = kTestBeast;
    kind.tilts = tilts;
    for (int frame = 0; frame < 30 && beast().current_anim_state != tools::kBeastWalk; ++frame)
      TestBeastControl(beast_);
    ASSERT_EQ(beast().current_anim_state, tools::kBeastWalk);
    beast().pos.y_rot = 0x1800;  // turned off the player, so that it turns back
    beast().pos.z_rot = 0;
    CreatureControl(beast_, kind);
    if (tilts & kTiltBody) {
      EXPECT_NE(beast().pos.z_rot, 0);
    } else {
      EXPECT_EQ(beast().pos.z_rot, 0);
    }
  }
}

// Where each kind sends its tilt: the body lean, the move, both or neither.
TEST(CreatureKinds, TiltRouting) {
  struct Case {
    const CreatureKind* kind;
    uint8_t tilts;
  };
  const Case cases[] = {
      {&kHuntingBeast, kTiltMove},      {&kStalkingBeast, kTiltMove},
      {&kTiltingBeast, kTiltBody | kTiltMove},
      {&kSmallFlier, 0},                {&kHeavyBeast, 0},
      {&kClimbingBeast, 0},             {&kGiant, 0},
      {&kAmphibiousBeastLand, 0},       {&kAmphibiousBeastWater, 0},
      {&kSmallAmphibianLand, 0},        {&kSmallAmphibianWater, 0},
      {&kGunman, kTiltBody},            {&kEvasiveGunman, kTiltBody},
      {&kAlternatingGunman, kTiltBody}, {&kHeavyGunman, kTiltBody},
      {&kPairedBodyGunman, 0},          {&kCentaur, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.kind->tilts, c.tilts) << c.kind->name;
}

// The kind's own violence goes to the mood: a bored beast that sees the player far off in
// its zone attacks at once when violent, and only stalks when not.
TEST_F(CreatureFrames, TheKindsViolenceSetsTheMood) {
  TestBeastControl(beast_);
  CreatureSlot* slot = CreatureSlotOf(&beast());
  ASSERT_NE(slot, nullptr);
  PlayerItem->pos.z = PlanMiddle(4);
  for (const int violent : {0, 1}) {
    SCOPED_TRACE(violent);
    CreatureKind kind = kTestBeast;
    kind.violent = violent;
    slot->mood = kMoodBored;
    beast().status &= ~kStatusHit;
    SeedControlRandom(5);
    CreatureControl(beast_, kind);
    EXPECT_EQ(slot->mood, violent ? kMoodAttack : kMoodStalk);
  }
}

// Pushed off a wall by the move, a kind that sends its tilt to the move leans by it; one
// that does not stays upright.
TEST_F(CreatureFrames, TheMoveLeansAKindThatSendsItTheTilt) {
  TestBeastControl(beast_);
  PlayerItem->pos.z = beast().pos.z + 3000;
  for (const uint8_t tilts : {uint8_t{0}, kTiltMove}) {
    SCOPED_TRACE(static_cast<int>(tilts));
    CreatureKind kind = kTestBeast;
    kind.tilts = tilts;
    for (int frame = 0; frame < 30 && beast().current_anim_state != tools::kBeastWalk; ++frame)
      TestBeastControl(beast_);
    ASSERT_EQ(beast().current_anim_state, tools::kBeastWalk);
    // Against the wall on its left, turned off the player so that it turns back.
    beast().pos.x = (beast().pos.x & ~1023) + 10;
    PlayerItem->pos.x = beast().pos.x + 600;
    beast().pos.y_rot = 0xF000;
    beast().pos.z_rot = 0;
    const int32_t x = beast().pos.x;
    CreatureControl(beast_, kind);
    ASSERT_GT(beast().pos.x, x) << "pushed off the wall";
    if (tilts & kTiltMove) {
      EXPECT_NE(beast().pos.z_rot, 0);
    } else {
      EXPECT_EQ(beast().pos.z_rot, 0);
    }
  }
}

}  // namespace
