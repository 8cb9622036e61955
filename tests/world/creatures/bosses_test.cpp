// The two bosses and the shot trail: the giant's state switch on a table of views, its turns
// in their frame windows, its contact, fall, death and burst; the flying boss's fall, rest and
// rise, its shots on foot and in flight; control draws of whole frames; and the shot trail's
// copy ahead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "frontend/level_sequence.h"
#include "frontend/save_state.h"
#include "frontend/settings.h"
#include "platform/game_system.h"
#include "tests/world/creatures/kind_fixture.h"
#include "world/camera.h"
#include "base/fixed_point.h"
#include "world/creatures/creature_ai.h"
#include "world/creatures/creature_kinds.h"
#include "world/creatures/creature_shots.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/player/player_states.h"
#include "world/sound_effects.h"
#include "world/triggers.h"

namespace {

using testsupport::BoxPlan;
using testsupport::DrawsSince;
using testsupport::PlanMiddle;
using testsupport::SeedNextDraw;

constexpr int16_t kStand = 1, kTurnLeft = 2, kTurnRight = 3, kCrush = 4, kSweep = 5, kSeize = 6,
                  kWalk = 7, kTopple = 8, kFall = 9, kDeath = 10, kHold = 11;
constexpr uint32_t kMesh4 = 1u << 4, kMesh15 = 1u << 15, kMesh25 = 1u << 25;
constexpr int kGiantMeshes = 26;

// Adds the alternate body the kill plays, and under the giant's square (x 1, z 3) a trigger
// for heavy objects that ends the level.
void GiantExtras(tools::LevelDescription& level) {
  tools::AddCreatureFigure(level, tools::HeldPlayerFigure());
  level.rooms[0].At(2, 4).floor_data_index =
      tools::FloorList()
          .Trigger(kTriggerMoved, TriggerSetupWord(0, false, 0x1f), {{kActionFinish, 0}})
          .Append(level.floor_data);
}

class GiantBoss : public testsupport::CreatureKindTest {
 protected:
  void SetUp() override {
    Load(BoxPlan{{"...", "...", "...", "...", "..."}}, tools::GiantBossFigure(), 1, 3, 0,
         GiantExtras);
    Wake();
    LevelComplete = 0;
  }
  // Frames until its animation ends it: it bursts into 26 parts that hurt 250 each, the
  // heavy-object trigger under it runs, and it leaves the world without its slot.
  void RunToBurst() {
    Item& giant = creature();
    int frames = 0;
    while (ItemStatusField(giant) != kItemDeactivated && frames++ < 60) GiantBossControl(item_);
    ASSERT_EQ(ItemStatusField(giant), kItemDeactivated);
    EXPECT_EQ(EffectCount(kBodyPartEffect), kGiantMeshes);
    for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active) {
      if (Effects[fx].object_number == kBodyPartEffect) {
        EXPECT_EQ(Effects[fx].counter, 250);
      }
    }
    EXPECT_EQ(LevelComplete, 1) << "the trigger under it ran";
    EXPECT_EQ(CreatureSlotOf(&giant), nullptr);
    EXPECT_TRUE(giant.flags & kItemKilled);
    for (int16_t i = NextActiveItem; i != kNoItem; i = Items[i].next_active) EXPECT_NE(i, item_);
  }
  static CreatureFrame Bearing(int16_t bearing, int32_t distance) {
    CreatureFrame frame = View(true, distance);
    frame.angle = bearing;
    return frame;
  }
};

struct Range {
  int32_t low = 0, high = 32768;
};

