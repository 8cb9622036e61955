// The player item and its own data.
#pragma once

#include <cstdint>

#include "world/creatures/creature_ai.h"
#include "world/level_types.h"

enum GunStatus : int16_t {
  kHandsFree = 0,
  kHandsBusy = 1,
  kGunDraw = 2,
  kGunUndraw = 3,
  kGunReady = 4,
};

constexpr int kPlayerMeshSlots = 15;

// One arm's pose while a weapon is held: its own animation keyframe and aim.
struct ArmState {
  int32_t frame_base = 0;  // word index into Frames of the arm animation's first keyframe
  int16_t frame_number = 0;
  int16_t rot_y = 0, rot_x = 0, rot_z = 0;
  int16_t flash = 0;  // frames of gun flash left
};

// One gun's shots left.
struct AmmoRecord {
  int32_t ammo = 0;
};

struct PlayerData {
  int16_t item_number = 0;
  int16_t gun_status = kHandsFree;
  int16_t gun_type = 0;
  int16_t hit_frame = 0;
  int16_t hit_direction = -1;                     // -1 not hit; 0..3 the side the hit came from
  int16_t hit_effect_count = 0;                   // frames left of a blow from a point
  const Position3D* hit_effect_source = nullptr;  // where that blow came from
  // Word index into Meshes of the mesh drawn in each slot of the player's skeleton.
  int32_t meshes[kPlayerMeshSlots] = {};
  Item* target = nullptr;  // the creature the guns aim at
  int16_t target_angle_y = 0, target_angle_x = 0;
  int16_t head_rot_y = 0, head_rot_x = 0, head_rot_z = 0;
  int16_t torso_rot_y = 0, torso_rot_x = 0, torso_rot_z = 0;
  ArmState left_arm, right_arm;
  int16_t death_count = 0;       // game frames since the player died, 0 while alive
  int16_t current_strength = 0;  // of the water current the player is caught in
  CreaturePath path;             // the current's sink: required box and goal point
  int16_t water_status = 0;      // 0 on land, 1 under water, 2 at the water surface
  int16_t air = 0;               // 1800 when full; -1 after it ran out
  AmmoRecord magnum_ammo, uzi_ammo, shotgun_ammo;
};

extern Item* PlayerItem;
extern PlayerData Player;

// Level start, once the items are set up.
void SetupPlayer();
void GiveStartEquipment(int level);
// The player's game frame, after every other item and effect has run.
void PlayerControl();
// The carried object chosen in the ring to be used (a gun or a medipack).
void UseCarriedItem(int16_t object_number);
