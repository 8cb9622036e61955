// Shots, flashes, bolts, fireballs and bursting bodies: their hit chances, what they leave
// where they strike, the damage they do, and the parts a body bursts into.
#include "world/creatures/creature_shots.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "base/fixed_point.h"
#include "platform/game_system.h"
#include "render/item_draw.h"
#include "tests/world/creatures/creature_levels.h"
#include "tests/world/creatures/creature_sounds.h"
#include "tools/creature_figure.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/floor.h"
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
    if (sounds_) testsupport::CreatureSounds::AddTo(description);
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
  // Set by a fixture that hears sounds, before the level loads.
  bool sounds_ = false;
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

// The same corridor with a sound driver, so that the sounds asked for can be told.
class ShotRules : public CreatureShots {
 protected:
  ShotRules() { sounds_ = true; }
  static std::vector<int> At(const Position3D& at) {
    return testsupport::CreatureSounds::At(at);
  }
  // Effects of `object` about now.
  static std::vector<int16_t> Active(int16_t object) {
    std::vector<int16_t> found;
    for (int16_t fx = NextActiveEffect; fx != -1; fx = Effects[fx].next_active) {
      if (Effects[fx].object_number == object) found.push_back(fx);
    }
    return found;
  }
  void Fresh() {
    level_.ResetEffects();
    testsupport::CreatureSounds::Clear();
    PlayerItem->hit_points = 1000;
    PlayerItem->status &= ~kStatusHit;
    Player.hit_effect_count = 0;
    Player.hit_effect_source = nullptr;
  }
  testsupport::CreatureSounds sounds_on_;
};

// A shot whose first control number is r hits exactly while r < (51380224 - d) / 1568 - 8192,
// and draws that one control number whether it hits or not.
TEST_F(ShotRules, AShotHitsBelowItsChance) {
  Load(BoxPlan{{".", ".", "."}});
  for (const int32_t low : {0, 9000, 17000, 24000}) {
    const int32_t seed = testsupport::SeedNextDraw(low, low + 300);
    const int32_t r = NextControlRandom();
    // The squared distance at which the chance is r + 1.
    const int32_t edge = kShootRange - (r + 1 + 8192) * 1568;
    struct Case {
      int32_t distance;
      int hit;
    };
    for (const Case c : {Case{edge - 1568, 1}, Case{edge, 1}, Case{edge + 1, 0},
                         Case{edge + 1568, 0}}) {
      SCOPED_TRACE(testing::Message() << "r " << r << ", distance " << c.distance);
      Fresh();
      SeedControlRandom(seed);
      EXPECT_EQ(ShootAtPlayer(&gunman(), c.distance, &kGun, 0), c.hit);
      EXPECT_EQ(testsupport::DrawsSince(seed), 1);
    }
  }
}

// A hit puts blood at the player's joint drawn from the drawing generator, moving with the
// player, sounds 50 at the player and flashes at the gun.
TEST_F(ShotRules, AHitBleedsAndSounds) {
  Load(BoxPlan{{".", ".", "."}});
  Item& player = *PlayerItem;
  player.speed = 12;
  player.pos.y_rot = 0x1234;
  for (const int32_t draw_seed : {5, 77, 901}) {
    SCOPED_TRACE(draw_seed);
    Fresh();
    SeedDrawRandom(draw_seed);
    const int joint = (NextDrawRandom() * 15) >> 15;
    JointPoint at{0, 0, 0};
    GetJointPosition(PlayerItem, &at, joint);
    SeedDrawRandom(draw_seed);
    testsupport::SeedNextDraw(0, 100);
    ASSERT_EQ(ShootAtPlayer(&gunman(), 0, &kGun, 0), 1);
    const auto blood = Active(kBloodObject);
    ASSERT_EQ(blood.size(), 1u);
    const Effect& b = Effects[blood[0]];
    EXPECT_EQ(b.pos.x, at.x);
    EXPECT_EQ(b.pos.y, at.y);
    EXPECT_EQ(b.pos.z, at.z);
    EXPECT_EQ(b.speed, 12);
    EXPECT_EQ(b.pos.y_rot, 0x1234);
    EXPECT_EQ(b.room_number, player.room_number);
    EXPECT_EQ(At(player.pos), std::vector<int>{50});
    EXPECT_EQ(Active(kGunFlashEffect).size(), 1u);
    EXPECT_EQ(Active(kRicochetObject).size(), 0u);
  }
}

