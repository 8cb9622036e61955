/*
 * Handles creature gunfire, projectiles and the flying parts of burst bodies, all as records of
 * the shared effect pool. A gunshot is decided at once by a random roll and shows only a flash
 * with blood or a ricochet, while bolts, fireballs and parts move each frame until they meet
 * floor, ceiling or player. A projectile or harmful part that strikes turns into its explosion,
 * ricochet or blood by changing the object number of its own record. The counter field means
 * frames left for a flash but damage for a body part.
 */
#include "world/creatures/creature_shots.h"

#include <algorithm>
#include <cmath>

#include "base/fixed_point.h"
#include "platform/game_system.h"
#include "render/item_draw.h"
#include "world/creatures/creature_frame.h"
#include "world/effects.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/line_of_sight.h"
#include "world/player/player.h"
#include "world/sound_effects.h"
#include "world/spheres.h"

namespace {

constexpr int32_t kEyeHeight = 768;
constexpr int32_t kShotHitScale = 1568;
constexpr int32_t kShotHitOffset = 8192;
// Multiplied by a draw of 0 to 32767 and shifted down by 15, this gives joints 0 to 14.
constexpr int kPlayerMeshes = 15;
constexpr int32_t kMissSpread = 512;
constexpr int16_t kFlashFrames = 3;
constexpr int16_t kBoltSpeed = 250;
constexpr int16_t kFireballSpeed = 220;
constexpr int16_t kShotTrailSpeed = 400;
constexpr int32_t kProjectileReach = 200;
constexpr int32_t kBoltDamage = 30;
constexpr int32_t kFireballDamage = 100;
constexpr int64_t kBlastRadiusSquared = 1024 * 1024;
constexpr int16_t kHitReactionFrames = 5;
constexpr int16_t kPartTumbleX = 910;
constexpr int16_t kPartTumbleZ = 1820;
constexpr int16_t kPartFallStep = 6;
// The giant boss's parts fly twice as fast.
constexpr int16_t kGiantBoss = 34;

constexpr int kSoundShotHit = 50;
constexpr int kSoundRicochet = 10;
constexpr int kSoundExplosion = 104;
constexpr int kSoundPlayerHurt = 31;

// Takes 64 bits because level distances overflow 32 when squared: 50000 squared is 2500000000,
// past the signed limit of 2147483647.
int64_t Square(int64_t v) {
  return v * v;
}

// Square root of a 64-bit square, rounded down; the 32-bit routine where it fits.
int32_t Root(int64_t n) {
  if (n <= UINT32_MAX) return static_cast<int32_t>(IntSqrt(static_cast<uint32_t>(n)));
  // A double cannot hold every 64-bit value exactly, so the estimate may be off; the two loops
  // step it to the exact rounded-down root.
  auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return static_cast<int32_t>(r);
}

// Returns -1 with nothing changed when the pool is full. Speeds, counter and frame start at zero,
// so a caller sets just those it needs afterwards.
int16_t NewEffect(int32_t x, int32_t y, int32_t z, int16_t heading, int16_t room, int16_t object,
                  int16_t shade) {
  const int16_t number = AllocEffect(room);
  if (number == -1) return -1;
  Effect& fx = Effects[number];
  fx.pos = {x, y, z, 0, static_cast<uint16_t>(heading), 0};
  fx.room_number = room;
  fx.object_number = object;
  fx.shade = shade;
  fx.frame_number = 0;
  fx.counter = 0;
  fx.speed = 0;
  fx.fall_speed = 0;
  return number;
}

// The effect stops where it is and takes the player's heading and speed.
void FollowPlayer(Effect& fx) {
  fx.pos.y_rot = PlayerItem->pos.y_rot;
  fx.speed = PlayerItem->speed;
  fx.frame_number = 0;
  fx.counter = 0;
}

// Reuses the effect's own record, so a full pool cannot prevent the explosion. It clears the
// counter, which is why BodyPartControl reads its damage before calling this.
void Explode(Effect& fx) {
  fx.object_number = kExplosionObject;
  fx.speed = 0;
  fx.frame_number = 0;
  fx.counter = 0;
  PlaySoundEffect(kSoundExplosion, &fx.pos, 0);
}

void HitReaction(Effect& fx) {
  Player.hit_effect_count = kHitReactionFrames;
  // This points into the effect record and is no copy, so it shows whatever the record's position
  // becomes later.
  Player.hit_effect_source = &fx.pos;
}

// The heading passed in is only a start value: AimEffectAtPlayer replaces both pitch and heading.
int16_t SpawnProjectile(int32_t x, int32_t y, int32_t z, int16_t heading, int16_t room,
                        int16_t object, int16_t shade, int16_t speed) {
  const int16_t number = NewEffect(x, y, z, heading, room, object, shade);
  if (number == -1) return -1;
  Effects[number].speed = speed;
  AimEffectAtPlayer(&Effects[number]);
  return number;
}

}  // namespace

