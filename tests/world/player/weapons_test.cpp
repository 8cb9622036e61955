// The player's guns on a written hall with the gun figures: drawing, aiming, firing and
// holstering frame by frame, the choice of a target, shots that hit or ricochet, and the
// control random numbers every shot draws, counted against a recording of the generator.
#include "world/player/weapons.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "frontend/save_games.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "render/fixed_math.h"
#include "tests/world/player/player_level.h"
#include "tools/object_figures.h"
#include "world/camera.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/line_of_sight.h"
#include "world/player/gun_kinds.h"
#include "world/player/player.h"

namespace {

using testsupport::SquareMiddle;

constexpr int16_t kTargetObject = 7;
constexpr int32_t kHallX = 12, kHallZ = 16;
constexpr int32_t kPlayerX = 6 * 1024 + 512, kPlayerZ = 1536;
// A pillar of four squares ahead and right of the player.
constexpr int kPillarX = 8, kPillarZ = 5;

// The control random generator's next numbers from a seed, so that a test knows every
// number a shot draws and fails when one more or one fewer was drawn.
class RandomRecord {
 public:
  explicit RandomRecord(int32_t seed) {
    SeedControlRandom(seed);
    for (int i = 0; i < 256; ++i) values_.push_back(NextControlRandom());
    SeedControlRandom(seed);
  }
  int32_t operator[](int i) const { return values_.at(static_cast<size_t>(base_ + i)); }
  // Checks that exactly `count` numbers were drawn since the last check (by the next few
  // numbers the generator gives), then carries on after those.
  void ExpectDrawn(int count, const std::string& what) {
    for (int k = 0; k < 4; ++k) {
      ASSERT_EQ(NextControlRandom(), (*this)[count + k])
          << what << ": not exactly " << count << " control random numbers drawn";
    }
    base_ += count + 4;
  }

 private:
  std::vector<int32_t> values_;
  int base_ = 0;
};

int16_t HandGunSpread(int32_t r) {
  return static_cast<int16_t>((r - 16384) * 1456 / 65536);
}

class Weapons : public testing::Test {
 protected:
  void SetUp() override {
    tools::LevelDescription level =
        testsupport::LevelOfRooms({testsupport::WalledRoom(0, 0, kHallX, kHallZ, 0, -16)});
    for (int x = kPillarX; x <= kPillarX + 1; ++x) {
      for (int z = kPillarZ; z <= kPillarZ + 1; ++z) {
        level.rooms[0].At(x, z).floor = level.rooms[0].At(x, z).ceiling = kNoHeight / kHeightStep;
      }
    }
    level.items[0].x = kPlayerX;
    level.items[0].z = kPlayerZ;
    tools::TwoStateFigure target;
    target.object = kTargetObject;
    target.mesh = tools::SlabMesh({-150, -900, -150}, {150, 0, 150}, 3);
    tools::AddTwoStateFigure(level, target);
    // Targets: straight ahead far, to the left near, behind the pillar, and far off.
    for (const auto& [x, z] : std::vector<std::pair<int32_t, int32_t>>{
             {kPlayerX, 5 * 1024},
             {kPlayerX - 1000, kPlayerZ + 2400},
             {SquareMiddle(0, kPillarX + 1), SquareMiddle(0, kPillarZ + 3)},
             {kPlayerX, SquareMiddle(0, kHallZ - 2)}}) {
      level.items.push_back(ItemRecord{kTargetObject, 0, x, 0, z, 0, level.items[0].shade, 0});
    }
    tools::AddGunFigures(level);
    ASSERT_TRUE(level_.Load(level));
    effects_.assign(kNumberEffects, Effect{});
    Effects = effects_.data();
    ResetEffectPool();
    SaveGame.kills = 0;
    SaveGame.game_completed = 0;
    // Nothing is a target until a test puts it on the active list. The creature kind's
    // start-up puts it into a frame of its own and turns it; these stand square in their first.
    for (int n = kAhead; n <= kOutOfRange; ++n) {
      Items[n].hit_points = 0;
      Items[n].frame_number = Anims[Items[n].anim_number].first_frame;
      Items[n].pos.y_rot = 0;
    }
  }

