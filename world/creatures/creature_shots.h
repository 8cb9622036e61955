// Creature attacks that reach past a bite: gunshots with their flashes, bolts and
// fireballs flying at the player, and bodies bursting into flying parts.
#pragma once

#include <cstdint>

#include "world/creatures/creature_ai.h"

struct Effect;
struct Item;
struct JointOffset;

inline constexpr int16_t kGunFlashEffect = 166;
inline constexpr int16_t kBodyPartEffect = 168;
inline constexpr int16_t kBoltEffect = 172;
inline constexpr int16_t kFireballEffect = 173;
inline constexpr int16_t kShotTrailEffect = 171;

// Beyond this squared distance (7168 squared) no creature shoots.
inline constexpr int32_t kShootRange = 51380224;

// 1 when the creature may shoot: the player ahead, in range and in sight at head height.
int CanShootPlayer(const Item* item, const CreatureAiInfo* info);
// 1 when the shot hits; the caller applies the damage.
int ShootAtPlayer(Item* item, int32_t distance, const JointOffset* gun, int16_t extra_heading);

// Spawners: (x, y, z, speed, heading, room) -> effect number or -1.
int16_t CreateGunFlash(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t heading,
                       int16_t room);
int16_t ShotHitSpawner(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t heading,
                       int16_t room);
int16_t ShotMissSpawner(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t heading,
                        int16_t room);
int16_t SpawnBolt(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t heading, int16_t room);
int16_t SpawnFireball(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t heading,
                      int16_t room);

void GunFlashControl(int16_t fx_number);
// Turns an effect toward a quarter of the player's height below the top, with scatter.
void AimEffectAtPlayer(Effect* fx);
void ProjectileControl(int16_t fx_number);
// One flying part per visible mesh in the mask; 1 when no mesh of the item is left visible.
int ExplodeItemMeshes(int16_t item_number, uint32_t mask, int16_t damage);
void BodyPartControl(int16_t fx_number);
// A shot that travels by copying itself one step ahead in its second frame, each copy aimed
// at the player; no creature of ours fires it.
int16_t SpawnShotTrail(int32_t x, int32_t y, int32_t z, int16_t speed, int16_t heading,
                       int16_t room);
void ShotTrailControl(int16_t fx_number);