TEST_F(GiantBoss, StateSwitch) {
  constexpr int32_t kNear = 2000 * 2000, kMiddle = 2400 * 2400, kFar = 3000 * 3000;
  constexpr Range kLow{0, 16384}, kHigh{16384, 32768}, kAny{};
  struct Case {
    const char* what;
    int16_t state;
    int16_t bearing;
    int32_t distance;
    int16_t player;  // hit points
    uint32_t touch;
    uint16_t flags;
    Range first;
    int draws;
    int16_t goal;
    uint16_t flags_after;
    int32_t damage;
  };
  const Case cases[] = {
      {"stand: far to the right turns right", kStand, 8191, kNear, 1000, 0, 7, kAny, 0, kTurnRight, 0, 0},
      {"stand: far to the left turns left", kStand, -8191, kNear, 1000, 0, 7, kAny, 0, kTurnLeft, 0, 0},
      {"stand: at the edge of the cone walks on", kStand, 8190, kFar, 1000, 0, 0, kAny, 0, kWalk, 0, 0},
      {"stand: out of reach walks", kStand, 0, 6760000, 1000, 0, 0, kAny, 0, kWalk, 0, 0},
      {"stand: a strong player is crushed", kStand, 0, kNear, 501, 0, 0, kLow, 1, kCrush, 0, 0},
      {"stand: or swept", kStand, 0, kNear, 1000, 0, 0, kHigh, 1, kSweep, 0, 0},
      {"stand: a weak player is seized", kStand, 0, 5062499, 500, 0, 0, kAny, 0, kSeize, 0, 0},
      {"stand: a weak player out of its arms", kStand, 0, kMiddle, 500, 0, 0, kAny, 0, kWalk, 0, 0},
      {"stand: far past any square fits", kStand, 0, INT32_MAX, 500, 0, 0, kAny, 0, kWalk, 0, 0},
      {"stand: a dead player is left alone", kStand, 9000, kNear, 0, 0, 7, kAny, 0, 99, 7, 0},
      {"walk: off the cone stops", kWalk, -9000, kFar, 1000, 0, 0, kAny, 0, kStand, 0, 0},
      {"walk: in reach stops", kWalk, 0, kNear, 1000, 0, 0, kAny, 0, kStand, 0, 0},
      {"walk: walks on", kWalk, 300, kFar, 1000, 0, 0, kAny, 0, 99, 0, 0},
      {"crush: the arms hit", kCrush, 0, kNear, 1000, kMesh15, 0, kAny, 0, 99, 1, 500},
      {"crush: the body does not", kCrush, 0, kNear, 1000, kMesh4, 0, kAny, 0, 99, 0, 0},
      {"crush: once a playing", kCrush, 0, kNear, 1000, kMesh25, 1, kAny, 0, 99, 1, 0},
      {"sweep: the body hits", kSweep, 0, kNear, 1000, kMesh4, 0, kAny, 0, 99, 1, 500},
      {"sweep: nothing touched", kSweep, 0, kNear, 1000, 1, 0, kAny, 0, 99, 0, 0},
      {"seize: nothing touched", kSeize, 0, kNear, 400, kMesh4, 0, kAny, 0, 99, 0, 0},
      {"topple: falls", kTopple, 0, kNear, 1000, 0, 0, kAny, 0, kFall, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pose(c.state, 0, c.touch, kMoodAttack);
    Item& giant = creature();
    giant.status &= ~kStatusGravity;
    PlayerItem->status &= ~kStatusHit;
    giant.pos.y_rot = 0;
    slot().flags = c.flags;
    PlayerItem->hit_points = c.player;
    CreatureFrame frame = Bearing(c.bearing, c.distance);
    const int32_t seed = SeedNextDraw(c.first.low, c.first.high);
    Switch(kGiantBoss, &frame);
    EXPECT_EQ(DrawsSince(seed), c.draws);
    EXPECT_EQ(giant.goal_anim_state, c.goal);
    EXPECT_EQ(slot().flags, c.flags_after);
    EXPECT_EQ(c.player - PlayerItem->hit_points, c.damage);
    EXPECT_EQ((PlayerItem->status & kStatusHit) != 0, c.damage != 0);
    EXPECT_EQ((giant.status & kStatusGravity) != 0, c.state == kTopple);
    // Walking it turns toward its point by at most 546; otherwise the switch leaves it be.
    const int16_t turned = static_cast<int16_t>(giant.pos.y_rot);
    EXPECT_EQ(turned, c.state == kWalk ? std::clamp<int16_t>(c.bearing, -546, 546) : 0);
  }
}

// The turns in place: from the frame the turn starts on, left 1638 a frame in frames 14-22
// and right 2548 in frames 17-22, whatever frame number the turn starts on (0 included);
// back to the stand once the point lies within the cone.
TEST_F(GiantBoss, TurnsOnlyInItsFrameWindows) {
  struct {
    int16_t state, start_frame, bearing;
    int low, high, step;
  } const cases[] = {
      {kTurnLeft, 0, -20000, 14, 22, -1638},
      {kTurnLeft, 40, -20000, 14, 22, -1638},
      {kTurnRight, 0, 20000, 17, 22, 2548},
      {kTurnRight, 7, 20000, 17, 22, 2548},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start_frame);
    Pose(c.state, 0, 0, kMoodAttack);
    Item& giant = creature();
    slot().flags = 0;
    for (int k = 0; k < 30; ++k) {
      giant.pos.y_rot = 0;
      giant.frame_number = static_cast<int16_t>(c.start_frame + k);
      CreatureFrame frame = Bearing(c.bearing, 0);
      Switch(kGiantBoss, &frame);
      const int16_t turned = static_cast<int16_t>(giant.pos.y_rot);
      EXPECT_EQ(turned, k > c.low - 1 && k <= c.high ? c.step : 0) << "frame " << k;
      EXPECT_EQ(giant.goal_anim_state, 99);
    }
    CreatureFrame frame = Bearing(static_cast<int16_t>(c.bearing > 0 ? 8189 : -8189), 0);
    Switch(kGiantBoss, &frame);
    EXPECT_EQ(creature().goal_anim_state, kStand);
  }
}

// Seized: the player is put in the giant's hands in its room, plays the alternate body's
// first animation in the held death, and the eye closes in.
TEST_F(GiantBoss, TheKill) {
  for (const bool touched : {true, false}) {
    SCOPED_TRACE(touched);
    Pose(kSeize, 0, touched ? kMesh15 : 0, kMoodAttack);
    PlayerItem->hit_points = touched ? 300 : 0;
    PlayerItem->status |= kStatusGravity;
    PlayerItem->pos.x_rot = 100;
    creature().pos.y_rot = 0x2345;
    Camera.target_distance = 0;
    CreatureFrame frame = Bearing(0, 0);
    Switch(kGiantBoss, &frame);
    EXPECT_EQ(creature().goal_anim_state, kHold);
    const Item& p = *PlayerItem;
    EXPECT_EQ(p.pos.x, creature().pos.x);
    EXPECT_EQ(p.pos.y, creature().pos.y);
    EXPECT_EQ(p.pos.z, creature().pos.z);
    EXPECT_EQ(p.pos.y_rot, 0x2345);
    EXPECT_EQ(p.pos.x_rot, 0);
    EXPECT_EQ(p.room_number, creature().room_number);
    EXPECT_EQ(p.anim_number, ObjectTypeTable[kAlternateBodyObject].anim_index);
    EXPECT_EQ(p.frame_number, Anims[p.anim_number].first_frame);
    EXPECT_EQ(p.current_anim_state, kStateSpecialDeath);
    EXPECT_EQ(p.goal_anim_state, kStateSpecialDeath);
    EXPECT_EQ(p.status & kStatusGravity, 0);
    EXPECT_EQ(p.hit_points, -1);
    EXPECT_EQ(Player.air, -1);
    EXPECT_EQ(Player.gun_type, 0);
    EXPECT_EQ(Player.gun_status, kHandsBusy);
    EXPECT_EQ(Camera.target_distance, 2048);
    EXPECT_EQ(Camera.flags, kCameraFlagLookAtBounds);
  }
  // Held, the eye stays close every frame.
  Pose(kHold, 0, 0, kMoodAttack);
  Camera.target_distance = 0;
  Camera.flags = 0;
  CreatureFrame frame = Bearing(0, 0);
  Switch(kGiantBoss, &frame);
  EXPECT_EQ(Camera.target_distance, 2048);
  EXPECT_EQ(Camera.flags, kCameraFlagLookAtBounds);
}