// A miss strikes a ricochet at the player's floor, x and z each moved by
// ((r - 16384) x 512) / 32767 with two numbers of the drawing generator, and flashes at the
// gun.
TEST_F(ShotRules, AMissRicochetsByThePlayer) {
  Load(BoxPlan{{".", ".", "."}});
  Item& player = *PlayerItem;
  player.pos.y -= 300;  // in the air over the floor
  for (const int32_t draw_seed : {3, 40, 512}) {
    SCOPED_TRACE(draw_seed);
    Fresh();
    SeedDrawRandom(draw_seed);
    const int32_t r1 = NextDrawRandom();
    const int32_t r2 = NextDrawRandom();
    SeedDrawRandom(draw_seed);
    testsupport::SeedNextDraw(30000, 32768);
    ASSERT_EQ(ShootAtPlayer(&gunman(), 0, &kGun, 0), 0);
    const auto ricochets = Active(kRicochetObject);
    ASSERT_EQ(ricochets.size(), 1u);
    const Effect& hit = Effects[ricochets[0]];
    EXPECT_EQ(hit.pos.x, player.pos.x + ((r1 - 16384) * 512) / 32767);
    EXPECT_EQ(hit.pos.z, player.pos.z + ((r2 - 16384) * 512) / 32767);
    EXPECT_EQ(hit.pos.y, player.floor);
    EXPECT_EQ(hit.room_number, player.room_number);
    EXPECT_EQ(At(hit.pos), std::vector<int>{10});
    EXPECT_EQ(Active(kBloodObject).size(), 0u);
    EXPECT_EQ(Active(kGunFlashEffect).size(), 1u);
  }
}

// A flash turns to a fresh control number each frame it lasts.
TEST_F(ShotRules, AFlashFlickers) {
  Load(BoxPlan{{".", ".", "."}});
  Fresh();
  const int16_t fx = CreateGunFlash(100, -200, 300, 0, 0x700, 0);
  ASSERT_NE(fx, -1);
  EXPECT_EQ(Effects[fx].object_number, kGunFlashEffect);
  EXPECT_EQ(Effects[fx].shade, 4096);
  EXPECT_EQ(Effects[fx].pos.x_rot, 0);
  EXPECT_EQ(Effects[fx].pos.z_rot, 0);
  SeedControlRandom(321);
  const int32_t r = NextControlRandom();
  SeedControlRandom(321);
  GunFlashControl(fx);
  EXPECT_EQ(Effects[fx].pos.z_rot, static_cast<uint16_t>(r));
}

// The player's head height is what must be in sight: a ledge across the corridor at exactly
// that height, one unit higher or lower than the line decides.
TEST_F(ShotRules, TheLineOfSightRunsAtHeadHeight) {
  // The ledge on the middle square rises 768.
  Load(BoxPlan{{".", "3", "."}});
  PlayerItem->pos.x = gunman().pos.x;
  PlayerItem->pos.z = PlanMiddle(2);
  CreatureAiInfo info;
  info.ahead = 1;
  info.distance = 2048 * 2048;
  struct Case {
    int32_t y;  // of both feet
    int sees;
  };
  for (const Case c : {Case{-1, 1}, Case{0, 1}, Case{1, 0}}) {
    gunman().pos.y = c.y;
    PlayerItem->pos.y = c.y;
    EXPECT_EQ(CanShootPlayer(&gunman(), &info), c.sees) << c.y;
  }
}