// The cheap tests come first, so the line of sight is traced only for a player ahead and in range.
// Heights are subtracted because y grows downward.
int CanShootPlayer(const Item* item, const CreatureAiInfo* info) {
  if (!info->ahead || info->distance >= kShootRange) return 0;
  const GameVector start{item->pos.x, item->pos.y - kEyeHeight, item->pos.z, item->room_number};
  GameVector target{PlayerItem->pos.x, PlayerItem->pos.y - kEyeHeight, PlayerItem->pos.z,
                    PlayerItem->room_number};
  return LineOfSight(&start, &target);
}

// The chance falls with squared distance. If the range exceeds it by 38535168, the quotient is
// 24576 and the limit 16384, so about half of the draws from 0 to 32767 hit; below a quotient of
// 8193 none can. Past the range no control number is drawn. No hit points are taken here: the
// result tells the caller whether the shot hit.
int ShootAtPlayer(Item* item, int32_t distance, const JointOffset* gun, int16_t extra_heading) {
  const bool hit = distance <= kShootRange &&
                   NextControlRandom() < (kShootRange - distance) / kShotHitScale - kShotHitOffset;
  const int16_t fx = SpawnAtCreatureJoint(item, gun, hit ? ShotHitSpawner : ShotMissSpawner);
  if (fx != -1)
    Effects[fx].pos.y_rot = static_cast<uint16_t>(Effects[fx].pos.y_rot + extra_heading);
  return hit ? 1 : 0;
}

int16_t CreateGunFlash(int32_t x, int32_t y, int32_t z, int16_t, int16_t heading, int16_t room) {
  const int16_t number = NewEffect(x, y, z, heading, room, kGunFlashEffect, 4096);
  if (number != -1) Effects[number].counter = kFlashFrames;
  return number;
}

int16_t ShotHitSpawner(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t heading,
                       int16_t room) {
  // The blood comes out of a random one of the player's meshes. Where it shows changes
  // nothing in play, so the number comes from the drawing generator: a hit then draws no more
  // control numbers than a miss, and a recorded demo stays in step.
  const int joint = (NextDrawRandom() * kPlayerMeshes) >> 15;
  JointPoint at{0, 0, 0};
  GetJointPosition(PlayerItem, &at, joint);
  SpawnBlood(at.x, at.y, at.z, PlayerItem->speed, static_cast<int16_t>(PlayerItem->pos.y_rot),
             PlayerItem->room_number);
  PlaySoundEffect(kSoundShotHit, &PlayerItem->pos, 0);
  return CreateGunFlash(x, y, z, speed, heading, room);
}

int16_t ShotMissSpawner(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t heading,
                        int16_t room) {
  // The ricochet lands on the player's floor, from 256 units short to 255 beyond on each axis. The
  // drawing generator is used here too, so a miss draws no control numbers for its position.
  const int32_t mx = PlayerItem->pos.x + ((NextDrawRandom() - 16384) * kMissSpread) / 32767;
  const int32_t mz = PlayerItem->pos.z + ((NextDrawRandom() - 16384) * kMissSpread) / 32767;
  const GameVector at{mx, PlayerItem->floor, mz, PlayerItem->room_number};
  SpawnRicochet(&at);
  return CreateGunFlash(x, y, z, speed, heading, room);
}

