/*
 * Runs the player's gun from frame to frame and works out what its shots do. GunControl turns a
 * gun request or the draw key into a status and hands the frame to the routine for that status.
 * FindNewTarget picks an item and goes on to UpdateTargetLock, which leaves the arm locks and
 * target angles in Player, where AimArm reads them. FireWeapon spends a round, tests the shot
 * against the target's spheres and ends in HitTarget or a ricochet. An empty gun makes it request
 * the pistols, and GunControl carries out that change.
 */
#include "world/player/weapons.h"

#include <cstdlib>
#include <initializer_list>

#include "frontend/save_games.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "render/fixed_math.h"
#include "render/item_draw.h"
#include "world/camera.h"
#include "world/effects.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/line_of_sight.h"
#include "world/player/gun_kinds.h"
#include "world/player/player.h"
#include "world/sound_effects.h"
#include "world/spheres.h"

// Angles: 10920 is 60 degrees, 30940 170, 14560 80, 10010 55, 11830 65, 1820 10, 1456 8.
const WeaponInfo WeaponTable[kGunKinds] = {
    {},
    {{-10920, 10920, -10920, 10920},
     {-30940, 10920, -14560, 14560},
     {-10920, 30940, -14560, 14560},
     1820,
     1456,
     650,
     1,
     8192,
     9,
     3,
     8},
    {{-10920, 10920, -10920, 10920},
     {-30940, 10920, -14560, 14560},
     {-10920, 30940, -14560, 14560},
     1820,
     1456,
     650,
     2,
     8192,
     9,
     3,
     44},
    {{-10920, 10920, -10920, 10920},
     {-30940, 10920, -14560, 14560},
     {-10920, 30940, -14560, 14560},
     1820,
     1456,
     650,
     1,
     8192,
     3,
     2,
     43},
    {{-10920, 10920, -10010, 10010},
     {-14560, 14560, -11830, 11830},
     {-14560, 14560, -11830, 11830},
     1820,
     0,
     500,
     4,
     8192,
     9,
     3,
     45},
};

namespace {

constexpr int32_t kAimHeight = 650;  // targets are sought from here, whatever the gun
constexpr int16_t kClickSound = 48;
constexpr int16_t kUnlimitedAmmo = 1000;
constexpr int32_t kShotLength = 16384;
constexpr int16_t kNoBestYaw = 32767;

// Hurt sounds of the object kinds that cry out while they live.
struct HurtSound {
  int16_t object, sound;
};
constexpr HurtSound kHurtSounds[] = {{7, 20},  {8, 16},   {12, 85}, {13, 85},
                                     {16, 95}, {30, 132}, {34, 142}};

bool Inside(const int16_t box[4], const int16_t angles[2]) {
  return angles[0] >= box[0] && angles[0] <= box[1] && angles[1] >= box[2] && angles[1] <= box[3];
}

// Y grows downward, so subtracting the height lifts the point above the player's position.
GameVector AimSource() {
  const Item* item = PlayerItem;
  return GameVector{item->pos.x, item->pos.y - kAimHeight, item->pos.z, item->room_number};
}

// Bearing and elevation from `from` to `to`, less the given heading and pitch.
void RelativeAngles(const GameVector& from, const GameVector& to, int32_t heading, int32_t pitch,
                    int16_t angles[2]) {
  VectorAngles(to.x - from.x, to.y - from.y, to.z - from.z, angles);
  // The casts wrap to 16 bits, so the result is the short way round: a bearing of 32000 less a
  // heading of -32000 is 64000, which becomes -1536.
  angles[0] = static_cast<int16_t>(angles[0] - heading);
  angles[1] = static_cast<int16_t>(angles[1] - pitch);
}

// One random spread of a shot: the draw is made whatever the scale.
int16_t Spread(int32_t accuracy) {
  // A draw of 16384 gives no spread; a draw of 0 with accuracy 1456 gives -364, two degrees to one
  // side.
  return static_cast<int16_t>((NextControlRandom() - 16384) * accuracy / 65536);
}

int16_t TurnToward(int16_t rot, int16_t wanted, int16_t speed) {
  // Within one step the wanted angle is taken exactly, so the arm does not swing about it. From 0
  // to 5000 at speed 1820 the angle goes 1820, 3640, 5000.
  if (rot >= wanted - speed && rot <= wanted + speed) return wanted;
  return static_cast<int16_t>(rot < wanted ? rot + speed : rot - speed);
}

void TakeCombatCamera() {
  if (Camera.type != kCameraCinematic && Camera.type != kCameraLook) Camera.type = kCameraCombat;
}

}  // namespace