  static constexpr int16_t kAhead = 1, kLeftNear = 2, kBehindPillar = 3, kOutOfRange = 4;

  static Item& Target(int16_t n, int16_t hit_points = 6) {
    Item& item = Items[n];
    item.hit_points = hit_points;
    if (!(item.status & kStatusActive)) {
      item.status |= kStatusActive;
      item.next_active = NextActiveItem;
      NextActiveItem = n;
    }
    return item;
  }

  static void Gun(int32_t input) {
    InputFlags = input;
    GunControl();
  }

  // Draws the kind (or switches to it) and waits until it is ready.
  static void Ready(int kind) {
    Player.request_gun_type = static_cast<int16_t>(kind);
    for (int i = 0; i < 200 && !(Player.gun_status == kGunReady && Player.gun_type == kind); ++i) {
      Gun(kInputDraw);
      Gun(0);
    }
    ASSERT_EQ(Player.gun_status, kGunReady);
    ASSERT_EQ(Player.gun_type, kind);
  }

  static int CountEffects(int16_t object) {
    int count = 0;
    for (int16_t n = NextActiveEffect; n != kNoItem; n = Effects[n].next_active) {
      if (Effects[n].object_number == object) ++count;
    }
    return count;
  }

  testsupport::PlayerLevel level_;
  std::vector<Effect> effects_;
};

// Holding action with no target raises both guns and fires: each arm shoots again after its
// recoil, the right arm first in a frame.
TEST_F(Weapons, EachGunKindFiresAtItsRateWhileActionIsHeld) {
  struct Case {
    int kind;
    int first_shot;  // frames of action until the first shot
    int interval;    // frames between shots of one arm
  };
  const Case cases[] = {
      {kGunPistols, 5, 10},
      {kGunMagnums, 5, 10},
      {kGunUzis, 5, 4},
      {kGunShotgun, 14, 26},  // unlocked: raise, fire, recoil down to 0, raise again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    Player.magnum_ammo.ammo = Player.uzi_ammo.ammo = Player.shotgun_ammo.ammo = 500;
    Ready(c.kind);
    std::vector<int> shots;
    const AmmoRecord& ammo = AmmoOf(c.kind);
    int32_t last = ammo.hits + ammo.misses;
    for (int frame = 1; frame <= c.first_shot + 2 * c.interval; ++frame) {
      Gun(kInputAction);
      if (ammo.hits + ammo.misses != last) shots.push_back(frame);
      last = ammo.hits + ammo.misses;
    }
    EXPECT_EQ(shots, (std::vector<int>{c.first_shot, c.first_shot + c.interval,
                                       c.first_shot + 2 * c.interval}));
    Player.gun_status = kHandsFree;
    Player.gun_type = 0;
  }
}

TEST_F(Weapons, TheRightGunFiresFirstAndAnEmptyGunClicksAndAsksForThePistols) {
  Player.uzi_ammo.ammo = 1;
  Ready(kGunUzis);
  for (int i = 0; i < 5; ++i) Gun(kInputAction);
  EXPECT_EQ(Player.uzi_ammo.ammo, 0);
  EXPECT_GT(Player.right_arm.flash, 0) << "the right gun had the last round";
  EXPECT_EQ(Player.left_arm.flash, 0) << "the left gun clicked";
  EXPECT_EQ(Player.left_arm.frame_number, kPistolRecoil) << "a click still recoils";
  EXPECT_EQ(Player.request_gun_type, kGunPistols);
  // The uzis go back into the holsters, then the pistols come out.
  Gun(0);
  EXPECT_EQ(Player.gun_status, kGunUndraw);
  EXPECT_EQ(Player.gun_type, kGunUzis);
  for (int i = 0; i < 200 && Player.gun_type != kGunPistols; ++i) Gun(0);
  EXPECT_EQ(Player.gun_type, kGunPistols);
  EXPECT_EQ(Player.gun_status, kGunDraw);
}

TEST_F(Weapons, AmmunitionCountsDownExceptThePistolsAndAfterTheGameIsCompleted) {
  struct Case {
    int kind;
    int32_t ammo;
    uint8_t completed;
    int result;  // of the shot
    int32_t after;
  };
  const Case cases[] = {
      {kGunPistols, 0, 0, -1, 999}, {kGunMagnums, 3, 0, -1, 2}, {kGunMagnums, 0, 0, 0, 0},
      {kGunUzis, -4, 0, 0, 0},      {kGunUzis, 0, 1, -1, 999},  {kGunShotgun, 1, 0, -1, 0},
      {kGunShotgun, 0, 1, -1, 999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    AmmoRecord& ammo = AmmoOf(c.kind);
    ammo = AmmoRecord{c.ammo, 0, 0};
    SaveGame.game_completed = c.completed;
    Player.request_gun_type = static_cast<int16_t>(c.kind);
    const int16_t angles[2] = {0, 0};
    RandomRecord random(77);
    EXPECT_EQ(FireWeapon(c.kind, nullptr, PlayerItem, angles), c.result);
    EXPECT_EQ(ammo.ammo, c.after);
    EXPECT_EQ(ammo.misses, c.result == -1 ? 1 : 0);
    EXPECT_EQ(Player.request_gun_type, c.result == 0 ? kGunPistols : c.kind);
    // A shot draws its pitch and its yaw even with no target; a click draws nothing.
    random.ExpectDrawn(c.result == 0 ? 0 : 2, "shot");
  }
}

// The spread of a shot: the first number is the pitch's, the second the yaw's; the shot
// ends where the line of sight along it meets the far wall.
TEST_F(Weapons, AMissEndsInARicochetAtTheWall) {
  RandomRecord random(4242);
  const int16_t pitch = HandGunSpread(random[0]);
  const int16_t yaw = HandGunSpread(random[1]);
  const int16_t angles[2] = {0, 0};
  EXPECT_EQ(FireWeapon(kGunPistols, nullptr, PlayerItem, angles), -1);
  random.ExpectDrawn(2, "a missed shot");
  EXPECT_EQ(Player.pistol_ammo.misses, 1);
  EXPECT_EQ(Player.pistol_ammo.hits, 0);
  ASSERT_EQ(CountEffects(kRicochetObject), 1);
  const Effect& fx = Effects[NextActiveEffect];
  // The shot's view turns by the pitch's spread, then the yaw's; its third row is the way
  // the shot goes.
  const Matrix& shot = ViewMatrixCopy;
  EXPECT_EQ(shot.m21, -FixedSin(pitch));
  EXPECT_EQ(shot.m20, FracMul(FixedCos(pitch), FixedSin(yaw)));
  EXPECT_EQ(shot.m22, FracMul(FixedCos(pitch), FixedCos(yaw)));
  // 16384 along it, stopped at the far wall.
  const GameVector start{kPlayerX, -650, kPlayerZ, 0};
  GameVector end{kPlayerX + shot.m20, -650 + shot.m21, kPlayerZ + shot.m22, 0};
  EXPECT_EQ(LineOfSight(&start, &end), 0);
  EXPECT_EQ(fx.pos.x, end.x);
  EXPECT_EQ(fx.pos.y, end.y);
  EXPECT_EQ(fx.pos.z, end.z);
  EXPECT_NEAR(fx.pos.z, (kHallZ - 1) * 1024, 2);
}

TEST_F(Weapons, AHitLowersHitPointsAndCountsAKillOnlyFromPositiveHitPoints) {
  struct Case {
    int kind;
    int16_t hit_points;
    int16_t after;
    int32_t kills;
  };
  const Case cases[] = {
      {kGunPistols, 6, 5, 0},  {kGunPistols, 1, 0, 1},   {kGunMagnums, 2, 0, 1},
      {kGunMagnums, 0, -2, 0}, {kGunShotgun, -3, -7, 0}, {kGunUzis, 7, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hit_points);
    Item& target = Target(kAhead, c.hit_points);
    target.status &= static_cast<uint16_t>(~kStatusHit);
    SaveGame.kills = 0;
    AmmoOf(c.kind) = AmmoRecord{10, 0, 0};
    const int blood = CountEffects(kBloodObject);
    const int16_t angles[2] = {static_cast<int16_t>(PlayerItem->pos.y_rot), 0};
    EXPECT_EQ(FireWeapon(c.kind, &target, PlayerItem, angles), 1);
    EXPECT_EQ(target.hit_points, c.after);
    EXPECT_TRUE(target.status & kStatusHit);
    EXPECT_EQ(SaveGame.kills, c.kills);
    EXPECT_EQ(AmmoOf(c.kind).hits, 1);
    EXPECT_EQ(CountEffects(kBloodObject), blood + 1);
  }
  // The blood starts on the target's near side, on the line of the shot.
  const Effect& fx = Effects[NextActiveEffect];
  EXPECT_NEAR(fx.pos.z, Items[kAhead].pos.z - 498, 40);
}

TEST_F(Weapons, AShotThatPassesTheTargetRicochets) {
  Item& target = Target(kAhead);
  const int16_t angles[2] = {static_cast<int16_t>(PlayerItem->pos.y_rot + 0x2000), 0};
  EXPECT_EQ(FireWeapon(kGunPistols, &target, PlayerItem, angles), -1);
  EXPECT_EQ(target.hit_points, 6);
  EXPECT_EQ(CountEffects(kRicochetObject), 1);
}

// The target nearest the player's facing wins, not the nearest one; one behind a wall is
// never chosen.
TEST_F(Weapons, TheTargetChosenIsTheOneNearestTheFacingInSight) {
  Target(kLeftNear);
  Target(kAhead);
  Target(kOutOfRange);
  FindNewTarget(WeaponTable[kGunPistols]);
  EXPECT_EQ(Player.target, &Items[kAhead]);
  EXPECT_EQ(Player.left_arm.lock, 1);
  EXPECT_EQ(Player.right_arm.lock, 1);

  // Turned toward the pillar, the item behind it would be nearest the facing.
  Items[kAhead].hit_points = 0;
  Target(kBehindPillar);
  GameVector source{kPlayerX, -650, kPlayerZ, 0};
  GameVector hidden;
  GetTargetAimPoint(&Items[kBehindPillar], &hidden);
  EXPECT_EQ(LineOfSight(&source, &hidden), 0);
  int16_t angles[2];
  VectorAngles(hidden.x - kPlayerX, 0, hidden.z - kPlayerZ, angles);
  PlayerItem->pos.y_rot = static_cast<uint16_t>(angles[0]);
  FindNewTarget(WeaponTable[kGunPistols]);
  EXPECT_EQ(Player.target, &Items[kLeftNear]);

  // The torso's turn counts with the heading: turned toward the near one, it wins over the
  // one ahead.
  PlayerItem->pos.y_rot = 0;
  Items[kAhead].hit_points = 6;
  Player.torso_rot_y = -4100;
  FindNewTarget(WeaponTable[kGunPistols]);
  EXPECT_EQ(Player.target, &Items[kLeftNear]);
  Player.torso_rot_y = 0;

  // Nothing in sight within the lock angles: no target.
  PlayerItem->pos.y_rot = 0x8000;
  FindNewTarget(WeaponTable[kGunPistols]);
  EXPECT_EQ(Player.target, nullptr);
  EXPECT_EQ(Player.left_arm.lock, 0);
  EXPECT_EQ(Player.target_angle_y, 0);
}

TEST_F(Weapons, ATargetBehindAWallStaysTheTargetWithTheArmsUnlocked) {
  Item& hidden = Target(kBehindPillar);
  Player.target = &hidden;
  Player.left_arm.lock = Player.right_arm.lock = 1;
  UpdateTargetLock(WeaponTable[kGunPistols]);
  EXPECT_EQ(Player.target, &hidden);
  EXPECT_EQ(Player.left_arm.lock, 0);
  EXPECT_EQ(Player.right_arm.lock, 0);
  EXPECT_NE(Player.target_angle_y, 0) << "the angles are kept while it is hidden";

  // Killing the target clears it.
  KillItem(kBehindPillar);
  EXPECT_EQ(Player.target, nullptr);
}

// An arm already locked keeps its lock over its own wider box: the right arm reaches further
// right than the left.
TEST_F(Weapons, LockedArmsStayLockedInsideTheirOwnAngles) {
  Item& target = Target(kAhead);
  Player.target = &target;
  const WeaponInfo& pistols = WeaponTable[kGunPistols];
  for (const auto& [turn, left, right] : std::vector<std::tuple<int, int16_t, int16_t>>{
           {0, 1, 1}, {-14000, 0, 1}, {14000, 1, 0}, {-32000, 0, 0}}) {
    SCOPED_TRACE(turn);
    PlayerItem->pos.y_rot = static_cast<uint16_t>(turn);
    Player.left_arm.lock = Player.right_arm.lock = 1;
    UpdateTargetLock(pistols);
    EXPECT_EQ(Player.left_arm.lock, left);
    EXPECT_EQ(Player.right_arm.lock, right);
  }
}

TEST_F(Weapons, ArmsTurnTowardTheTargetAtTheAimSpeed) {
  ArmState arm{};
  arm.lock = 1;
  Player.target_angle_y = 5000;
  Player.target_angle_x = -1000;
  arm.rot_z = 33;
  AimArm(WeaponTable[kGunPistols], &arm);
  EXPECT_EQ(arm.rot_y, 1820);
  EXPECT_EQ(arm.rot_x, -1000);
  EXPECT_EQ(arm.rot_z, 0);
  AimArm(WeaponTable[kGunPistols], &arm);
  AimArm(WeaponTable[kGunPistols], &arm);
  EXPECT_EQ(arm.rot_y, 5000);
  arm.lock = 0;
  AimArm(WeaponTable[kGunPistols], &arm);
  EXPECT_EQ(arm.rot_y, 5000 - 1820);
  EXPECT_EQ(arm.rot_x, 0);
}

// Six pellets, each drawing its yaw and pitch, then the two numbers of its shot's spread;
// with 3 shells the last three only draw their own two and click.
TEST_F(Weapons, ShotgunPelletsEachDrawTheirNumbersAndClickWhenTheShellsRunOut) {
  Player.shotgun_ammo.ammo = 50;
  Ready(kGunShotgun);
  Player.shotgun_ammo.ammo = 3;
  for (int i = 0; i < 13; ++i) Gun(kInputAction);
  ASSERT_EQ(Player.left_arm.frame_number, kShotgunAimed);
  RandomRecord random(99);
  Gun(kInputAction);
  random.ExpectDrawn(3 * 4 + 3 * 2, "three pellets and three clicks");
  EXPECT_EQ(Player.shotgun_ammo.ammo, 0);
  EXPECT_EQ(Player.shotgun_ammo.misses, 3);
  EXPECT_EQ(Player.request_gun_type, kGunPistols);
  EXPECT_EQ(Player.left_arm.frame_number, kShotgunRecoil);
  EXPECT_EQ(CountEffects(kRicochetObject), 3);
}

TEST_F(Weapons, ShotgunPelletsHitALockedTarget) {
  Item& target = Target(kAhead, 100);
  Player.shotgun_ammo.ammo = 50;
  Ready(kGunShotgun);
  for (int i = 0; i < 30 && Player.left_arm.frame_number != kShotgunRecoil; ++i) {
    Gun(kInputAction);
  }
  EXPECT_EQ(Player.target, &target);
  EXPECT_EQ(Player.left_arm.lock, 1);
  EXPECT_EQ(Player.shotgun_ammo.ammo, 44);
  EXPECT_EQ(Player.shotgun_ammo.hits + Player.shotgun_ammo.misses, 6);
  EXPECT_GT(Player.shotgun_ammo.hits, 0);
  EXPECT_EQ(target.hit_points, 100 - 4 * Player.shotgun_ammo.hits);
}

std::vector<int16_t> HolsterFrames(int16_t from) {
  Player.left_arm.frame_number = Player.right_arm.frame_number = from;
  Player.gun_status = kGunUndraw;
  std::vector<int16_t> frames;
  for (int i = 0; i < 80 && Player.gun_status == kGunUndraw; ++i) {
    InputFlags = 0;
    GunControl();
    frames.push_back(Player.left_arm.frame_number);
  }
  return frames;
}

std::vector<int16_t> Range(int16_t from, int16_t to) {
  std::vector<int16_t> r;
  for (int16_t f = from; from <= to ? f <= to : f >= to; from <= to ? ++f : --f) r.push_back(f);
  return r;
}

std::vector<int16_t> Join(std::initializer_list<std::vector<int16_t>> parts) {
  std::vector<int16_t> all;
  for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(Weapons, TheShotgunHolstersFromRecoilAndFromFullAim) {
  Player.shotgun_ammo.ammo = 5;
  Ready(kGunShotgun);
  const int32_t shotgun_meshes = ObjectTypeTable[kShotgunObject].first_mesh;
  EXPECT_EQ(HolsterFrames(50), Join({Range(51, 59), {0}, Range(80, 114)}));
  EXPECT_EQ(Player.gun_status, kHandsFree);
  EXPECT_EQ(Player.meshes[kTorsoSlot], MeshPointers[shotgun_meshes + kTorsoSlot])
      << "the shotgun is back on the back";
  EXPECT_EQ(Player.meshes[kRightHandSlot],
            MeshPointers[ObjectTypeTable[kPlayerObject].first_mesh + kRightHandSlot]);

  Ready(kGunShotgun);
  EXPECT_EQ(Player.meshes[kRightHandSlot], MeshPointers[shotgun_meshes + kRightHandSlot]);
  EXPECT_EQ(HolsterFrames(kShotgunAimed), Join({Range(114, 126), Range(80, 114)}));
}

TEST_F(Weapons, HandGunsHolsterFromRecoilOneSideAtATime) {
  Ready(kGunMagnums);
  const int32_t magnum_meshes = ObjectTypeTable[kMagnumsObject].first_mesh;
  EXPECT_EQ(Player.meshes[kLeftHandSlot], MeshPointers[magnum_meshes + kLeftHandSlot]);
  Player.left_arm.rot_y = 3000;
  Player.left_arm.rot_x = -400;
  const std::vector<int16_t> frames = HolsterFrames(28);
  EXPECT_EQ(frames, Join({{4, 3, 2, 1, 0, 23}, Range(22, 6), {0}}));
  EXPECT_EQ(Player.gun_status, kHandsFree);
  EXPECT_EQ(Player.left_arm.rot_y, 0);
  EXPECT_EQ(Player.left_arm.rot_x, 0);
  EXPECT_EQ(Player.meshes[kLeftThighSlot], MeshPointers[magnum_meshes + kLeftThighSlot]);
  EXPECT_EQ(Player.meshes[kRightThighSlot], MeshPointers[magnum_meshes + kRightThighSlot]);
  EXPECT_EQ(Player.meshes[kLeftHandSlot],
            MeshPointers[ObjectTypeTable[kPlayerObject].first_mesh + kLeftHandSlot]);
}

TEST_F(Weapons, ChoosingAnotherGunWhileReadyHolstersFirstAndDrawsItLater) {
  Ready(kGunPistols);
  Player.shotgun_ammo.ammo = 10;
  Player.request_gun_type = kGunShotgun;
  Gun(0);
  EXPECT_EQ(Player.gun_status, kGunUndraw);
  EXPECT_EQ(Player.gun_type, kGunPistols);
  int frames = 0;
  while (Player.gun_status != kHandsFree && frames < 100) {
    Gun(0);
    ++frames;
  }
  ASSERT_EQ(Player.gun_status, kHandsFree);
  EXPECT_EQ(Player.gun_type, kGunPistols) << "the new gun waits for the next frame";
  Gun(0);
  EXPECT_EQ(Player.gun_type, kGunShotgun);
  EXPECT_EQ(Player.gun_status, kGunDraw);
  EXPECT_EQ(Player.left_arm.frame_base, ObjectTypeTable[kShotgunObject].frame_base);
  EXPECT_EQ(Camera.type, kCameraCombat);
}

TEST_F(Weapons, InTheWaterGunsAreHolsteredAndNeverDrawn) {
  Ready(kGunPistols);
  Player.water_status = kUnderWater;
  Gun(0);
  EXPECT_EQ(Player.gun_status, kGunUndraw);
  for (int i = 0; i < 100 && Player.gun_status != kHandsFree; ++i) Gun(kInputDraw);
  EXPECT_EQ(Player.gun_status, kHandsFree);
  for (const int16_t water : {kUnderWater, kAtSurface}) {
    Player.water_status = water;
    Player.request_gun_type = kGunUzis;
    for (int i = 0; i < 10; ++i) Gun(kInputDraw | kInputAction);
    EXPECT_EQ(Player.gun_status, kHandsFree);
    EXPECT_EQ(Player.gun_type, kGunPistols);
  }
}

TEST_F(Weapons, ADeadPlayerDropsTheGunsAtOnce) {
  Ready(kGunPistols);
  PlayerItem->hit_points = 0;
  Gun(kInputDraw);
  EXPECT_EQ(Player.gun_status, kHandsFree);
}

// Drawn through the player's frames: the guns come out of the holsters, the arms raise and
// fire at the target ahead while action is held.
TEST_F(Weapons, DrawingAndShootingThroughThePlayersFrames) {
  Item& target = Target(kAhead, 3);
  // The pistols start in their holsters.
  TakePlayerMeshes(kPistolsObject, 1u << kLeftThighSlot | 1u << kRightThighSlot);
  Player.request_gun_type = kGunPistols;
  level_.Frame(kInputDraw);
  EXPECT_EQ(Player.gun_status, kGunDraw);
  const int32_t pistols = ObjectTypeTable[kPistolsObject].first_mesh;
  for (int i = 0; i < 8; ++i) level_.Frame(0);
  EXPECT_EQ(Player.meshes[kRightHandSlot], MeshPointers[pistols + kRightHandSlot]);
  EXPECT_EQ(Player.meshes[kLeftThighSlot],
            MeshPointers[ObjectTypeTable[kPlayerObject].first_mesh + kLeftThighSlot]);
  for (int i = 0; i < 40 && target.hit_points > 0; ++i) level_.Frame(kInputAction);
  EXPECT_LE(target.hit_points, 0);
  EXPECT_EQ(SaveGame.kills, 1);
  EXPECT_EQ(Player.gun_status, kGunReady);
}

// A level that starts with a gun out puts that gun's meshes in the hands; one that starts
// with the hands free leaves them empty.
TEST_F(Weapons, ANewWeaponOutAtTheStartIsInTheHands) {
  struct Case {
    int16_t gun_type;
    int16_t gun_status;
    int16_t hands_object;
  };
  const Case cases[] = {
      {kGunPistols, kGunReady, kPistolsObject}, {kGunMagnums, kGunReady, kMagnumsObject},
      {kGunUzis, kGunReady, kUzisObject},       {kGunShotgun, kGunReady, kShotgunObject},
      {kGunPistols, kHandsFree, kPlayerObject}, {kGunShotgun, kHandsFree, kPlayerObject},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gun " << c.gun_type << " status " << c.gun_status);
    TakePlayerMeshes(kPlayerObject, 0x7fff);
    Player.gun_type = c.gun_type;
    Player.gun_status = c.gun_status;
    InitialiseNewWeapon();
    const int32_t first = ObjectTypeTable[c.hands_object].first_mesh;
    EXPECT_EQ(Player.meshes[kRightHandSlot], MeshPointers[first + kRightHandSlot]);
    EXPECT_EQ(Player.meshes[kLeftHandSlot], MeshPointers[first + kLeftHandSlot]);
  }
}

// The first frame of a draw already takes the combat camera, for either kind of gun.
TEST_F(Weapons, DrawingTakesTheCombatCameraAtOnce) {
  for (const int kind : {kGunPistols, kGunShotgun}) {
    SCOPED_TRACE(kind);
    Player.gun_status = kHandsFree;
    Player.gun_type = Player.request_gun_type = static_cast<int16_t>(kind);
    Player.shotgun_ammo.ammo = 10;
    Camera.type = kCameraFollow;
    Gun(kInputDraw);
    ASSERT_EQ(Player.gun_status, kGunDraw);
    EXPECT_EQ(Camera.type, kCameraCombat);
  }
}

// With action held the lock follows the target every frame: turned so the target leaves one
// arm's angles, or hidden behind the pillar, the arms let go.
TEST_F(Weapons, HeldActionKeepsTheLockUpToDate) {
  struct Case {
    const char* name;
    uint16_t turn;
    bool behind_pillar;
    int16_t left, right;
  };
  const Case cases[] = {
      {"ahead", 0, false, 1, 1},
      {"turned left of it", static_cast<uint16_t>(-14000), false, 0, 1},
      {"turned right of it", 14000, false, 1, 0},
      {"turned away", 0x8000, false, 0, 0},
      {"behind the pillar", 0, true, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Ready(kGunPistols);
    Item& target = Target(kAhead);
    PlayerItem->pos.y_rot = 0;
    Gun(kInputAction);
    ASSERT_EQ(Player.target, &target);
    ASSERT_EQ(Player.left_arm.lock + Player.right_arm.lock, 2);
    const Position3D at = target.pos;
    if (c.behind_pillar) {
      target.pos.x = SquareMiddle(0, kPillarX);
      target.pos.z = SquareMiddle(0, kPillarZ + 3);
      PlayerItem->pos.y_rot = 0x1000;
    }
    PlayerItem->pos.y_rot = static_cast<uint16_t>(PlayerItem->pos.y_rot + c.turn);
    Gun(kInputAction);
    EXPECT_EQ(Player.left_arm.lock, c.left);
    EXPECT_EQ(Player.right_arm.lock, c.right);
    target.pos = at;
    PlayerItem->pos.y_rot = 0;
    Gun(0);
  }
}

// The head and torso turn with the locked arms: a quarter of both arms' sum, or half of the
// one locked arm, in yaw and pitch alike.
TEST_F(Weapons, HeadAndTorsoFollowTheLockedArms) {
  struct Case {
    uint16_t turn;
    int left, right;  // the weight of each arm, in quarters
  };
  const Case cases[] = {{0, 1, 1}, {static_cast<uint16_t>(-14000), 0, 2}, {14000, 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int16_t>(c.turn));
    Ready(kGunPistols);
    Target(kAhead);
    PlayerItem->pos.y_rot = c.turn;
    for (int i = 0; i < 20; ++i) Gun(kInputAction);
    const ArmState& l = Player.left_arm;
    const ArmState& r = Player.right_arm;
    ASSERT_EQ(l.lock, c.left != 0);
    ASSERT_EQ(r.lock, c.right != 0);
    ASSERT_NE(c.left * l.rot_x + c.right * r.rot_x, 0);
    const int16_t yaw = static_cast<int16_t>((c.left * l.rot_y + c.right * r.rot_y) / 4);
    const int16_t pitch = static_cast<int16_t>((c.left * l.rot_x + c.right * r.rot_x) / 4);
    EXPECT_EQ(Player.head_rot_y, yaw);
    EXPECT_EQ(Player.torso_rot_y, yaw);
    EXPECT_EQ(Player.head_rot_x, pitch);
    EXPECT_EQ(Player.torso_rot_x, pitch);
    PlayerItem->pos.y_rot = 0;
    for (int i = 0; i < 100 && Player.gun_status != kHandsFree; ++i) Gun(kInputDraw);
  }
}

}  // namespace
