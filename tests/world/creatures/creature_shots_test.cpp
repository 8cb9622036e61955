// Shots, flashes, bolts, fireballs and bursting bodies: their hit chances, what they leave
// where they strike, the damage they do, and the parts a body bursts into.
#include "world/creatures/creature_shots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "platform/game_system.h"
#include "tests/world/creatures/creature_levels.h"
#include "tools/creature_figure.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/spheres.h"

namespace {

using testsupport::BoxPlan;
using testsupport::CreatureLevel;
using testsupport::PlanMiddle;

constexpr int kGunman = 27;
const JointOffset kGun{0, 0, 200, 1};

// A gunman of our beast figure on the first square of a corridor along z, facing the player
// two squares on.
class CreatureShots : public testing::Test {
 protected:
  void Load(const BoxPlan& plan, int zi = 0) {
    auto description = PlannedLevel(plan, {kGunman});
    gunman_ = PlaceCreature(description, plan, kGunman, 0, zi);
    ASSERT_TRUE(level_.Load(description));
    gunman().pos.y_rot = 0;
    ASSERT_EQ(UnpauseBaddie(gunman_, 1), 1);
    PlayerItem->hit_points = 1000;
    PlayerItem->status &= ~kStatusHit;
  }
  Item& gunman() { return Items[gunman_]; }

  // An effect of `object` at the point, as a spawner leaves it.
  static int16_t Place(int16_t object, int32_t x, int32_t y, int32_t z, int16_t speed = 0) {
    const int16_t fx = AllocEffect(0);
    Effects[fx].pos = {x, y, z, 0, 0, 0};
    Effects[fx].object_number = object;
    Effects[fx].speed = speed;
    Effects[fx].counter = 0;
    Effects[fx].frame_number = 0;
    return fx;
  }