// Whole frames: any touch costs 5 a frame, on top of the blows.
TEST_F(GiantBoss, ContactCostsFiveAFrame) {
  Pose(kWalk, 0, 1, kMoodAttack);
  for (int f = 0; f < 6; ++f) {
    creature().touch_bits = 1;
    GiantBossControl(item_);
  }
  EXPECT_EQ(1000 - PlayerItem->hit_points, 30);
}

// Falling it drops until it passes its floor, lands with one jolt of the eye and stands.
TEST_F(GiantBoss, FallsAndLands) {
  Pose(kFall, 0, 0, kMoodAttack, kFall);
  Item& giant = creature();
  SetCreatureAnim(&giant, 8, "test");
  const int32_t floor = giant.floor;
  giant.pos.y = floor - 600;
  giant.fall_speed = 0;
  giant.status |= kStatusGravity;
  int landings = 0;
  for (int f = 0; f < 60 && giant.current_anim_state == kFall; ++f) {
    Camera.bounce = 0;
    GiantBossControl(item_);
    if (Camera.bounce == 500) ++landings;
    ASSERT_LE(giant.pos.y, floor);
  }
  EXPECT_EQ(landings, 1);
  EXPECT_EQ(giant.pos.y, floor);
  EXPECT_EQ(giant.status & kStatusGravity, 0);
  EXPECT_NE(giant.current_anim_state, kFall);
}

// Its death played out, it bursts: every mesh a part that hurts 250, the triggers under it
// for heavy objects run once, it leaves the world and its slot is free again. Both ways its
// animation can end: the death through the move, and an animation that ends while it falls.
TEST_F(GiantBoss, BurstsAtTheEndOfItsDeath) {
  const int32_t slots = CreatureSlotsInUse;
  creature().hit_points = 0;
  RunToBurst();
  EXPECT_EQ(CreatureSlotsInUse, slots - 1);
}

TEST_F(GiantBoss, BurstsWhenItsFallEndsIt) {
  const int32_t slots = CreatureSlotsInUse;
  // Alive, in its fall, on the last frame of an animation that ends deactivated: the fall's
  // own animation step ends it, with no move to give the slot back.
  Item& giant = creature();
  SetCreatureAnim(&giant, 13, "test");
  giant.frame_number = Anims[giant.anim_number].last_frame;
  giant.current_anim_state = kFall;
  giant.pos.y = giant.floor;
  GiantBossControl(item_);
  RunToBurst();
  EXPECT_EQ(CreatureSlotsInUse, slots - 1);
}

// The debris of a giant whose slot is gone poses with no extra rotations: as a giant with
// its head straight.
TEST_F(GiantBoss, DebrisWithoutASlotPosesStraight) {
  Item& giant = creature();
  slot().head_rotation = 0;
  std::vector<Position3D> straight, slotless;
  ExplodeItemMeshes(item_, ~0u, 0);
  for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active)
    straight.push_back(Effects[fx].pos);
  DisableCreatureAI(item_);
  ASSERT_EQ(giant.data, nullptr);
  giant.mesh_bits = ~0u;
  level_.ResetEffects();
  SeedControlRandom(1);
  ExplodeItemMeshes(item_, ~0u, 0);
  for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active)
    slotless.push_back(Effects[fx].pos);
  ASSERT_EQ(slotless.size(), straight.size());
  for (size_t n = 0; n < straight.size(); ++n) {
    EXPECT_EQ(slotless[n].x, straight[n].x);
    EXPECT_EQ(slotless[n].y, straight[n].y);
    EXPECT_EQ(slotless[n].z, straight[n].z);
  }
}

// --- The flying boss ----------------------------------------------------------------------

constexpr int16_t kFStand = 1, kFFly = 2, kFRun = 3, kFAim = 4, kFLie = 5, kFVolley = 6,
                  kFLand = 7, kFShoot = 8, kFFall = 9;

class FlyingBoss : public testsupport::CreatureKindTest {
 protected:
  void SetUp() override {
    FlyingBossTurnOffset = 0;
    // The player at one end of a corridor, the boss at the other, facing it.
    Load(BoxPlan{{".", ".", ".", ".", "."}}, tools::FlyingBossFigure(), 0, 4, -32768);
    Wake();
  }
  // Runs the boss's frames and the shots' own; counts the shots made.
  void Frames(int count) {
    for (int f = 0; f < count; ++f) {
      const int bolts = EffectCount(kBoltEffect), fireballs = EffectCount(kFireballEffect);
      FlyingBossControl(item_);
      bolts_ += EffectCount(kBoltEffect) - bolts;
      fireballs_ += EffectCount(kFireballEffect) - fireballs;
      level_.ResetEffects();
      PlayerItem->hit_points = 1000;
      if (frames_since_shot_ >= 0) ++frames_since_shot_;
    }
  }
  void Enter(int16_t state, int16_t hit_points) {
    Pose(state, 0, 0, kMoodAttack, state);
    creature().hit_points = hit_points;
    creature().pos.y = creature().floor;
    creature().status &= ~kStatusGravity;
  }
  // One frame on its feet, aiming: its path has a point to go to, so later frames draw
  // nothing for that.
  void Settle() {
    Enter(kFAim, 300);
    creature().required_anim_state = kFAim;
    FlyingBossControl(item_);
  }
  int bolts_ = 0, fireballs_ = 0;
  int frames_since_shot_ = -1;
};

