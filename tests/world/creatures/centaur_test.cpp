// The centaur and the statue that holds one: the centaur's state switch on a table of views
// with the control numbers drawn, its fireball and the neck that follows it, its death and
// burst; the statue's centaur made at level start, the reach that lets it out, the stop when
// no item is spare, and a saved game with the centaur loose.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "frontend/save_state.h"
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
using testsupport::PlanMiddle;
using testsupport::SeedNextDraw;

constexpr int16_t kStand = tools::kCentaurStand, kShoot = tools::kCentaurShoot,
                  kRun = tools::kCentaurRun, kAim = tools::kCentaurAim,
                  kDeath = tools::kCentaurDeath, kRear = tools::kCentaurRear;
constexpr int kCentaurObject = 23;
constexpr int kStatueObject = 161;
constexpr int kMeshes = tools::kCentaurMeshes;
constexpr int kStoneAnim = tools::kCentaurStoneAnim, kDeathAnim = tools::kCentaurDeathAnim;
constexpr int16_t kStoneFrame = 36;

class Centaur : public testsupport::CreatureKindTest {
 protected:
  void SetUp() override {
    Load(BoxPlan{{".", ".", ".", ".", "."}}, tools::CentaurFigure(), 0, 4, -32768);
    Wake();
  }
};

struct Range {
  int32_t low = 0, high = 32768;  // the first number drawn lies here
};