void GunFlashControl(int16_t fx_number) {
  Effect& fx = Effects[fx_number];
  // A counter of 3 gives two frames with a new spin and frees the flash on the third. Each spin
  // draws a control number, so changing the flash length shifts the sequence for everything after
  // it.
  if (--fx.counter == 0) {
    FreeEffect(fx_number);
    return;
  }
  fx.pos.z_rot = static_cast<uint16_t>(NextControlRandom());
}

void AimEffectAtPlayer(Effect* fx) {
  const int32_t dx = PlayerItem->pos.x - fx->pos.x;
  int32_t dy = PlayerItem->pos.y - fx->pos.y;
  const int32_t dz = PlayerItem->pos.z - fx->pos.z;
  const int16_t* bounds = GetFrameBounds(PlayerItem);
  // Aims three quarters of the way from bounds[3] to bounds[2]: with 0 and -760 the point lies 570
  // above the player's position.
  dy += bounds[3] + (3 * (bounds[2] - bounds[3])) / 4;
  fx->pos.x_rot = static_cast<uint16_t>(-FixedAtan2(Root(Square(dx) + Square(dz)), dy));
  fx->pos.y_rot = static_cast<uint16_t>(FixedAtan2(dz, dx));
  // Scatters the aim by -256 to 255 angle units on each axis, pitch drawn before heading.
  fx->pos.x_rot = static_cast<uint16_t>(fx->pos.x_rot + (NextControlRandom() - 16384) / 64);
  fx->pos.y_rot = static_cast<uint16_t>(fx->pos.y_rot + (NextControlRandom() - 16384) / 64);
}

int16_t SpawnBolt(int32_t x, int32_t y, int32_t z, int16_t, int16_t heading, int16_t room) {
  return SpawnProjectile(x, y, z, heading, room, kBoltEffect, 3584, kBoltSpeed);
}

int16_t SpawnFireball(int32_t x, int32_t y, int32_t z, int16_t, int16_t heading, int16_t room) {
  return SpawnProjectile(x, y, z, heading, room, kFireballEffect, 4096, kFireballSpeed);
}