// Returns a reference, so callers change the player's count in place. A kind not named here,
// kGunNone included, gets the pistols' record.
AmmoRecord& AmmoOf(int gun_type) {
  switch (gun_type) {
    case kGunMagnums:
      return Player.magnum_ammo;
    case kGunUzis:
      return Player.uzi_ammo;
    case kGunShotgun:
      return Player.shotgun_ammo;
    default:
      return Player.pistol_ammo;
  }
}

void GunControl() {
  for (ArmState* arm : {&Player.left_arm, &Player.right_arm}) {
    if (arm->flash > 0) --arm->flash;
  }

  const bool held_draw = (InputFlags & kInputDraw) != 0;
  bool toggle = false;
  // A dead player's hands are set free with no toggle, so the switch below runs no gun routine.
  if (PlayerItem->hit_points <= 0) {
    Player.gun_status = kHandsFree;
  } else if (Player.water_status == kOnLand) {
    if (Player.request_gun_type != Player.gun_type) {
      if (Player.gun_status == kHandsFree) {
        // The gun must be changed before InitialiseNewWeapon, which reads it to choose the arm
        // frames. The toggle then starts the draw in this same frame.
        Player.gun_type = Player.request_gun_type;
        InitialiseNewWeapon();
        toggle = true;
      } else if (Player.gun_status == kGunReady) {
        // Put the old gun away first; the new one is taken once the hands are free.
        toggle = true;
      }
    } else if (held_draw) {
      toggle = true;
    }
  } else if (Player.gun_status == kGunReady) {
    // Off land the draw key has no effect, but a gun that is ready is put away at once. One still
    // being drawn is left until it is ready.
    toggle = true;
  }

  const int kind = Player.gun_type;
  // Relies on magnums lying between pistols and uzis in GunKind.
  const bool pistols = kind >= kGunPistols && kind <= kGunUzis;
  const bool shotgun = kind == kGunShotgun;
  // A toggle during drawing or holstering changes nothing, since neither status is tested below.
  // With no gun in use it is ignored too.
  if (toggle && (pistols || shotgun)) {
    if (Player.gun_status == kHandsFree) {
      Player.gun_status = kGunDraw;
      Player.left_arm.frame_number = Player.right_arm.frame_number = 0;
    } else if (Player.gun_status == kGunReady) {
      Player.gun_status = kGunUndraw;
    }
  }

  switch (Player.gun_status) {
    case kGunDraw:
      TakeCombatCamera();
      if (pistols) DrawPistols(kind);
      if (shotgun) DrawShotgun();
      break;
    case kGunUndraw:
      TakePlayerMeshes(kPlayerObject, 1u << kHeadSlot);
      if (pistols) HolsterPistols(kind);
      if (shotgun) HolsterShotgun();
      break;
    case kGunReady:
      TakePlayerMeshes(kPlayerObject, 1u << kHeadSlot);
      // The normal head is put back first on every ready frame, so this other head lasts just
      // while the action key is down and the gun has rounds.
      if ((pistols || shotgun) && AmmoOf(kind).ammo != 0 && (InputFlags & kInputAction)) {
        TakePlayerMeshes(kUzisObject, 1u << kHeadSlot);
      }
      TakeCombatCamera();
      if (pistols) PistolHandler(kind);
      if (shotgun) ShotgunHandler();
      break;
    default:
      break;
  }
}

void InitialiseNewWeapon() {
  int16_t source = kPlayerObject;
  // Read as "the gun is already in hand": its meshes are then placed at once. With free hands that
  // is left out.
  const bool out = Player.gun_status != kHandsFree;
  if (Player.gun_type >= kGunPistols && Player.gun_type <= kGunUzis) {
    source = kPistolsObject;
  } else if (Player.gun_type == kGunShotgun) {
    source = kShotgunObject;
  }
  for (ArmState* arm : {&Player.left_arm, &Player.right_arm}) {
    *arm = ArmState{};
    // Magnums and uzis share the pistols' arm frames; with no gun the arms use the player's own.
    arm->frame_base = ObjectTypeTable[source].frame_base;
  }
  Player.target = nullptr;
  if (out && source == kPistolsObject) PistolsToHands(Player.gun_type);
  if (out && source == kShotgunObject) ShotgunToHands();
}