// Aimed at a quarter of the body height below the top of the player's frame, then scattered
// by (r - 16384) / 64 in pitch and heading, the pitch number drawn first.
TEST_F(ShotRules, AProjectileAimsAtTheUpperBody) {
  Load(BoxPlan{{".", ".", ".", "."}});
  PlayerItem->pos.z = PlanMiddle(3);
  PlayerItem->pos.x += 300;
  const int16_t* bounds = GetFrameBounds(PlayerItem);
  // Besides plain seeds, numbers where a scatter of 63 / 64 rounds toward zero, either way.
  using Range = testsupport::DrawRange;
  const int32_t seeds[] = {1, 8, 1000, testsupport::SeedDraws({{16447, 16448}}),
                           testsupport::SeedDraws({Range{}, {16447, 16448}}),
                           testsupport::SeedDraws({{16321, 16322}}),
                           testsupport::SeedDraws({Range{}, {16321, 16322}})};
  for (const int32_t seed : seeds) {
    SCOPED_TRACE(seed);
    Fresh();
    SeedControlRandom(seed);
    const int32_t r1 = NextControlRandom();
    const int32_t r2 = NextControlRandom();
    SeedControlRandom(seed);
    const int32_t x = PlanMiddle(0), y = -900, z = PlanMiddle(0);
    const int16_t fx = SpawnFireball(x, y, z, 0, 0x4000, 0);
    ASSERT_NE(fx, -1);
    const int32_t dx = PlayerItem->pos.x - x, dz = PlayerItem->pos.z - z;
    const int32_t dy =
        PlayerItem->pos.y - y + bounds[3] + (3 * (bounds[2] - bounds[3])) / 4;
    const auto pitch = static_cast<uint16_t>(
        -FixedAtan2(static_cast<int32_t>(IntSqrt(static_cast<uint32_t>(dx * dx + dz * dz))), dy) +
        (r1 - 16384) / 64);
    const auto heading = static_cast<uint16_t>(FixedAtan2(dz, dx) + (r2 - 16384) / 64);
    EXPECT_EQ(Effects[fx].pos.x_rot, pitch);
    EXPECT_EQ(Effects[fx].pos.y_rot, heading);
    EXPECT_EQ(Effects[fx].shade, 4096);
    EXPECT_EQ(Effects[fx].pos.z_rot, 0);
  }
  const int16_t bolt = SpawnBolt(PlanMiddle(0), -900, PlanMiddle(0), 0, 0, 0);
  EXPECT_EQ(Effects[bolt].shade, 3584);
}

// A projectile flies along its pitch and heading: y by sin(-pitch), the rest by cos(pitch)
// split between z (cos heading) and x (sin heading).
TEST_F(ShotRules, AProjectileFliesAlongItsAim) {
  Load(BoxPlan{{"...", "...", "..."}});
  PlayerItem->pos.x = PlanMiddle(2);
  PlayerItem->pos.z = PlanMiddle(2);
  for (const int16_t object : {kBoltEffect, kFireballEffect}) {
    Fresh();
    const int16_t fx = Place(object, PlanMiddle(0), -1000, PlanMiddle(0), 200);
    Effects[fx].pos.x_rot = 0x1000;
    Effects[fx].pos.y_rot = 0x2800;
    ProjectileControl(fx);
    const int32_t d = (FixedCos(0x1000) * 200) >> 14;
    EXPECT_EQ(Effects[fx].pos.y, -1000 + ((FixedSin(-0x1000) * 200) >> 14));
    EXPECT_EQ(Effects[fx].pos.z, PlanMiddle(0) + ((FixedCos(0x2800) * d) >> 14));
    EXPECT_EQ(Effects[fx].pos.x, PlanMiddle(0) + ((FixedSin(0x2800) * d) >> 14));
    EXPECT_EQ(Effects[fx].object_number, object) << "still flying";
  }
}