void ProjectileControl(int16_t fx_number) {
  Effect& fx = Effects[fx_number];
  // Pitch splits the speed into a vertical part and a horizontal part `d`, which the heading then
  // splits between z and x. A positive pitch climbs, matching the negated angle in
  // AimEffectAtPlayer.
  fx.pos.y += (FixedSin(-fx.pos.x_rot) * fx.speed) >> kFracShift;
  const int32_t d = (FixedCos(fx.pos.x_rot) * fx.speed) >> kFracShift;
  fx.pos.z += (FixedCos(fx.pos.y_rot) * d) >> kFracShift;
  fx.pos.x += (FixedSin(fx.pos.y_rot) * d) >> kFracShift;

  int16_t room = fx.room_number;
  const Sector* sector = FindSector(fx.pos.x, fx.pos.y, fx.pos.z, &room);
  const bool struck = GetHeight(sector, fx.pos.x, fx.pos.y, fx.pos.z) <= fx.pos.y ||
                      GetCeiling(sector, fx.pos.x, fx.pos.y, fx.pos.z) >= fx.pos.y;
  const bool bolt = fx.object_number == kBoltEffect;
  if (struck) {
    if (bolt) {
      fx.speed = 0;
      // Picks frame 0, -1 or -2, since a draw of up to 32767 divided by 11000 gives at most 2.
      fx.frame_number = static_cast<int16_t>(-(NextControlRandom() / 11000));
      fx.counter = 6;
      fx.object_number = kRicochetObject;
      PlaySoundEffect(kSoundRicochet, &fx.pos, 0);
      return;
    }
    Explode(fx);
    const int64_t d2 = Square(int64_t{PlayerItem->pos.x} - fx.pos.x) +
                       Square(int64_t{PlayerItem->pos.y} - fx.pos.y) +
                       Square(int64_t{PlayerItem->pos.z} - fx.pos.z);
    if (d2 < kBlastRadiusSquared) {
      // Damage falls with the squared distance: 100 at the centre, 75 at 512 units, and 0 just
      // inside 1024, where the player is still marked hit.
      DamagePlayer(static_cast<int32_t>(((kBlastRadiusSquared - d2) * 100) >> 20));
    }
    return;
  }

  if (room != fx.room_number) MoveEffectToRoom(fx_number, room);
  if (!IsPlayerNearPoint(fx.pos.x, fx.pos.y, fx.pos.z, kProjectileReach)) return;
  if (bolt) {
    PlayerItem->hit_points = static_cast<int16_t>(PlayerItem->hit_points - kBoltDamage);
    fx.object_number = kBloodObject;
    PlaySoundEffect(kSoundShotHit, &fx.pos, 0);
  } else {
    PlayerItem->hit_points = static_cast<int16_t>(PlayerItem->hit_points - kFireballDamage);
    fx.object_number = kExplosionObject;
    // The hurt sound and hit reaction are for a player who survives the fireball.
    if (PlayerItem->hit_points > 0) {
      PlaySoundEffect(kSoundPlayerHurt, &PlayerItem->pos, 0);
      HitReaction(fx);
    }
    PlaySoundEffect(kSoundExplosion, &fx.pos, 0);
  }
  PlayerItem->status |= kStatusHit;
  FollowPlayer(fx);
}

// Throws off the meshes that are both in `mask` and still on the item, and returns 1 once none is
// left. `damage` goes into each part's counter; 0 makes the parts harmless.
int ExplodeItemMeshes(int16_t item_number, uint32_t mask, int16_t damage) {
  Item& item = Items[item_number];
  const ObjectType& object = ObjectTypeTable[item.object_number];
  // A shift of 8 limits speeds to 127, a shift of 7 to 255.
  const int shift = item.object_number == kGiantBoss ? 7 : 8;
  // Mesh bits end at 31: meshes past them cannot be told apart and are left alone.
  const int meshes = std::min<int>(object.mesh_count, 32);
  for (int i = 0; i < meshes; ++i) {
    const uint32_t bit = 1u << i;
    if (!(mask & item.mesh_bits & bit)) continue;
    const int16_t number = AllocEffect(item.room_number);
    // With the pool full the mesh keeps its bit, so the item still has it and a later call can
    // throw it. No random numbers are drawn for it.
    if (number == -1) continue;
    JointPoint at{0, 0, 0};
    GetJointPosition(&item, &at, i);
    Effect& fx = Effects[number];
    fx.pos = {at.x, at.y, at.z, 0, 0, 0};
    fx.room_number = item.room_number;
    // Three fresh numbers a part, in this order: its heading, its speed, its fall speed.
    fx.pos.y_rot = static_cast<uint16_t>((NextControlRandom() - 16384) * 2);
    fx.speed = static_cast<int16_t>(NextControlRandom() >> shift);
    fx.fall_speed = static_cast<int16_t>(-(NextControlRandom() >> shift));
    fx.counter = damage;
    fx.object_number = kBodyPartEffect;
    fx.frame_number = static_cast<int16_t>(object.first_mesh + i);
    fx.shade = item.shade;
    item.mesh_bits &= ~bit;
  }
  // Shifting a 32-bit value by 32 is undefined, so a full set of meshes is handled apart; 15
  // meshes give 0x7fff.
  const uint32_t all = meshes >= 32 ? ~0u : (1u << meshes) - 1;
  return (item.mesh_bits & all) == 0 ? 1 : 0;
}