void GetTargetAimPoint(const Item* item, GameVector* point) {
  const int16_t* bounds = GetNearestFrame(item);
  const int32_t x = (bounds[0] + bounds[1]) / 2;
  // Bounds hold a minimum and maximum per axis, and the smaller y is the top. The point is a third
  // of the way down: from -900 to 0 it is -600.
  const int32_t y = bounds[2] + (bounds[3] - bounds[2]) / 3;
  const int32_t z = (bounds[4] + bounds[5]) / 2;
  const int32_t c = FixedCos(item->pos.y_rot), s = FixedSin(item->pos.y_rot);
  // The offset is in the item's own axes, so it is turned by the item's heading before being
  // added. Pitch and roll are not applied.
  point->x = item->pos.x + ((x * c + z * s) >> kFracShift);
  point->y = item->pos.y + y;
  point->z = item->pos.z + ((z * c - x * s) >> kFracShift);
  point->room_number = item->room_number;
}

void UpdateTargetLock(const WeaponInfo& weapon) {
  if (Player.target == nullptr) {
    Player.left_arm.lock = Player.right_arm.lock = 0;
    Player.target_angle_y = Player.target_angle_x = 0;
    return;
  }
  const GameVector source = AimSource();
  GameVector aim;
  GetTargetAimPoint(Player.target, &aim);
  int16_t angles[2];
  RelativeAngles(source, aim, PlayerItem->pos.y_rot, PlayerItem->pos.x_rot, angles);
  if (LineOfSight(&source, &aim)) {
    if (Inside(weapon.lock_angles, angles)) {
      Player.left_arm.lock = Player.right_arm.lock = 1;
    } else {
      // Outside the lock box an arm can keep its lock but not gain one. With pistols, a level
      // target at yaw 12000 is past the left arm's 10920 and inside the right arm's 30940, so the
      // right arm alone holds on.
      if (Player.left_arm.lock && !Inside(weapon.left_angles, angles)) Player.left_arm.lock = 0;
      if (Player.right_arm.lock && !Inside(weapon.right_angles, angles)) {
        Player.right_arm.lock = 0;
      }
    }
  } else {
    Player.left_arm.lock = Player.right_arm.lock = 0;
  }
  // Stored even when no arm is locked; AimArm looks at the lock before using them.
  Player.target_angle_y = angles[0];
  Player.target_angle_x = angles[1];
}

// Chooses the live, visible item in range with the smallest yaw from straight ahead, not the
// nearest one. On equal yaws the first in the active list stays. If none qualifies the target
// becomes null, and UpdateTargetLock then clears both locks.
void FindNewTarget(const WeaponInfo& weapon) {
  const GameVector source = AimSource();
  const int32_t range = weapon.target_dist;
  Item* best = nullptr;
  int32_t best_yaw = kNoBestYaw;
  for (int16_t n = NextActiveItem; n != kNoItem; n = Items[n].next_active) {
    Item* item = &Items[n];
    if (item->hit_points <= 0) continue;
    const int32_t dx = item->pos.x - source.x;
    const int32_t dy = item->pos.y - source.y;
    const int32_t dz = item->pos.z - source.z;
    // Besides being cheap, this bounds the squares below: at a range of 8192 their sum is at most
    // 201326592, which fits in 32 bits.
    if (std::abs(dx) > range || std::abs(dy) > range || std::abs(dz) > range) continue;
    if (dx * dx + dy * dy + dz * dz >= range * range) continue;
    GameVector aim;
    GetTargetAimPoint(item, &aim);
    if (!LineOfSight(&source, &aim)) continue;
    int16_t angles[2];
    // The torso's turn counts here, so the choice follows where the upper body faces;
    // UpdateTargetLock measures from the body alone.
    RelativeAngles(source, aim, PlayerItem->pos.y_rot + Player.torso_rot_y,
                   PlayerItem->pos.x_rot + Player.torso_rot_x, angles);
    if (!Inside(weapon.lock_angles, angles)) continue;
    const int32_t yaw = std::abs(int32_t{angles[0]});
    if (yaw < best_yaw) {
      best_yaw = yaw;
      best = item;
    }
  }
  Player.target = best;
  UpdateTargetLock(weapon);
}