// A projectile reaches the player within 200 (a bolt: 30, blood, sound 50; a fireball: 100,
// an explosion, sound 31 at a player who lives on and a jolt of 5 frames, sound 104 at it);
// each then takes the player's heading and speed. Striking a wall: a bolt sounds 10, a
// fireball 104.
TEST_F(ShotRules, AProjectileThatReachesThePlayer) {
  Load(BoxPlan{{"...", "...", "..."}});
  Item& player = *PlayerItem;
  player.pos.x = PlanMiddle(1);
  player.pos.z = PlanMiddle(1);
  player.pos.y_rot = 0x3000;
  player.speed = 9;
  struct Case {
    const char* what;
    int16_t object;
    int32_t dx;
    int16_t hit_points;
    int32_t loss;
    int16_t becomes;
    std::vector<int> at_player, at_it;
    bool jolt;
  };
  const Case cases[] = {
      {"bolt at 200", kBoltEffect, 200, 1000, 30, kBloodObject, {}, {50}, false},
      {"bolt at 201", kBoltEffect, 201, 1000, 0, kBoltEffect, {}, {}, false},
      {"fireball at 200", kFireballEffect, -200, 1000, 100, kExplosionObject, {31}, {104}, true},
      {"fireball at 201", kFireballEffect, -201, 1000, 0, kFireballEffect, {}, {}, false},
      {"fireball that kills", kFireballEffect, 0, 100, 100, kExplosionObject, {}, {104}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    player.hit_points = c.hit_points;
    const int16_t fx = Place(c.object, player.pos.x + c.dx, player.pos.y - 32, player.pos.z);
    Effects[fx].frame_number = 3;
    Effects[fx].counter = 4;
    ProjectileControl(fx);
    const Effect& e = Effects[fx];
    EXPECT_EQ(e.object_number, c.becomes);
    EXPECT_EQ(c.hit_points - player.hit_points, c.loss);
    EXPECT_EQ((player.status & kStatusHit) != 0, c.loss != 0);
    EXPECT_EQ(At(player.pos), c.at_player);
    EXPECT_EQ(At(e.pos), c.at_it);
    EXPECT_EQ(Player.hit_effect_count, c.jolt ? 5 : 0);
    EXPECT_EQ(Player.hit_effect_source, c.jolt ? &e.pos : nullptr);
    if (c.loss != 0) {
      EXPECT_EQ(e.pos.y_rot, 0x3000);
      EXPECT_EQ(e.speed, 9);
      EXPECT_EQ(e.frame_number, 0);
      EXPECT_EQ(e.counter, 0);
    }
  }
  for (const auto& [object, sound] : {std::pair{kBoltEffect, 10}, std::pair{kFireballEffect, 104}}) {
    Fresh();
    const int16_t fx = Place(object, PlanMiddle(0), 0, PlanMiddle(0));
    ProjectileControl(fx);
    EXPECT_EQ(At(Effects[fx].pos), std::vector<int>{sound}) << object;
  }
}

// The three numbers of a part in turn: heading (r - 16384) x 2, speed r >> 8, fall speed
// -(r >> 8); the flying boss's parts r >> 7. The part carries the damage and draws its mesh.
TEST_F(ShotRules, APartFliesOffByThreeNumbers) {
  Load(BoxPlan{{".", ".", "."}});
  const ObjectType kept = ObjectTypeTable[34];
  for (const int16_t object : {int16_t{kGunman}, int16_t{34}}) {
    SCOPED_TRACE(object);
    Fresh();
    ObjectTypeTable[object] = ObjectTypeTable[kGunman];
    gunman().object_number = object;
    gunman().mesh_bits = ~0u;
    gunman().shade = 1234;
    const int shift = object == 34 ? 7 : 8;
    SeedControlRandom(4321);
    const int32_t r1 = NextControlRandom(), r2 = NextControlRandom(), r3 = NextControlRandom();
    SeedControlRandom(4321);
    ExplodeItemMeshes(gunman_, 1u << 2, 7);
    const auto parts = Active(kBodyPartEffect);
    ASSERT_EQ(parts.size(), 1u);
    const Effect& part = Effects[parts[0]];
    EXPECT_EQ(part.pos.y_rot, static_cast<uint16_t>((r1 - 16384) * 2));
    EXPECT_EQ(part.speed, r2 >> shift);
    EXPECT_EQ(part.fall_speed, -(r3 >> shift));
    EXPECT_EQ(part.counter, 7);
    EXPECT_EQ(part.frame_number, ObjectTypeTable[object].first_mesh + 2);
  }
  ObjectTypeTable[34] = kept;
  gunman().object_number = kGunman;
}

// A part tumbles 910 and 1820 a frame, moves along its heading and falls 6 faster each frame;
// rising into the ceiling it is put at the ceiling and its fall speed turned round.
TEST_F(ShotRules, APartBouncesOffTheCeiling) {
  Load(BoxPlan{{".", ".", "."}});
  const int32_t x = PlanMiddle(0), z = PlanMiddle(0);
  int16_t room = 0;
  const Sector* sector = FindSector(x, -1000, z, &room);
  const int32_t ceiling = GetCeiling(sector, x, -1000, z);
  struct Case {
    int16_t fall;  // before the frame
    int32_t y;     // after it
    int16_t fall_after;
  };
  // From 10 below the ceiling: -16 ends on it, -17 one past it.
  for (const Case c : {Case{-16, ceiling, -10}, Case{-17, ceiling, 11}, Case{-40, ceiling, 34}}) {
    SCOPED_TRACE(c.fall);
    Fresh();
    const int16_t fx = Place(kBodyPartEffect, x, ceiling + 10, z, 50);
    Effects[fx].pos.y_rot = 0x2000;
    Effects[fx].pos.x_rot = 100;
    Effects[fx].pos.z_rot = 200;
    Effects[fx].fall_speed = c.fall;
    BodyPartControl(fx);
    const Effect& e = Effects[fx];
    EXPECT_EQ(e.pos.y, c.y);
    EXPECT_EQ(e.fall_speed, c.fall_after);
    EXPECT_EQ(e.pos.x_rot, 100 + 910);
    EXPECT_EQ(e.pos.z_rot, 200 + 1820);
    EXPECT_EQ(e.pos.x, x + ((FixedSin(0x2000) * 50) >> 14));
    EXPECT_EQ(e.pos.z, z + ((FixedCos(0x2000) * 50) >> 14));
  }
}

// A damaging part that lands explodes with sound 104; one that reaches the player within
// twice its damage hurts by its damage, explodes with sound 104 and jolts the player.
TEST_F(ShotRules, ADamagingPart) {
  Load(BoxPlan{{"...", "...", "..."}});
  Item& player = *PlayerItem;
  player.pos.x = PlanMiddle(1);
  player.pos.z = PlanMiddle(1);
  struct Case {
    const char* what;
    int32_t dx;
    int32_t y;  // from the player's feet
    int16_t fall;
    int32_t loss;
    bool explodes, jolt;
  };
  const Case cases[] = {
      {"within twice its damage", 100, -32, -6, 50, true, true},
      {"one past it", 101, -32, -6, 0, false, false},
      {"landing away from the player", 900, -3, 0, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    const int16_t fx = Place(kBodyPartEffect, player.pos.x + c.dx, player.pos.y + c.y, player.pos.z);
    Effects[fx].counter = 50;
    Effects[fx].fall_speed = c.fall;  // -6: it hangs this frame
    BodyPartControl(fx);
    const Effect& e = Effects[fx];
    EXPECT_EQ(1000 - player.hit_points, c.loss);
    EXPECT_EQ((player.status & kStatusHit) != 0, c.loss != 0);
    EXPECT_EQ(e.object_number, c.explodes ? kExplosionObject : kBodyPartEffect);
    EXPECT_EQ(At(e.pos), c.explodes ? std::vector<int>{104} : std::vector<int>{});
    EXPECT_EQ(Player.hit_effect_count, c.jolt ? 5 : 0);
    EXPECT_EQ(Player.hit_effect_source, c.jolt ? &e.pos : nullptr);
  }
}

}  // namespace
