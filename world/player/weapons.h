// The player's guns: the gun control of every player frame, the weapon table, choosing and
// tracking a target, the arms' aim, and one shot with its hit test and damage.
#pragma once

#include <cstdint>

struct Item;
struct GameVector;
struct ArmState;
struct AmmoRecord;

// Gun kinds (`gun_type`). Their meshes come from other object numbers: keep the two apart.
enum GunKind : int16_t {
  kGunNone = 0,
  kGunPistols = 1,
  kGunMagnums = 2,
  kGunUzis = 3,
  kGunShotgun = 4,
};
constexpr int kGunKinds = 5;

// One row per gun kind. Angle boxes are {yaw min, yaw max, pitch min, pitch max}, relative
// to the player and inclusive.
struct WeaponInfo {
  int16_t lock_angles[4];   // where both arms lock onto the target
  int16_t left_angles[4];   // where the left arm, once locked, stays locked
  int16_t right_angles[4];  // the same for the right arm
  int16_t aim_speed;        // angle an arm turns a frame
  int16_t shot_accuracy;    // scale of the random spread of a shot
  int32_t gun_height;       // above the shooter's position, where shots start
  int32_t damage;
  int32_t target_dist;  // the range in which targets are chosen
  int16_t recoil_frame;
  int16_t flash_time;
  int16_t sample_num;  // sound effect of a shot
};
extern const WeaponInfo WeaponTable[kGunKinds];

// Once a frame after the player's collision routine.
void GunControl();
// Resets the arms for the gun now in use.
void InitialiseNewWeapon();
void UpdateTargetLock(const WeaponInfo& weapon);
void FindNewTarget(const WeaponInfo& weapon);
// The point on an item shots aim at, with the item's room.
void GetTargetAimPoint(const Item* item, GameVector* point);
void AimArm(const WeaponInfo& weapon, ArmState* arm);
// gun_type 1 to 4; angles: {yaw, pitch}. 1 hit, -1 miss, 0 no ammunition (a click).
int FireWeapon(int gun_type, Item* target, const Item* shooter, const int16_t angles[2]);
void HitTarget(Item* item, const GameVector* point, int32_t damage);
// The player's ammunition record of a gun kind 1 to 4.
AmmoRecord& AmmoOf(int gun_type);