void AimArm(const WeaponInfo& weapon, ArmState* arm) {
  // Without a lock the arm swings back to rest at zero, at the same speed.
  const int16_t wanted_y = arm->lock ? Player.target_angle_y : 0;
  const int16_t wanted_x = arm->lock ? Player.target_angle_x : 0;
  arm->rot_y = TurnToward(arm->rot_y, wanted_y, weapon.aim_speed);
  arm->rot_x = TurnToward(arm->rot_x, wanted_x, weapon.aim_speed);
  arm->rot_z = 0;
}

int FireWeapon(int gun_type, Item* target, const Item* shooter, const int16_t angles[2]) {
  const WeaponInfo& weapon = WeaponTable[gun_type];
  AmmoRecord& ammo = AmmoOf(gun_type);
  // Refilled before each shot, so pistols cannot run out; once the game is completed the same
  // holds for every gun.
  if (gun_type == kGunPistols || SaveGame.game_completed) ammo.ammo = kUnlimitedAmmo;
  if (ammo.ammo <= 0) {
    ammo.ammo = 0;
    PlaySoundEffect(kClickSound, &shooter->pos, 0);
    Player.request_gun_type = kGunPistols;
    return 0;
  }
  --ammo.ammo;

  Position3D shot{};
  shot.x = shooter->pos.x;
  shot.y = shooter->pos.y - weapon.gun_height;
  shot.z = shooter->pos.z;
  // The pitch's spread is drawn before the yaw's.
  shot.x_rot = static_cast<uint16_t>(angles[1] + Spread(weapon.shot_accuracy));
  shot.y_rot = static_cast<uint16_t>(angles[0] + Spread(weapon.shot_accuracy));
  // The view must be set from the shot before the spheres are fetched: the test below takes their
  // z along the shot and x and y as the distance off it.
  SetViewFromCamera(shot);
  Sphere spheres[kMaxItemSpheres];
  const int32_t count = GetItemSpheres(target, spheres, 0);

  // The view's third row is the shot's direction as fractions.
  const Matrix& view = ViewMatrixCopy;
  int best = -1;
  int32_t best_distance = 0;
  for (int n = 0; n < count; ++n) {
    const Sphere& s = spheres[n];
    const int32_t r = s.radius;
    // The shot passes through a sphere when x and y lie within its radius: for radius 100, (60,
    // 80) just hits and (61, 80) misses. The sphere must be wholly in front, and the one with the
    // nearest front wins.
    if (std::abs(s.x) < r && std::abs(s.y) < r && s.z > r && s.x * s.x + s.y * s.y <= r * r &&
        (best < 0 || s.z - r < best_distance)) {
      best = n;
      best_distance = s.z - r;
    }
  }

  if (best >= 0) {
    ++ammo.hits;
    // Steps from the gun along the shot to the depth of the sphere's front.
    const GameVector hit{shot.x + ((view.m20 * best_distance) >> kFracShift),
                         shot.y + ((view.m21 * best_distance) >> kFracShift),
                         shot.z + ((view.m22 * best_distance) >> kFracShift), shooter->room_number};
    HitTarget(target, &hit, weapon.damage);
    return 1;
  }

  ++ammo.misses;
  const GameVector start{shot.x, shot.y, shot.z, shooter->room_number};
  GameVector end{shot.x + ((view.m20 * kShotLength) >> kFracShift),
                 shot.y + ((view.m21 * kShotLength) >> kFracShift),
                 shot.z + ((view.m22 * kShotLength) >> kFracShift), shooter->room_number};
  // The ricochet goes wherever LineOfSight leaves the end point, which is passed to it for
  // writing.
  LineOfSight(&start, &end);
  SpawnRicochet(&end);
  return -1;
}

void HitTarget(Item* item, const GameVector* point, int32_t damage) {
  // Counts a kill just on the hit that takes the item from alive to zero or below, so shooting a
  // body adds nothing.
  if (item->hit_points > 0 && item->hit_points <= damage) ++SaveGame.kills;
  item->status |= kStatusHit;
  item->hit_points = static_cast<int16_t>(item->hit_points - damage);
  SpawnBlood(point->x, point->y, point->z, item->speed, static_cast<int16_t>(item->pos.y_rot),
             item->room_number);
  if (item->hit_points <= 0) return;
  for (const HurtSound& hurt : kHurtSounds) {
    if (hurt.object == item->object_number) PlaySoundEffect(hurt.sound, &item->pos, 0);
  }
}
