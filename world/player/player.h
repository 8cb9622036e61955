// The player item and its own data, the per-frame player routine and the player's own
// animation step.
#pragma once

#include <cstdint>

#include "world/creatures/creature_ai.h"
#include "world/level_types.h"

struct CollisionRecord;

enum GunStatus : int16_t {
  kHandsFree = 0,
  kHandsBusy = 1,
  kGunDraw = 2,
  kGunUndraw = 3,
  kGunReady = 4,
};

enum WaterStatus : int16_t {
  kOnLand = 0,
  kUnderWater = 1,
  kAtSurface = 2,
};

constexpr int kPlayerMeshSlots = 15;
constexpr int16_t kFullAir = 1800;
// A blow sets the side it came from, 0 to 3; lightning flinches the player 1 to 5, and the
// pose of side 0 stands in for 4 and 5.
constexpr int16_t kLastHitDirection = 5;

// Object kinds the player set-up reads meshes and frames from.
constexpr int16_t kPlayerObject = 0;
constexpr int16_t kPistolsObject = 1;
constexpr int16_t kShotgunObject = 2;
constexpr int16_t kMagnumsObject = 3;
constexpr int16_t kUzisObject = 4;
constexpr int16_t kAlternateBodyObject = 5;

// Mesh slots with a meaning of their own.
constexpr int kLeftThighSlot = 1;
constexpr int kRightThighSlot = 4;
constexpr int kTorsoSlot = 7;
constexpr int kRightHandSlot = 10;
constexpr int kLeftHandSlot = 13;
constexpr int kHeadSlot = 14;

// One arm's pose while a weapon is held: its own animation keyframe and aim.
struct ArmState {
  int32_t frame_base = 0;  // word index into Frames of the arm animation's first keyframe
  int16_t frame_number = 0;
  int16_t lock = 0;  // 1 while the arm has the target inside its aiming limits
  int16_t rot_y = 0, rot_x = 0, rot_z = 0;
  int16_t flash = 0;  // frames of gun flash left
};

struct AmmoRecord {
  int32_t ammo = 0;
  int32_t hits = 0;
  int32_t misses = 0;
};

// The references a save keeps (mesh slots, arm frames) are indices into the level's tables
// and every other field but the two pointers (which saves drop) has a fixed width, so the
// save image is written field by field.
struct PlayerData {
  int16_t item_number = 0;
  int16_t gun_status = kHandsFree;
  int16_t gun_type = 0;
  int16_t request_gun_type = 0;
  int16_t pending_fall_speed = 0;  // replaces the next jump command's fall speed when set
  int16_t water_status = kOnLand;
  int16_t reserved = 0;
  int16_t hit_frame = 0;
  int16_t hit_direction = -1;  // -1 not hit; else up to kLastHitDirection
  int16_t air = kFullAir;
  int16_t dive_count = 0;
  int16_t death_count = 0;       // game frames since the player died, 0 while alive
  int16_t current_strength = 0;  // of the water current the player is caught in
  int16_t hit_effect_count = 0;
  const Position3D* hit_effect_source = nullptr;  // where that blow came from; saves drop it
  uint32_t mesh_effects = 0;                      // slots already turned into the alternate body
  // Word index into Meshes of the mesh drawn in each slot of the player's skeleton.
  int32_t meshes[kPlayerMeshSlots] = {};
  Item* target = nullptr;  // the creature the guns aim at; saves drop it
  int16_t target_angle_y = 0, target_angle_x = 0;
  int16_t turn_rate = 0;
  uint16_t move_angle = 0;  // the direction animation speed moves the player
  int16_t head_rot_y = 0, head_rot_x = 0, head_rot_z = 0;
  int16_t torso_rot_y = 0, torso_rot_x = 0, torso_rot_z = 0;
  ArmState left_arm, right_arm;
  AmmoRecord pistol_ammo, magnum_ammo, uzi_ammo, shotgun_ammo;
  CreaturePath path;  // the current's sink: required box and goal point
};

extern Item* PlayerItem;
extern PlayerData Player;

// Initialise routine of the player's object kind: that item becomes the player.
void InitialisePlayerItem(int16_t item_number);
// Level start, once the items are set up.
void SetupPlayer();
void GiveStartEquipment(int level);
void SetupPlayerMeshes(int level);
void SetPlayerAlternateMeshes();
// The meshes of `object` in the slots whose bits are set; a slot the object has no mesh for
// keeps its own.
void TakePlayerMeshes(int16_t object, uint32_t slots);
// The player's game frame, after every other item and effect has run.
void PlayerControl();
void AnimatePlayer(Item* item);
// Puts the player into animation `anim` of its own set (counted from its object's first
// animation) at absolute frame `frame`; a set without that animation stops the game.
void SetPlayerAnim(Item* item, int anim, int frame);
// The carried object chosen in the ring to be used (a gun or a medipack).
void UseCarriedItem(int16_t object_number);
// Control routine of the alternate body's object kind.
void ExtraObjectControl(int16_t item_number);