TEST_F(Centaur, StateSwitch) {
  constexpr int32_t kClose = 1000 * 1000, kFar = 2000 * 2000;
  constexpr uint32_t kTouch = 1u << 16;
  constexpr Range kRare{0, 96}, kOften{96, 32768}, kAny{};
  struct {
    const char* what;
    int16_t state;
    bool ahead, bite;
    int32_t distance;
    uint32_t touch;
    int16_t required;
    Range first;
    int draws;
    int16_t goal, required_after;
    int32_t damage;
    int fireballs;
  } const cases[] = {
      {"stand: a required state leads", kStand, true, true, kFar, 0, kRear, kAny, 0, kRear, kRear, 0, 0},
      {"stand: close runs in to rear", kStand, true, true, kClose, 0, 0, kAny, 0, kRun, 0, 0, 0},
      {"stand: in sight aims", kStand, true, false, kFar, 0, 0, kAny, 0, kAim, 0, 0, 0},
      {"stand: out of sight runs", kStand, false, false, kFar, 0, 0, kAny, 0, kRun, 0, 0, 0},
      {"run: close rears", kRun, true, true, kClose, 0, 0, kAny, 0, kStand, kRear, 0, 0},
      {"run: in sight aims", kRun, true, false, kFar, 0, 0, kAny, 0, kStand, kAim, 0, 0},
      {"run: now and then rears", kRun, false, false, kFar, 0, 0, kRare, 1, kStand, kRear, 0, 0},
      {"run: runs on", kRun, false, false, kFar, 0, 0, kOften, 1, 99, 0, 0, 0},
      {"aim: a required state leads", kAim, true, false, kFar, 0, kStand, kAny, 0, kStand, kStand, 0, 0},
      {"aim: in sight shoots", kAim, true, false, kFar, 0, 0, kAny, 0, kShoot, 0, 0, 0},
      {"aim: out of sight stands", kAim, false, false, kFar, 0, 0, kAny, 0, kStand, 0, 0, 0},
      // The fireball draws its scatter.
      {"shoot: a fireball", kShoot, true, false, kFar, 0, 0, kAny, 2, 99, kAim, 0, 1},
      {"shoot: once a playing", kShoot, true, false, kFar, 0, kAim, kAny, 0, 99, kAim, 0, 0},
      {"rear: a touch hurts 200", kRear, true, true, kClose, kTouch, 0, kAny, 0, 99, kStand, 200, 0},
      {"rear: once a playing", kRear, true, true, kClose, kTouch, kStand, kAny, 0, 99, kStand, 0, 0},
      {"rear: a touch elsewhere does nothing", kRear, true, true, kClose, 1u << 1, 0, kAny, 0, 99, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pose(c.state, c.required, c.touch, kMoodAttack);
    slot().neck_rotation = 555;
    CreatureFrame frame = View(c.ahead, c.distance, c.bite);
    const int32_t seed = SeedNextDraw(c.first.low, c.first.high);
    Switch(kCentaur, &frame);
    EXPECT_EQ(DrawsSince(seed), c.draws);
    EXPECT_EQ(creature().goal_anim_state, c.goal);
    EXPECT_EQ(creature().required_anim_state, c.required_after);
    EXPECT_EQ(1000 - PlayerItem->hit_points, c.damage);
    EXPECT_EQ(EffectCount(kBloodObject), c.damage != 0 ? 1 : 0);
    EXPECT_EQ(EffectCount(kFireballEffect), c.fireballs);
    if (c.state == kStand) {
      EXPECT_EQ(slot().neck_rotation, 0) << "standing, it looks level";
    } else if (c.fireballs == 0) {
      EXPECT_EQ(slot().neck_rotation, 555);
    }
  }
}

// The neck follows the fireball's pitch; with no effect to spare there is no fireball and
// the neck stays as it was.
TEST_F(Centaur, TheNeckFollowsTheFireball) {
  Pose(kShoot, 0, 0, kMoodAttack);
  slot().neck_rotation = 555;
  CreatureFrame frame = View(true, 2000 * 2000);
  Switch(kCentaur, &frame);
  ASSERT_EQ(EffectCount(kFireballEffect), 1);
  const int16_t fx = NextActiveEffect;
  EXPECT_EQ(slot().neck_rotation, static_cast<int16_t>(Effects[fx].pos.x_rot));

  Pose(kShoot, 0, 0, kMoodAttack);
  slot().neck_rotation = 555;
  while (AllocEffect(0) != -1) {
  }
  Switch(kCentaur, &frame);
  EXPECT_EQ(slot().neck_rotation, 555);
  EXPECT_EQ(creature().required_anim_state, kAim);
}

// Its death plays out, then it bursts into parts that hurt and is gone with its slot.
TEST_F(Centaur, DiesThenBursts) {
  EXPECT_EQ(ObjectTypeTable[kCentaurObject].control, CentaurControl);
  const int slots = CreatureSlotsInUse;
  creature().hit_points = 0;
  CentaurControl(item_);
  EXPECT_EQ(creature().current_anim_state, kDeath);
  EXPECT_EQ(creature().anim_number, ObjectTypeTable[kCentaurObject].anim_index + kDeathAnim);
  EXPECT_EQ(EffectCount(kBodyPartEffect), 0) << "not while it falls";
  for (int frame = 0; frame < 20 && ItemStatusField(creature()) != kItemDeactivated; ++frame)
    CentaurControl(item_);
  ASSERT_EQ(ItemStatusField(creature()), kItemDeactivated);
  EXPECT_EQ(EffectCount(kBodyPartEffect), kMeshes);
  for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active)
    EXPECT_EQ(Effects[fx].counter, 100);
  EXPECT_NE(creature().flags & kItemKilled, 0);
  EXPECT_EQ(CreatureSlotsInUse, slots - 1);
}

// Whole frames: a centaur that sees the player down the corridor throws fireballs at it.
TEST_F(Centaur, ThrowsFireballs) {
  SeedControlRandom(31);
  int fireballs = 0;
  for (int frame = 0; frame < 300 && fireballs < 2; ++frame) {
    const int before = EffectCount(kFireballEffect);
    CentaurControl(item_);
    if (EffectCount(kFireballEffect) > before) ++fireballs;
  }
  EXPECT_EQ(fireballs, 2);
}

// --- The statue ---------------------------------------------------------------------------

// A corridor with a statue at its far end, and the centaur's figure unless left out.
struct StatueLevel {
  BoxPlan plan{{".", ".", ".", ".", ".", ".", "."}};
  testsupport::CreatureLevel level;
  int16_t statue = -1;