// Hurt to exactly 0 it falls, lies 480 frames with hit points no gun targets, rises with 200
// and track 54, fights on foot, and hurt to 0 again falls again.
TEST_F(FlyingBoss, FallsLiesAndRises) {
  MusicVolumeStep = 5;
  Enter(kFShoot, 0);
  Frames(1);
  EXPECT_EQ(creature().goal_anim_state, kFFall);
  int frames = 0;
  while (creature().current_anim_state != kFLie && frames++ < 40) Frames(1);
  ASSERT_EQ(creature().current_anim_state, kFLie);
  int lying = 0;
  while (creature().hit_points != 200 && lying < 600) {
    Frames(1);
    ++lying;
    if (creature().hit_points != 200) {
      ASSERT_EQ(creature().hit_points, -16384);
    }
  }
  EXPECT_EQ(lying, 480) << "it rises on its 480th frame lying";
  EXPECT_EQ(creature().goal_anim_state, kFShoot);
  EXPECT_EQ(CurrentMusic, 54);
  Frames(3);
  EXPECT_NE(creature().current_anim_state, kFLie);
  creature().hit_points = 0;
  Frames(1);
  EXPECT_EQ(creature().goal_anim_state, kFFall);
}

// On foot a bolt goes at most every 20 frames, in flight a fireball at most every 30; the
// counter's test holds as it wraps round.
TEST_F(FlyingBoss, ShotsKeepTheirIntervals) {
  struct {
    int16_t state, hit_points;
    uint16_t counter;
    int frames, bolts, fireballs;
  } const cases[] = {
      {kFShoot, 150, 0, 100, 4, 0},
      {kFShoot, 150, 0x7ff0, 60, 3, 0},
      {kFFly, 300, 0, 120, 0, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    // The run's numbers fixed whatever ran before.
    SeedControlRandom(11);
    Enter(c.state, c.hit_points);
    slot().flags = static_cast<uint16_t>(c.counter | (c.state == kFFly ? 0x8000 : 0));
    bolts_ = fireballs_ = 0;
    int since = 1000;
    for (int f = 0; f < c.frames; ++f) {
      creature().current_anim_state = c.state;
      creature().goal_anim_state = c.state;
      if (c.state == kFFly) {
        creature().pos.y = creature().floor - 1500;
        // Kept flying whatever the landing draws: only the counter is under test here.
        slot().flags |= 0x8000;
      }
      const int before = bolts_ + fireballs_;
      Frames(1);
      if (bolts_ + fireballs_ > before) {
        EXPECT_GE(since, c.state == kFFly ? 30 : 20) << "frame " << f;
        since = 0;
      }
      ++since;
      if (c.state != kFFly) EXPECT_EQ(slot().flags & 0x8000, 0) << "no carry into bit 15";
    }
    EXPECT_EQ(bolts_, c.bolts);
    EXPECT_EQ(fireballs_, c.fireballs);
  }
}

// The volley: three fireballs at once, the second and third turned aside by a number each.
TEST_F(FlyingBoss, TheVolley) {
  Settle();
  Enter(kFVolley, 300);
  const int32_t seed = SeedNextDraw(0, 32768);
  FlyingBossControl(item_);
  // The mood's draw, then two for each fireball's aim and one for each spread.
  EXPECT_EQ(DrawsSince(seed), 1 + 2 + 3 + 3);
  EXPECT_EQ(EffectCount(kFireballEffect), 3);
  // Latched, a second playing of the frame fires nothing.
  Enter(kFVolley, 300);
  creature().required_anim_state = kFStand;
  FlyingBossControl(item_);
  EXPECT_EQ(EffectCount(kFireballEffect), 0) << "once a playing";
}

// With the pool full no shot is made: nothing reads a missing effect, and the draws stay.
TEST_F(FlyingBoss, AFullPoolMakesNoShots) {
  Settle();
  Enter(kFVolley, 300);
  while (AllocEffect(creature().room_number) != kNoItem) {
  }
  const int16_t head = slot().head_rotation;
  const int32_t seed = SeedNextDraw(0, 32768);
  FlyingBossControl(item_);
  EXPECT_EQ(DrawsSince(seed), 1 + 1 + 1) << "the mood and the two spreads";
  EXPECT_EQ(slot().head_rotation, static_cast<int16_t>((head * 7) / 8));
}

// In flight while it cannot shoot it wants to fly on; once it can and draws below 256 it
// lands; standing, it takes off again when it cannot shoot.
TEST_F(FlyingBoss, FliesWhileItCannotShoot) {
  // Out of sight: the player behind it.
  Enter(kFStand, 300);
  creature().pos.y_rot = 0;
  slot().flags = 0;
  Frames(1);
  EXPECT_EQ(slot().flags & 0x8000, 0x8000);
  EXPECT_EQ(creature().goal_anim_state, kFFly);
  // In sight, in flight: it stops wanting to fly on a low draw, and stands on its floor.
  Enter(kFFly, 300);
  creature().pos.y_rot = 0x8000;
  FlyingBossTurnOffset = 0;
  slot().flags = 0x8000;
  SeedNextDraw(0, 256);
  FlyingBossControl(item_);
  EXPECT_EQ(slot().flags & 0x8000, 0);
  EXPECT_EQ(creature().goal_anim_state, kFStand);
  // In sight, standing: it aims.
  Enter(kFStand, 300);
  creature().pos.y_rot = 0x8000;
  FlyingBossTurnOffset = 0;
  slot().flags = 0;
  FlyingBossControl(item_);
  EXPECT_EQ(creature().goal_anim_state, kFAim);
}

// Flying, its body turns away from its path heading by the turn offset, growing by the
// player's bearing up to 910 a frame; back on its feet the offset is folded into the heading.
TEST_F(FlyingBoss, TheTurnOffset) {
  Enter(kFFly, 300);
  creature().pos.y_rot = 0x4000;  // the player off to one side
  slot().flags = 0x8000;
  FlyingBossTurnOffset = 0;
  FlyingBossControl(item_);
  EXPECT_EQ(std::abs(FlyingBossTurnOffset), 910);
  const int16_t offset = FlyingBossTurnOffset;
  Enter(kFStand, 300);
  const uint16_t heading = creature().pos.y_rot;
  FlyingBossControl(item_);
  EXPECT_EQ(FlyingBossTurnOffset, 0);
  EXPECT_EQ(creature().pos.y_rot, heading) << "the stand undoes its turn; the offset was kept";
  (void)offset;
}

// Control draws of whole frames, mood included (one a frame in attack).
TEST_F(GiantBoss, ControlDrawsOfWholeFrames) {
  struct {
    int16_t state;
    int16_t player;
    int draws;
  } const cases[] = {
      {kStand, 1000, 2},  // the mood, the attack choice
      {kStand, 500, 1},   // no choice to make
      {kWalk, 1000, 1},
      {kCrush, 1000, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    Pose(c.state, 0, 0, kMoodAttack, c.state);
    // Facing the player close by: no turns, in reach.
    PlayerItem->pos.x = creature().pos.x;
    PlayerItem->pos.z = creature().pos.z - 1500;
    creature().pos.y_rot = 0x8000;
    GiantBossControl(item_);
    Pose(c.state, 0, 0, kMoodAttack, c.state);
    creature().pos.y_rot = 0x8000;
    PlayerItem->hit_points = c.player;
    const int32_t seed = SeedNextDraw(0, 32768);
    GiantBossControl(item_);
    EXPECT_EQ(DrawsSince(seed), c.draws);
  }
}

TEST_F(FlyingBoss, ControlDrawsOfWholeFrames) {
  struct {
    const char* what;
    int16_t state, hit_points;
    uint16_t flags;
    int draws;
  } const cases[] = {
      {"falling: none", kFShoot, 0, 0, 0},
      {"lying: the mood", kFLie, -16384, 5, 1},
      {"on foot, a bolt: mood and aim", kFShoot, 150, 25, 3},
      {"on foot, between bolts", kFShoot, 150, 5, 1},
      {"flying in sight: mood, landing draw", kFFly, 300, 0x8005, 2},
      {"flying, a fireball: and its aim", kFFly, 300, 0x8000 | 40, 4},
      {"aiming: the mood", kFAim, 300, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Enter(c.state, c.hit_points);
    creature().pos.y_rot = 0x8000;
    FlyingBossTurnOffset = 0;
    if (c.state == kFFly) creature().pos.y = creature().floor - 1500;
    FlyingBossControl(item_);  // settles the path
    Enter(c.state, c.hit_points);
    creature().pos.y_rot = 0x8000;
    FlyingBossTurnOffset = 0;
    if (c.state == kFFly) creature().pos.y = creature().floor - 1500;
    slot().flags = c.flags;
    // A high first number: the flier does not land on it.
    const int32_t seed = SeedNextDraw(20000, 32768);
    FlyingBossControl(item_);
    EXPECT_EQ(DrawsSince(seed), c.draws);
  }
}

// --- The shot trail -----------------------------------------------------------------------

class ShotTrail : public testsupport::CreatureKindTest {
 protected:
  void SetUp() override {
    Load(BoxPlan{{".", ".", ".", "."}}, tools::BeastFigure(20), 0, 3);
    // Three sprites, as a level's sequence for it gives.
    ObjectTypeTable[kShotTrailEffect].mesh_count = -3;
    level_.ResetEffects();
  }
  int16_t Trail(int32_t y) {
    return SpawnShotTrail(PlanMiddle(0), y, PlanMiddle(1), 0, 0, 0);
  }
};

TEST_F(ShotTrail, CopiesItselfAheadInItsSecondFrameThenGoes) {
  struct {
    const char* what;
    int32_t y;
    int copies;
  } const cases[] = {
      {"between floor and ceiling", -300, 1},
      {"below the floor", 50, 0},
      {"above the ceiling", -30000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    level_.ResetEffects();
    const int16_t fx = Trail(c.y);
    ASSERT_NE(fx, kNoItem);
    EXPECT_EQ(Effects[fx].speed, 400);
    Effects[fx].pos.y_rot = 0;  // straight on along z
    ShotTrailControl(fx);
    EXPECT_EQ(EffectCount(kShotTrailEffect), 1 + c.copies);
    if (c.copies == 1) {
      const Effect& copy = Effects[NextActiveEffect == fx ? Effects[fx].next_active : NextActiveEffect];
      EXPECT_EQ(copy.pos.z, PlanMiddle(1) + 400);
      EXPECT_EQ(copy.pos.x, PlanMiddle(0));
      EXPECT_EQ(copy.frame_number, 0);
      EXPECT_EQ(copy.speed, 400);
    }
    ShotTrailControl(fx);
    EXPECT_EQ(EffectCount(kShotTrailEffect), 1 + c.copies) << "only in its second frame";
    ShotTrailControl(fx);
    EXPECT_EQ(EffectCount(kShotTrailEffect), c.copies) << "its three sprites used";
  }
}

TEST_F(ShotTrail, NoSpritesOrNoRoom) {
  ObjectTypeTable[kShotTrailEffect].mesh_count = 0;
  const int16_t fx = Trail(-300);
  ShotTrailControl(fx);
  EXPECT_EQ(EffectCount(kShotTrailEffect), 0) << "without sprites it goes at once";
  ObjectTypeTable[kShotTrailEffect].mesh_count = -3;
  const int16_t second = Trail(-300);
  while (AllocEffect(0) != kNoItem) {
  }
  ShotTrailControl(second);
  EXPECT_EQ(EffectCount(kShotTrailEffect), 1) << "a full pool ends the trail";
}


// --- The bosses' values at their edges ------------------------------------------------------

// Back to the first frame of its animation, so that the frame's animation step does not end
// it and set a goal of its own.
void RewindOf(Item& item) {
  item.frame_number = Anims[item.anim_number].first_frame;
}


// The giant at the end of a bent hall, looking straight at the player: its walk-to point lies
// round the bend, and it is that point's bearing, not the player's, that it turns to.
class GiantBend : public testsupport::CreatureKindTest {
 protected:
  void SetUp() override {
    Load(BoxPlan{{"...", "##.", "..."}}, tools::GiantBossFigure(), 0, 2, -32768);
    Wake();
  }
};

TEST_F(GiantBend, TurnsToItsWalkToPointNotToThePlayer) {
  Item& giant = creature();
  for (int f = 0; f < 4; ++f) {
    Pose(kStand, 0, 0, kMoodAttack);
    giant.pos.y_rot = 0x8000;
    slot().flags = 0;
    GiantBossControl(item_);
  }
  const CreatureSlot& s = slot();
  const auto bearing = static_cast<int16_t>(
      FixedAtan2(s.target.z - giant.pos.z, s.target.x - giant.pos.x) - 0x8000);
  const auto to_player = static_cast<int16_t>(
      FixedAtan2(PlayerItem->pos.z - giant.pos.z, PlayerItem->pos.x - giant.pos.x) - 0x8000);
  ASSERT_EQ(to_player, 0) << "the player straight ahead";
  ASSERT_TRUE(bearing > 8190 || bearing < -8190) << "the walk-to point off to one side";
  EXPECT_EQ(giant.goal_anim_state, bearing > 0 ? kTurnRight : kTurnLeft);
}

// Its head eases toward the player it sees, a frame at a time, as the common head turn does.
TEST_F(GiantBoss, TurnsItsHeadTowardThePlayer) {
  Item& giant = creature();
  for (const int16_t off : {3000, -3000}) {
    Pose(kCrush, 0, 0, kMoodAttack);
    slot().flags = 1;
    slot().head_rotation = 0;
    CreatureAiInfo info;
    giant.pos.y_rot = 0;
    GetCreatureInfo(&giant, &info);
    giant.pos.y_rot = static_cast<uint16_t>(info.angle - off);
    GetCreatureInfo(&giant, &info);
    ASSERT_TRUE(info.ahead);
    int16_t expected = 0;
    EaseHeadRotation(&expected, info.angle);
    ASSERT_NE(expected, 0);
    GiantBossControl(item_);
    EXPECT_EQ(slot().head_rotation, expected) << off;
  }
}

// Its parts fly twice as fast as any other creature's: speeds and fall speeds up to 255.
TEST_F(GiantBoss, ItsPartsFlyFast) {
  Item& giant = creature();
  giant.mesh_bits = ~0u;
  level_.ResetEffects();
  const int32_t seed = 4321;
  SeedControlRandom(seed);
  std::vector<int32_t> r;
  for (int n = 0; n < 3 * kGiantMeshes; ++n) r.push_back(NextControlRandom());
  SeedControlRandom(seed);
  ExplodeItemMeshes(item_, ~0u, 250);
  std::vector<int16_t> parts;
  for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active) {
    parts.insert(parts.begin(), fx);  // newest first
  }
  ASSERT_EQ(parts.size(), static_cast<size_t>(kGiantMeshes));
  for (size_t n = 0; n < parts.size(); ++n) {
    EXPECT_EQ(Effects[parts[n]].speed, r[3 * n + 1] >> 7) << n;
    EXPECT_EQ(Effects[parts[n]].fall_speed, -(r[3 * n + 2] >> 7)) << n;
  }
}

// On its feet: stand, aim and volley lie down; flight lands; the landing waits for its floor.
TEST_F(FlyingBoss, OnFootEachStateGoesWhereItShould) {
  const struct {
    int16_t state;
    int32_t above;  // its floor below it by this much
    int16_t goal;
    bool item_flags_cleared;
    bool counter_cleared;
    bool falling;
  } cases[] = {
      {kFStand, 0, kFLie, true, true, false},   {kFAim, 0, kFLie, true, true, false},
      {kFVolley, 0, kFLie, true, true, false},  {kFFly, 0, kFLand, false, true, false},
      {kFLand, 500, kFLand, false, false, true}, {kFLand, 0, kFLie, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.state << " " << c.above);
    Enter(c.state, 150);
    RewindOf(creature());
    creature().pos.y = creature().floor - c.above;
    creature().flags = static_cast<uint16_t>(creature().flags | kItemCodeBits);
    slot().flags = 7;
    FlyingBossControl(item_);
    EXPECT_EQ(creature().goal_anim_state, c.goal);
    if (c.falling) EXPECT_EQ(creature().speed, 0);
    EXPECT_EQ(creature().flags & kItemCodeBits, c.item_flags_cleared ? 0 : kItemCodeBits);
    EXPECT_EQ(slot().flags & 0x7fff, c.counter_cleared ? 1 : 8);
    EXPECT_EQ((creature().status & kStatusGravity) != 0, c.falling);
  }
}

// Aiming in flight, a required state is taken before the shot is thought of.
TEST_F(FlyingBoss, AimingTakesTheRequiredStateFirst) {
  Settle();
  const struct {
    int16_t required;
    bool in_sight;
    int16_t goal;
  } cases[] = {{kFFly, true, kFFly}, {kFFly, false, kFFly}, {0, true, kFVolley}, {0, false, kFStand}};
  for (const auto& c : cases) {
    Enter(kFAim, 300);
    RewindOf(creature());
    creature().required_anim_state = c.required;
    creature().pos.y_rot = c.in_sight ? 0x8000 : 0;
    FlyingBossTurnOffset = 0;
    FlyingBossControl(item_);
    EXPECT_EQ(creature().goal_anim_state, c.goal) << c.required << " " << c.in_sight;
  }
}

// Its bearing to the player as the frame finds it, for a heading.
int16_t BearingFrom(Item& item, uint16_t heading) {
  item.pos.y_rot = heading;
  CreatureAiInfo info;
  GetCreatureInfo(&item, &info);
  return info.angle;
}

// It sees to shoot within 5460 either side: on foot it keeps shooting or runs, in flight it
// fires its volley or stands; the neck turns against the head.
TEST_F(FlyingBoss, ItsAimConeEndsAt5460) {
  Settle();
  Item& boss = creature();
  // Headings that put the player at exactly these bearings.
  const auto heading_for = [&](int16_t bearing) {
    for (int32_t h = 0; h < 65536; ++h) {
      if (BearingFrom(boss, static_cast<uint16_t>(h)) == bearing) return static_cast<uint16_t>(h);
    }
    ADD_FAILURE() << "no heading gives " << bearing;
    return uint16_t{0};
  };
  const struct {
    int16_t bearing;
    bool shoots;
  } cases[] = {{5459, true}, {5460, false}, {-5459, true}, {-5460, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bearing);
    const uint16_t heading = heading_for(c.bearing);
    Enter(kFShoot, 150);
    RewindOf(creature());
    boss.pos.y_rot = heading;
    slot().flags = 0;
    FlyingBossTurnOffset = 0;
    FlyingBossControl(item_);
    EXPECT_EQ(boss.goal_anim_state, c.shoots ? kFShoot : kFRun) << "on foot";
    EXPECT_EQ(slot().neck_rotation, -c.bearing);
    Enter(kFAim, 300);
    RewindOf(creature());
    boss.pos.y_rot = heading;
    FlyingBossTurnOffset = 0;
    FlyingBossControl(item_);
    EXPECT_EQ(boss.goal_anim_state, c.shoots ? kFVolley : kFStand) << "in flight";
  }
}

// On foot it turns toward its point by at most 1092 a frame, leaning into the turn as it runs,
// and a turn offset left from its flight is folded into its heading.
TEST_F(FlyingBoss, OnFootItTurnsBy1092AndTakesInItsTurnOffset) {
  Settle();
  Item& boss = creature();
  for (const int16_t offset : {0, 500}) {
    SCOPED_TRACE(offset);
    Enter(kFRun, 150);
    slot().flags = 0;
    FlyingBossTurnOffset = 0;
    FlyingBossControl(item_);  // settles its walk-to point
    Enter(kFRun, 150);
    const CreatureSlot& s = slot();
    const auto to_target =
        static_cast<uint16_t>(FixedAtan2(s.target.z - boss.pos.z, s.target.x - boss.pos.x));
    const auto heading = static_cast<uint16_t>(to_target - 8000);
    boss.pos.y_rot = heading;
    boss.pos.z_rot = 0;
    boss.speed = 40;
    slot().flags = 0;
    FlyingBossTurnOffset = offset;
    FlyingBossControl(item_);
    EXPECT_EQ(static_cast<int16_t>(boss.pos.y_rot - heading), 1092 + offset);
    EXPECT_EQ(FlyingBossTurnOffset, 0);
    EXPECT_GT(static_cast<int16_t>(boss.pos.z_rot), 0) << "it leans into the turn";
  }
}

// In state 3 it fires bolts, never fireballs; the head then takes the shot's pitch.
TEST_F(FlyingBoss, RunningItFiresBoltsAndTakesTheirPitch) {
  Settle();
  for (const int16_t state : {kFRun, kFShoot}) {
    SCOPED_TRACE(state);
    Enter(state, 150);
    creature().pos.y_rot = 0x8000;
    slot().flags = 20;
    slot().head_rotation = 0;
    FlyingBossControl(item_);
    ASSERT_EQ(EffectCount(kBoltEffect), 1);
    EXPECT_EQ(EffectCount(kFireballEffect), 0);
    const Effect& bolt = Effects[NextActiveEffect];
    ASSERT_NE(bolt.pos.x_rot, 0);
    EXPECT_EQ(slot().head_rotation, static_cast<int16_t>(bolt.pos.x_rot));
  }
}

// Between shots the head's pitch eases back by an eighth a frame, truncated toward zero.
TEST_F(FlyingBoss, ItsPitchEasesBackByAnEighth) {
  Settle();
  const struct {
    int16_t before, after;
  } cases[] = {{1000, 875}, {-1001, -875}, {8, 7}, {-9, -7}};
  for (const auto& c : cases) {
    Enter(kFShoot, 150);
    creature().pos.y_rot = 0x8000;
    slot().flags = 1;
    slot().head_rotation = c.before;
    FlyingBossControl(item_);
    EXPECT_EQ(slot().head_rotation, c.after) << c.before;
  }
}

// The volley's second and third fireballs turn aside by a quarter of a number each about the
// first's aim; the head takes the first's pitch.
TEST_F(FlyingBoss, TheVolleySpreadsByAQuarterOfANumber) {
  Settle();
  const auto draws_from = [](int32_t seed) {
    SeedControlRandom(seed);
    std::vector<int32_t> r;
    for (int n = 0; n < 9; ++n) r.push_back(NextControlRandom());
    return r;
  };
  // Seeds whose spreads a quarter cuts short: one just short of a step up, one on a step down.
  int32_t up = 1, down = 1;
  while (!((draws_from(up)[5] - 16384) > 0 && (draws_from(up)[5] - 16384) % 4 == 3)) ++up;
  while (!((draws_from(down)[8] - 16384) < 0 && (draws_from(down)[8] - 16384) % 4 == 0)) ++down;
  for (const int32_t seed : {17, 23456, up, down}) {
    SCOPED_TRACE(seed);
    Enter(kFVolley, 300);
    slot().head_rotation = 0;
    SeedControlRandom(seed);
    std::vector<int32_t> r;
    for (int n = 0; n < 9; ++n) r.push_back(NextControlRandom());
    SeedControlRandom(seed);
    FlyingBossControl(item_);
    std::vector<int16_t> shots;
    for (int16_t fx = NextActiveEffect; fx != kNoItem; fx = Effects[fx].next_active) {
      if (Effects[fx].object_number == kFireballEffect) shots.insert(shots.begin(), fx);
    }
    ASSERT_EQ(shots.size(), 3u);
    // Draws: the mood's; the first's aim (two); then for each other its aim (two) and spread.
    const auto aim = [&](int n) { return (r[n] - 16384) / 64; };
    const uint16_t first = Effects[shots[0]].pos.y_rot;
    EXPECT_EQ(static_cast<uint16_t>(Effects[shots[1]].pos.y_rot - first),
              static_cast<uint16_t>(aim(4) - aim(2) + (r[5] - 16384) / 4));
    EXPECT_EQ(static_cast<uint16_t>(Effects[shots[2]].pos.y_rot - first),
              static_cast<uint16_t>(aim(7) - aim(2) + (r[8] - 16384) / 4));
    EXPECT_EQ(slot().head_rotation, static_cast<int16_t>(Effects[shots[0]].pos.x_rot));
  }
}


// In flight with the player in its sights, a draw below 256 ends its wish to fly (256 does
// not); it then stands once it is down on its floor, not before.
TEST_F(FlyingBoss, StopsWantingToFlyOnADrawBelow256AndStandsOnItsFloor) {
  const struct {
    int32_t draw, above;
    bool wants;
    int16_t goal;
  } cases[] = {{255, 0, false, kFStand}, {255, 1500, false, kFFly}, {256, 0, true, kFFly}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.draw << " " << c.above);
    Enter(kFFly, 300);
    RewindOf(creature());
    creature().pos.y = creature().floor - c.above;
    creature().pos.y_rot = 0x8000;
    FlyingBossTurnOffset = 0;
    slot().flags = 0x8000;
    SeedNextDraw(c.draw, c.draw + 1);
    FlyingBossControl(item_);
    EXPECT_EQ(slot().flags & 0x8000, c.wants ? 0x8000 : 0);
    EXPECT_EQ(creature().goal_anim_state, c.goal);
  }
}

// A strong player near it: a draw below 16384 crushes, from 16384 it sweeps.
TEST_F(GiantBoss, ChoosesItsBlowAtTheMiddleDraw) {
  for (const int32_t draw : {16383, 16384}) {
    Pose(kStand, 0, 0, kMoodAttack);
    creature().pos.y_rot = 0;
    CreatureFrame frame = Bearing(0, 2000 * 2000);
    SeedNextDraw(draw, draw + 1);
    Switch(kGiantBoss, &frame);
    EXPECT_EQ(creature().goal_anim_state, draw < 16384 ? kCrush : kSweep) << draw;
  }
}

}  // namespace

// --- Saves --------------------------------------------------------------------------------

// A corridor with the giant inside a container (activation bits 4) and the flying boss.
struct BossLevel {
  BoxPlan plan{{".", ".", ".", ".", ".", "."}};
  testsupport::CreatureLevel level;
  int16_t container = -1, giant = -1, flier = -1;

  bool Load() {
    auto description = testsupport::PlannedLevel(plan, {});
    tools::AddCreatureFigure(description, tools::GiantBossFigure());
    tools::AddCreatureFigure(description, tools::FlyingBossFigure());
    tools::AddCreatureFigure(description, tools::HeldPlayerFigure());
    tools::AddCreatureFigure(description,
                             tools::KindFigure(163, 24, {{0}, {1, 0, 8, -1, true}}));
    container = testsupport::PlaceCreature(description, plan, 163, 0, 5, 0);
    description.items.back().flags = 4 << 9;
    flier = testsupport::PlaceCreature(description, plan, tools::kFlyingBossObject, 0, 3, 0);
    if (!level.Load(description)) return false;
    giant = ContainedCreature(&Items[container]);
    return giant != -1;
  }
};

// Saved mid-fight, each boss comes back awake with its slot's bytes: the giant half way
// through a turn (its start frame in the flags), the flying boss lying with its counter and
// its wish to fly.
TEST(BossSave, ALevelSavedMidFightRestoresEachBoss) {
  std::vector<uint8_t> buffer(kSaveStateBytes);
  struct Kept {
    CreatureSlot slot;
    int16_t hit_points, state;
  };
  Kept kept[2]{};
  int16_t numbers[2]{};
  {
    BossLevel boss;
    ASSERT_TRUE(boss.Load());
    Items[boss.container].flags |= kItemOneShot;
    ActivateItem(boss.container);
    CreatureContainerControl(boss.container);
    ActivateItem(boss.flier);
    ASSERT_EQ(UnpauseBaddie(boss.flier, 1), 1);
    numbers[0] = boss.giant;
    numbers[1] = boss.flier;
    for (int f = 0; f < 20; ++f) {
      GiantBossControl(boss.giant);
      FlyingBossControl(boss.flier);
    }
    Item& giant = Items[boss.giant];
    giant.current_anim_state = 3;
    CreatureSlot& g = *CreatureSlotOf(&giant);
    g.flags = 41;
    g.head_rotation = 1234;
    g.mood = kMoodAttack;
    Item& flier = Items[boss.flier];
    flier.current_anim_state = 5;
    flier.hit_points = -16384;
    CreatureSlot& l = *CreatureSlotOf(&flier);
    l.flags = 0x8000 | 300;
    l.head_rotation = -700;
    l.neck_rotation = 2100;
    l.maximum_turn = 910;
    l.mood = kMoodStalk;
    for (int n = 0; n < 2; ++n) {
      const Item& item = Items[numbers[n]];
      kept[n] = {*CreatureSlotOf(&item), item.hit_points, item.current_anim_state};
    }
    WriteSavedState(buffer.data());
  }
  BossLevel boss;
  ASSERT_TRUE(boss.Load());
  ASSERT_EQ(boss.giant, numbers[0]);
  SavedState state;
  ASSERT_TRUE(ReadSavedState(buffer.data(), &state));
  ApplySavedState(state);
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    const Item& item = Items[numbers[n]];
    const CreatureSlot* slot = CreatureSlotOf(&item);
    ASSERT_NE(slot, nullptr);
    EXPECT_NE(item.status & kStatusActive, 0);
    EXPECT_EQ(item.hit_points, kept[n].hit_points);
    EXPECT_EQ(item.current_anim_state, kept[n].state);
    EXPECT_EQ(slot->flags, kept[n].slot.flags);
    EXPECT_EQ(slot->head_rotation, kept[n].slot.head_rotation);
    EXPECT_EQ(slot->neck_rotation, kept[n].slot.neck_rotation);
    EXPECT_EQ(slot->maximum_turn, kept[n].slot.maximum_turn);
    EXPECT_EQ(slot->mood, kept[n].slot.mood);
  }
  EXPECT_EQ(CreatureSlotsInUse, 2);
}