void BodyPartControl(int16_t fx_number) {
  Effect& fx = Effects[fx_number];
  fx.pos.x_rot = static_cast<uint16_t>(fx.pos.x_rot + kPartTumbleX);
  fx.pos.z_rot = static_cast<uint16_t>(fx.pos.z_rot + kPartTumbleZ);
  fx.pos.z += (FixedCos(fx.pos.y_rot) * fx.speed) >> kFracShift;
  fx.pos.x += (FixedSin(fx.pos.y_rot) * fx.speed) >> kFracShift;
  // Fall speed starts at zero or negative, which is upward: a part thrown at -127 climbs for 21
  // frames before it comes down.
  fx.fall_speed = static_cast<int16_t>(fx.fall_speed + kPartFallStep);
  fx.pos.y += fx.fall_speed;

  int16_t room = fx.room_number;
  const Sector* sector = FindSector(fx.pos.x, fx.pos.y, fx.pos.z, &room);
  const int32_t ceiling = GetCeiling(sector, fx.pos.x, fx.pos.y, fx.pos.z);
  if (ceiling > fx.pos.y) {
    // The part is put back at the ceiling and its speed reversed, so a rise of 40 a frame becomes
    // a fall of 40.
    fx.pos.y = ceiling;
    fx.fall_speed = static_cast<int16_t>(-fx.fall_speed);
  }
  const bool harmful = fx.counter != 0;
  if (GetHeight(sector, fx.pos.x, fx.pos.y, fx.pos.z) <= fx.pos.y) {
    if (!harmful) {
      FreeEffect(fx_number);
      return;
    }
    Explode(fx);
  } else if (IsPlayerNearPoint(fx.pos.x, fx.pos.y, fx.pos.z, 2 * fx.counter)) {
    // The counter is both damage and half the reach: 50 hurts within a reach of 100. It must be
    // used before Explode clears it.
    DamagePlayer(fx.counter);
    if (!harmful) {
      FreeEffect(fx_number);
      return;
    }
    Explode(fx);
    HitReaction(fx);
  }
  // Exploding parts get here too, but freed ones have returned, since a released record must not
  // be moved between rooms.
  if (room != fx.room_number) MoveEffectToRoom(fx_number, room);
}

int16_t SpawnShotTrail(int32_t x, int32_t y, int32_t z, int16_t, int16_t heading, int16_t room) {
  return SpawnProjectile(x, y, z, heading, room, kShotTrailEffect, 4096, kShotTrailSpeed);
}

// Each piece lives by counting its frame down from 0 until it reaches the object's negative sprite
// count: with -8 it is freed on the eighth call. On its first call, at frame -1, it lays the next
// piece one speed step ahead, so the trail grows until it meets floor or ceiling.
void ShotTrailControl(int16_t fx_number) {
  Effect& fx = Effects[fx_number];
  --fx.frame_number;
  // A level without the trail's sprites has none to show: the effect goes at once.
  if (fx.frame_number <= ObjectTypeTable[kShotTrailEffect].mesh_count) {
    FreeEffect(fx_number);
    return;
  }
  if (fx.frame_number != -1) return;
  // Only the heading is followed, so the trail stays level; each piece hands on its heading, speed
  // and shade without aiming again.
  const int32_t x = fx.pos.x + ((FixedSin(fx.pos.y_rot) * fx.speed) >> kFracShift);
  const int32_t z = fx.pos.z + ((FixedCos(fx.pos.y_rot) * fx.speed) >> kFracShift);
  const int32_t y = fx.pos.y;
  int16_t room = fx.room_number;
  const Sector* sector = FindSector(x, y, z, &room);
  if (GetHeight(sector, x, y, z) <= y || GetCeiling(sector, x, y, z) >= y) return;
  // A full pool ends the trail here.
  const int16_t number = NewEffect(x, y, z, static_cast<int16_t>(fx.pos.y_rot), room,
                                   kShotTrailEffect, fx.shade);
  if (number != -1) Effects[number].speed = fx.speed;
}