  std::optional<tools::CreatureFigure> figure;  // in place of the centaur's own

  bool Load(bool centaurs = true, int16_t stone_frames = 40) {
    auto description = testsupport::PlannedLevel(plan, {});
    if (centaurs) {
      tools::AddCreatureFigure(description, figure ? *figure : tools::CentaurFigure(stone_frames));
    }
    tools::AddCreatureFigure(description, tools::StatueFigure());
    statue = testsupport::PlaceCreature(description, plan, kStatueObject, 0, 6, 0x1234);
    return level.Load(description);
  }
  Item& item() { return Items[statue]; }
  int16_t centaur() const { return *static_cast<const int16_t*>(Items[statue].data); }
};

TEST(Statue, HoldsACentaurInStone) {
  StatueLevel level;
  ASSERT_TRUE(level.Load());
  EXPECT_EQ(ObjectTypeTable[kStatueObject].control, StatueControl);
  const int16_t inside = level.centaur();
  ASSERT_EQ(inside, level.statue + 1) << "the next item made";
  EXPECT_EQ(LevelItemCount, inside + 1) << "kept by saves";
  const Item& centaur = Items[inside];
  EXPECT_EQ(centaur.object_number, kCentaurObject);
  EXPECT_EQ(centaur.pos.x, level.item().pos.x);
  EXPECT_EQ(centaur.pos.z, level.item().pos.z);
  EXPECT_EQ(centaur.pos.y_rot, 0x1234) << "facing as the statue";
  EXPECT_EQ(centaur.room_number, level.item().room_number);
  const int16_t anim = ObjectTypeTable[kCentaurObject].anim_index + kStoneAnim;
  EXPECT_EQ(centaur.anim_number, anim);
  EXPECT_EQ(centaur.frame_number, Anims[anim].first_frame + kStoneFrame);
  EXPECT_EQ(centaur.current_anim_state, Anims[anim].state);
  EXPECT_EQ(centaur.goal_anim_state, Anims[anim].state);
  EXPECT_EQ(ItemStatusField(centaur), kItemInvisible);
  EXPECT_EQ(centaur.status & kStatusActive, 0);
  EXPECT_EQ(centaur.shade, -1);
}

// Released only within 1024 up or down and 3584 across; a player so far off that the squared
// distance passes 32 bits stays out of reach.
TEST(Statue, LetsTheCentaurOutWithinReach) {
  struct {
    const char* what;
    int32_t dx, dy, dz;
    bool released;
  } const cases[] = {
      {"beside it", 0, 0, 0, true},
      {"just within across", 2534, 0, 2534, true},
      {"just out across", 2535, 0, 2535, false},
      {"just within above", 0, -1023, 3583, true},
      {"just out above", 0, -1024, 0, false},
      {"just out below", 0, 1024, 0, false},
      {"65536 away", 65536, 0, 0, false},
      {"far off diagonally", 46341, 0, 46341, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StatueLevel level;
    ASSERT_TRUE(level.Load());
    ActivateItem(level.statue);
    SetItemStatusField(level.item(), kItemActive);
    PlayerItem->pos.x = level.item().pos.x + c.dx;
    PlayerItem->pos.y = level.item().pos.y + c.dy;
    PlayerItem->pos.z = level.item().pos.z + c.dz;
    const int16_t inside = level.centaur();
    Items[inside].touch_bits = 7;
    StatueControl(level.statue);
    const Item& centaur = Items[inside];
    if (!c.released) {
      EXPECT_EQ(ItemStatusField(level.item()), kItemActive);
      EXPECT_EQ(ItemStatusField(centaur), kItemInvisible);
      EXPECT_EQ(NextActiveEffect, kNoItem) << "no debris";
      continue;
    }
    EXPECT_EQ(ItemStatusField(level.item()), kItemDeactivated);
    EXPECT_NE(level.item().flags & kItemKilled, 0);
    int debris = 0;
    for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active) {
      if (Effects[fx].object_number != kBodyPartEffect) continue;
      ++debris;
      EXPECT_EQ(Effects[fx].counter, 0) << "harmless";
    }
    EXPECT_EQ(debris, tools::kStatueMeshes);
    EXPECT_EQ(centaur.touch_bits, 0u);
    EXPECT_NE(centaur.status & kStatusActive, 0);
    EXPECT_EQ(ItemStatusField(centaur), kItemActive);
    EXPECT_NE(CreatureSlotOf(&centaur), nullptr);
  }
}