  CreatureLevel level_;
  int16_t gunman_ = 0;
};

// Point blank three shots in four hit; beyond a squared distance of 38535168 none does.
TEST_F(CreatureShots, HitChanceFallsWithDistance) {
  Load(BoxPlan{{".", ".", "."}});
  SeedControlRandom(99);
  const auto hits = [&](int32_t distance, int shots) {
    int hit = 0;
    for (int i = 0; i < shots; ++i) {
      level_.ResetEffects();
      hit += ShootAtPlayer(&gunman(), distance, &kGun, 0);
    }
    return hit;
  };
  const int point_blank = hits(0, 4000);
  EXPECT_GT(point_blank, 4000 * 72 / 100);
  EXPECT_LT(point_blank, 4000 * 78 / 100);
  for (const int32_t far : {38535168, 40000000, kShootRange, kShootRange + 1, INT32_MAX}) {
    EXPECT_EQ(hits(far, 500), 0) << far;
  }
  const int middling = hits(38535168 / 2, 2000);
  EXPECT_GT(middling, 2000 * 30 / 100);
  EXPECT_LT(middling, 2000 * 45 / 100);
}

// A shot leaves a gun flash at the gun turned by the extra heading, which lasts three frames;
// without a free effect the shot still counts.
TEST_F(CreatureShots, AShotLeavesAFlashAtTheGun) {
  Load(BoxPlan{{".", ".", "."}});
  SeedControlRandom(3);
  ShootAtPlayer(&gunman(), 0, &kGun, 1000);
  std::vector<int16_t> flashes;
  for (int16_t fx = NextActiveEffect; fx != -1; fx = Effects[fx].next_active) {
    if (Effects[fx].object_number == kGunFlashEffect) flashes.push_back(fx);
  }
  ASSERT_EQ(flashes.size(), 1u);
  const Effect& flash = Effects[flashes[0]];
  EXPECT_EQ(flash.pos.x, gunman().pos.x);
  EXPECT_EQ(flash.pos.y, gunman().pos.y - 250);
  EXPECT_EQ(flash.pos.z, gunman().pos.z + 400 + 200);
  EXPECT_EQ(flash.pos.y_rot, 1000);
  EXPECT_EQ(flash.counter, 3);
  for (int frame = 0; frame < 2; ++frame) GunFlashControl(flashes[0]);
  EXPECT_EQ(NextFreeEffect == flashes[0], false);
  GunFlashControl(flashes[0]);
  EXPECT_EQ(NextFreeEffect, flashes[0]) << "freed on its third frame";

  while (AllocEffect(0) != -1) {
  }
  int hits = 0;
  for (int i = 0; i < 100; ++i) hits += ShootAtPlayer(&gunman(), 0, &kGun, 0);
  EXPECT_GT(hits, 50);
}

// The creature shoots only at a player ahead, in range and in sight at head height.
TEST_F(CreatureShots, ShootingNeedsAClearLineOfSight) {
  Load(BoxPlan{{"...", "...", ".#.", "...", "..."}}, 0);
  gunman().pos.x = PlanMiddle(1);
  const auto can_shoot = [&](int xi) {
    PlayerItem->pos.x = PlanMiddle(xi);
    PlayerItem->pos.z = PlanMiddle(4);
    PlayerItem->room_number = 0;
    CreatureAiInfo info;
    GetCreatureInfo(&gunman(), &info);
    return CanShootPlayer(&gunman(), &info);
  };
  EXPECT_EQ(can_shoot(1), 0) << "the pillar stands between";
  gunman().pos.x = PlanMiddle(0);
  EXPECT_EQ(can_shoot(0), 1);
  gunman().pos.y_rot = 0x8000;
  EXPECT_EQ(can_shoot(0), 0) << "facing away";
}

// A fireball bursting 512 from the player takes ((1048576 - 262144) x 100) >> 20 = 75 hit
// points; within 1024 the player is hit, farther it is not.
TEST_F(CreatureShots, AFireballBurstHurtsByDistance) {
  Load(BoxPlan{{"...", "...", "..."}});
  const Item& player = *PlayerItem;
  struct Case {
    int32_t dx;
    int expected;
    bool hit;
  };
  for (const Case& c :
       {Case{512, 75, true}, Case{0, 100, true}, Case{1023, 0, true}, Case{1024, 0, false}}) {
    PlayerItem->hit_points = 1000;
    PlayerItem->status &= ~kStatusHit;
    const int16_t fx = Place(kFireballEffect, player.pos.x + c.dx, player.pos.y, player.pos.z);
    ProjectileControl(fx);
    EXPECT_EQ(Effects[fx].object_number, kExplosionObject) << c.dx;
    EXPECT_EQ(1000 - player.hit_points, c.expected) << c.dx;
    EXPECT_EQ((player.status & kStatusHit) != 0, c.hit) << c.dx;
    FreeEffect(fx);
  }
}

// A bolt striking a wall turns into a ricochet of 6 frames starting 0, 1 or 2 frames early;
// one reaching the player takes 30 hit points and turns to blood.
TEST_F(CreatureShots, BoltsRicochetOffWallsAndHurtThePlayer) {
  Load(BoxPlan{{".", ".", "."}});
  std::set<int16_t> frames;
  SeedControlRandom(17);
  for (int i = 0; i < 100; ++i) {
    const int16_t fx = Place(kBoltEffect, PlanMiddle(0), 0, PlanMiddle(0));
    ProjectileControl(fx);
    ASSERT_EQ(Effects[fx].object_number, kRicochetObject);
    EXPECT_EQ(Effects[fx].counter, 6);
    EXPECT_EQ(Effects[fx].speed, 0);
    frames.insert(Effects[fx].frame_number);
    FreeEffect(fx);
  }
  EXPECT_EQ(frames, (std::set<int16_t>{0, -1, -2}));

  Item& player = *PlayerItem;
  player.pos.y_rot = 0x2000;
  player.speed = 5;
  const int16_t fx = Place(kBoltEffect, player.pos.x, player.pos.y - 32, player.pos.z - 100);
  ProjectileControl(fx);
  EXPECT_EQ(Effects[fx].object_number, kBloodObject);
  EXPECT_EQ(player.hit_points, 1000 - 30);
  EXPECT_NE(player.status & kStatusHit, 0);
  EXPECT_EQ(Effects[fx].pos.y_rot, 0x2000);
  EXPECT_EQ(Effects[fx].speed, 5);
}

// Spawned projectiles fly at the player: aimed within 256 of the straight line, at the
// speed of their kind.
TEST_F(CreatureShots, ProjectilesAreAimedAtThePlayer) {
  Load(BoxPlan{{".", ".", ".", "."}});
  PlayerItem->pos.z = PlanMiddle(3);
  SeedControlRandom(21);
  for (const Spawner spawn : {SpawnBolt, SpawnFireball}) {
    const int16_t fx = spawn(PlanMiddle(0), -500, PlanMiddle(0), 0, 0x4000, 0);
    ASSERT_NE(fx, -1);
    const Effect& e = Effects[fx];
    const int16_t kind = e.object_number;
    EXPECT_EQ(kind, spawn == SpawnBolt ? kBoltEffect : kFireballEffect);
    EXPECT_EQ(e.speed, spawn == SpawnBolt ? 250 : 220);
    EXPECT_LE(std::abs(static_cast<int16_t>(e.pos.y_rot)), 256) << "the player lies along +z";
    // Downward toward a body under the start point.
    EXPECT_LT(static_cast<int16_t>(e.pos.x_rot), 0);
    int frames = 0;
    while (e.object_number == kind && frames < 100) {
      ProjectileControl(fx);
      ++frames;
    }
    EXPECT_NE(e.object_number, kind) << "it struck something within " << frames << " frames";
  }
}

// A burst launches one part per visible mesh of the mask from its joint; harmless parts vanish
// where they land and never hurt, damaging ones explode.
TEST_F(CreatureShots, ABodyBurstsIntoParts) {
  Load(BoxPlan{{".", ".", "."}});
  SeedControlRandom(8);
  Item& body = gunman();
  EXPECT_EQ(ExplodeItemMeshes(gunman_, 1u << 1, 0), 0) << "two meshes still shown";
  EXPECT_EQ(body.mesh_bits & 0b111u, 0b101u);
  const int16_t head = NextActiveEffect;
  ASSERT_NE(head, -1);
  EXPECT_EQ(Effects[head].object_number, kBodyPartEffect);
  EXPECT_EQ(Effects[head].frame_number, ObjectTypeTable[kGunman].first_mesh + 1);
  EXPECT_EQ(Effects[head].pos.x, body.pos.x);
  EXPECT_EQ(Effects[head].pos.y, body.pos.y - 250);
  EXPECT_EQ(Effects[head].pos.z, body.pos.z + 400);
  EXPECT_EQ(ExplodeItemMeshes(gunman_, ~0u, 0), 1);
  EXPECT_EQ(ExplodeItemMeshes(gunman_, ~0u, 0), 1) << "nothing left to burst";

  int parts = 0;
  for (int16_t fx = NextActiveEffect; fx != -1; fx = Effects[fx].next_active) ++parts;
  EXPECT_EQ(parts, 3);
  PlayerItem->pos = body.pos;  // standing in the middle of it
  for (int frame = 0; frame < 200 && NextActiveEffect != -1; ++frame) {
    for (int16_t fx = NextActiveEffect, next; fx != -1; fx = next) {
      next = Effects[fx].next_active;
      EXPECT_EQ(Effects[fx].object_number, kBodyPartEffect);
      BodyPartControl(fx);
    }
  }
  EXPECT_EQ(NextActiveEffect, -1) << "all harmless parts vanished";
  EXPECT_EQ(PlayerItem->hit_points, 1000);

  body.mesh_bits = ~0u;
  PlayerItem->pos.z += 5000;
  ExplodeItemMeshes(gunman_, ~0u, 20);
  std::set<int16_t> ends;
  for (int frame = 0; frame < 200; ++frame) {
    for (int16_t fx = NextActiveEffect, next; fx != -1; fx = next) {
      next = Effects[fx].next_active;
      if (Effects[fx].object_number == kBodyPartEffect) BodyPartControl(fx);
    }
  }
  for (int16_t fx = NextActiveEffect; fx != -1; fx = Effects[fx].next_active) {
    ends.insert(Effects[fx].object_number);
  }
  EXPECT_EQ(ends, (std::set<int16_t>{kExplosionObject}));
}

}  // namespace