// Every slot held: the centaur of a statue still gets one, taken from the farthest holder.
TEST(Statue, TheCentaurAlwaysGetsASlot) {
  StatueLevel level;
  ASSERT_TRUE(level.Load());
  for (int k = 0; k < kCreatureSlotCount; ++k) AssignCreatureSlot(0, k);
  Items[0].data = nullptr;
  ActivateItem(level.statue);
  PlayerItem->pos = level.item().pos;
  StatueControl(level.statue);
  EXPECT_NE(CreatureSlotOf(&Items[level.centaur()]), nullptr);
}

// A level without centaurs: the statue holds nothing and crumbles all the same.
TEST(Statue, NoCentaurKindLeavesItEmpty) {
  StatueLevel level;
  ASSERT_TRUE(level.Load(false));
  EXPECT_EQ(level.centaur(), -1);
  EXPECT_EQ(LevelItemCount, level.statue + 1);
  ActivateItem(level.statue);
  PlayerItem->pos = level.item().pos;
  StatueControl(level.statue);
  EXPECT_EQ(ItemStatusField(level.item()), kItemDeactivated);
}

TEST(Statue, NoSpareItemStopsTheGame) {
  StatueLevel level;
  ASSERT_TRUE(level.Load());
  while (AllocItem() != kNoItem) {
  }
  EXPECT_EXIT(InitStatue(level.statue), testing::ExitedWithCode(1),
              "FATAL: Cannot create CENTAUR in STATUE");
}

// A centaur without its stone pose, or whose pose lacks the frame it stands in, stops the
// game naming the kind, rather than reading past its animations.
TEST(Statue, AMissingStonePoseStopsTheGame) {
  StatueLevel level;
  EXPECT_EXIT(level.Load(true, kStoneFrame), testing::ExitedWithCode(1),
              "Centaur: animation 7 has no frame 36");
  level.figure = tools::KindFigure(kCentaurObject, kMeshes, {{kStand}, {kShoot}, {kRun}});
  EXPECT_EXIT(level.Load(), testing::ExitedWithCode(1), "Centaur: animation 7 missing");
}

// A saved game with the statue crumbled and its centaur loose: the statue stays gone and the
// centaur comes back where it was, running with a slot.
TEST(Statue, ASavedGameKeepsTheCentaurLoose) {
  std::vector<uint8_t> buffer(kSaveStateBytes);
  int16_t inside = -1;
  Position3D centaur_at{};
  {
    StatueLevel level;
    ASSERT_TRUE(level.Load());
    ActivateItem(level.statue);
    PlayerItem->pos = level.item().pos;
    StatueControl(level.statue);
    inside = level.centaur();
    Items[inside].pos.z -= 700;
    centaur_at = Items[inside].pos;
    WriteSavedState(buffer.data());
  }
  StatueLevel level;
  ASSERT_TRUE(level.Load());
  ASSERT_EQ(level.centaur(), inside);
  SavedState state;
  ASSERT_TRUE(ReadSavedState(buffer.data(), &state));
  ApplySavedState(state);
  EXPECT_NE(level.item().flags & kItemKilled, 0);
  EXPECT_EQ(level.item().status & kStatusActive, 0);
  const Item& centaur = Items[inside];
  EXPECT_EQ(centaur.pos, centaur_at);
  EXPECT_NE(centaur.status & kStatusActive, 0);
  EXPECT_EQ(ItemStatusField(centaur), kItemActive);
  EXPECT_NE(CreatureSlotOf(&centaur), nullptr);
  CentaurControl(inside);
  EXPECT_NE(CreatureSlotOf(&centaur), nullptr) << "and it runs on";
}

// The boundaries of the run: within a squared distance of 2359296 and in reach of a bite it
// rears; out of sight it rears on a first number below 96.
TEST_F(Centaur, RunBoundaries) {
  struct Case {
    bool bite;
    int32_t distance;
    int32_t r;  // the first number drawn, -1 none
    int16_t required_after;
  };
  const Case cases[] = {
      {true, 2359295, -1, kRear}, {true, 2359296, 95, kRear}, {true, 2359296, 96, 0},
      {false, 2000 * 2000, 95, kRear}, {false, 2000 * 2000, 96, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << ", r " << c.r);
    Pose(kRun, 0, 0, kMoodAttack);
    // Out of sight behind it, so that it cannot shoot.
    CreatureFrame frame = View(false, c.distance, c.bite);
    const int32_t seed = c.r < 0 ? SeedNextDraw(0, 32768) : SeedNextDraw(c.r, c.r + 1);
    Switch(kCentaur, &frame);
    EXPECT_EQ(DrawsSince(seed), c.r < 0 ? 0 : 1);
    EXPECT_EQ(creature().required_anim_state, c.required_after);
  }
}

// Its burst sounds 171 at it; the statue that lets it out sounds 104 at the centaur.
TEST(CentaurSounds, BurstAndRelease) {
  testsupport::CreatureSounds sounds;
  {
    const BoxPlan plan{{".", ".", "."}};
    auto description = testsupport::PlannedLevel(plan, {});
    tools::AddCreatureFigure(description, tools::CentaurFigure());
    const int16_t n = testsupport::PlaceCreature(description, plan, kCentaurObject, 0, 2);
    testsupport::CreatureSounds::AddTo(description);
    testsupport::CreatureLevel level;
    ASSERT_TRUE(level.Load(description));
    ActivateItem(n);
    SetItemStatusField(Items[n], kItemActive);
    ASSERT_EQ(UnpauseBaddie(n, 1), 1);
    Items[n].hit_points = 0;
    for (int frame = 0; frame < 20 && !(Items[n].flags & kItemKilled); ++frame) {
      testsupport::CreatureSounds::Clear();
      CentaurControl(n);
    }
    ASSERT_NE(Items[n].flags & kItemKilled, 0);
    EXPECT_EQ(testsupport::CreatureSounds::At(Items[n].pos), std::vector<int>{171});
  }
  StatueLevel level;
  auto description = testsupport::PlannedLevel(level.plan, {});
  tools::AddCreatureFigure(description, tools::CentaurFigure());
  tools::AddCreatureFigure(description, tools::StatueFigure());
  level.statue = testsupport::PlaceCreature(description, level.plan, kStatueObject, 0, 6, 0);
  testsupport::CreatureSounds::AddTo(description);
  ASSERT_TRUE(level.level.Load(description));
  ActivateItem(level.statue);
  SetItemStatusField(level.item(), kItemActive);
  PlayerItem->pos = level.item().pos;
  testsupport::CreatureSounds::Clear();
  StatueControl(level.statue);
  EXPECT_EQ(testsupport::CreatureSounds::At(Items[level.centaur()].pos), std::vector<int>{104});
  EXPECT_EQ(testsupport::CreatureSounds::At(level.item().pos), std::vector<int>{});
}

// Exactly 3584 across is out of reach, 3583 within.
TEST(Statue, ReachEndsAt3584) {
  for (const auto& [dx, released] : {std::pair{3583, true}, std::pair{3584, false}}) {
    SCOPED_TRACE(dx);
    StatueLevel level;
    ASSERT_TRUE(level.Load());
    ActivateItem(level.statue);
    SetItemStatusField(level.item(), kItemActive);
    PlayerItem->pos = level.item().pos;
    PlayerItem->pos.x += dx;
    StatueControl(level.statue);
    EXPECT_EQ(ItemStatusField(level.item()) == kItemDeactivated, released);
  }
}

}  // namespace
