/*
 * Holds the player's global state and runs one player frame at a time. PlayerControl settles
 * changes between land, surface and underwater, counts death and air, then hands a fresh collision
 * record to the control routine of the current mode; those modes move the item through
 * AnimatePlayer. Setup needs InitialisePlayerItem first, because SetupPlayer works through
 * PlayerItem, and ends by turning the level's start record into inventory, ammunition and body
 * meshes. The inventory acts through UseCarriedItem, which heals at once but only requests a gun.
 */
#include "world/player/player.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "frontend/inventory.h"
#include "frontend/level_sequence.h"
#include "frontend/save_games.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "world/collision.h"
#include "world/control.h"
#include "world/creatures/creature_slots.h"
#include "world/effects.h"
#include "world/floor.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player_states.h"
#include "world/player/water_modes.h"
#include "world/player/weapons.h"
#include "world/sound_effects.h"

Item* PlayerItem;
PlayerData Player;

namespace {

constexpr int16_t kFallScream = 30;
constexpr int16_t kSurfaceSound = 36;
constexpr int16_t kMedipackSound = 116;
constexpr int32_t kHeardEverywhere = 2;  // sound mode heard in and out of water
constexpr int16_t kFullHealth = 1000;
constexpr int16_t kDiveAngle = -8190;
constexpr int16_t kSteepDiveAngle = -15470;
constexpr int16_t kSurfaceReach = 256;
constexpr int32_t kHeadRoom = -381;  // the player's room is taken at this height
constexpr int16_t kEntryDrop = 100;
constexpr int16_t kSurfacedCount = 11;
constexpr int16_t kDrowningDamage = 5;
constexpr int16_t kAirRefill = 10;
constexpr int16_t kFastFallLimit = 128;

// Carried-object numbers.
constexpr int16_t kPistolsItem = 84, kShotgunItem = 85, kMagnumsItem = 86, kUzisItem = 87;
constexpr int16_t kShotgunShells = 89, kMagnumClips = 90, kUziClips = 91;
constexpr int16_t kSmallMedipack = 93, kLargeMedipack = 94, kArtefact = 143;
constexpr int kRingFormOffset = 15;
constexpr uint32_t kAllSlots = (1u << kPlayerMeshSlots) - 1;  // the ring form of a carried object

void StraightenHeadAndTorso() {
  Player.head_rot_x = Player.head_rot_y = 0;
  Player.torso_rot_x = Player.torso_rot_y = 0;
}

// Out of the water with no surface near: a forward jump carrying a quarter of the swim.
void DropOutOfWater(Item* item) {
  SetPlayerAnim(item, kAnimFallForward);
  item->current_anim_state = item->goal_anim_state = kStateForwardJump;
  Player.water_status = kOnLand;
  Player.gun_status = kHandsFree;
  // Under water fall_speed holds the swimming speed, so it is turned into forward speed and then
  // cleared: a swim of 200 leaves as a speed of 50 with no fall.
  item->speed = static_cast<int16_t>(item->fall_speed / 4);
  item->fall_speed = 0;
  item->status |= kStatusGravity;
  StraightenHeadAndTorso();
  item->pos.z_rot = item->pos.x_rot = 0;
}

// Runs once, on the frame a player on land is found in a water room. Gravity goes off before any
// animation step, so AnimatePlayer cannot add fall speed on the way in.
void EnterWater(Item* item) {
  Player.air = kFullAir;
  Player.water_status = kUnderWater;
  item->status &= static_cast<uint16_t>(~kStatusGravity);
  item->pos.y += kEntryDrop;
  UpdatePlayerRoom(item, 0);
  StopSoundEffect(kFallScream, nullptr);
  if (item->current_anim_state == kStateSwanDive || item->current_anim_state == kStateFastDive) {
    // Must be read before AnimatePlayer below, which may change the current state.
    const bool steep = item->current_anim_state == kStateFastDive;
    item->pos.x_rot = static_cast<uint16_t>(steep ? kSteepDiveAngle : kDiveAngle);
    item->goal_anim_state = kStateDive;
    // Steps the animation once so that the dive goal can take effect now. The other branch has no
    // such transition and sets animation and state directly.
    AnimatePlayer(item);
    // The fall carries over as swimming speed, doubled for a dive and one and a half times
    // otherwise: 140 becomes 280, or 210.
    item->fall_speed = static_cast<int16_t>(item->fall_speed * 2);
  } else {
    item->pos.x_rot = static_cast<uint16_t>(kDiveAngle);
    SetPlayerAnim(item, kAnimEnterWater);
    item->current_anim_state = kStateDive;
    item->goal_anim_state = kStateSwim;
    item->fall_speed = static_cast<int16_t>(item->fall_speed * 3 / 2);
  }
  StraightenHeadAndTorso();
  SpawnSplash(item);
}

void LeaveWaterBelow(Item* item) {
  const int16_t surface = GetWaterSurface(item->pos.x, item->pos.y, item->pos.z, item->room_number);
  // The missing-height value is tested first so that it never enters the subtraction. A surface
  // exactly 256 away already counts as out of reach.
  if (surface == kNoHeight || std::abs(surface - item->pos.y) >= kSurfaceReach) {
    DropOutOfWater(item);
    return;
  }
  SetPlayerAnim(item, kAnimSurfaceTread);
  item->current_anim_state = item->goal_anim_state = kStateSurfaceTread;
  item->fall_speed = 0;
  Player.water_status = kAtSurface;
  StraightenHeadAndTorso();
  item->pos.z_rot = item->pos.x_rot = 0;
  // Heights grow downward, so this places the player one unit below the surface: for a surface at
  // 1000 the item goes to 1001.
  item->pos.y = surface + 1;
  Player.dive_count = kSurfacedCount;
  UpdatePlayerRoom(item, kHeadRoom);
  PlaySoundEffect(kSurfaceSound, &item->pos, kHeardEverywhere);
}

const LevelStartRecord& StartRecord(int level) {
  if (level < 0 || level >= kLevelStartRecords) {
    // The buffer is static so that the text does not depend on this stack frame.
    static char message[64];
    std::snprintf(message, sizeof(message), "Player: no start record for level %d", level);
    FatalExit(message);
  }
  return SaveGame.start[level];
}

// A gun the record carries goes into the ring with its rounds; one it lacks leaves its
// rounds as clips, and its pick-ups lying in the level become clips too.
void StartGun(const LevelStartRecord& start, uint8_t flag, int16_t gun, int16_t clips,
              int16_t rounds, int16_t per_clip, AmmoRecord& ammo) {
  if (start.flags & flag) {
    AddInventoryItem(gun);
    // Written after the gun is added, so the record's count replaces whatever the ring code left
    // there.
    ammo.ammo = rounds;
    ReplaceObjectKind(gun, clips);
    return;
  }
  // Only whole clips are handed out and the remainder is dropped: 130 rounds at 50 per clip give 2
  // clips.
  for (int n = rounds / per_clip; n > 0; --n) AddInventoryItem(clips);
  ammo.ammo = 0;
}

void AddCount(int16_t object, int count) {
  // A count of zero or less adds nothing.
  for (; count > 0; --count) AddInventoryItem(object);
}

void UseMedipack(int16_t object, int16_t heal) {
  Item* item = PlayerItem;
  // A dead or fully healthy player keeps the pack, because the return comes before it is removed.
  if (item->hit_points <= 0 || item->hit_points >= kFullHealth) return;
  // Added as a 32-bit value and capped, so 700 plus 500 ends at 1000.
  item->hit_points = static_cast<int16_t>(std::min<int32_t>(item->hit_points + heal, kFullHealth));
  RemoveInventoryItem(object);
  PlaySoundEffect(kMedipackSound, nullptr, kHeardEverywhere);
}

}  // namespace

// Replaces only the slots whose bit is set and leaves the others, which lets callers layer partial
// outfits over a full body. A slot beyond the object's meshes or outside the pointer table keeps
// its present mesh. The object number indexes the table directly and must be valid.
void TakePlayerMeshes(int16_t object, uint32_t slots) {
  const ObjectType& type = ObjectTypeTable[object];
  for (int slot = 0; slot < kPlayerMeshSlots; ++slot) {
    const int32_t pointer = type.first_mesh + slot;
    if (!(slots >> slot & 1) || slot >= type.mesh_count || pointer < 0 ||
        pointer >= MeshPointerCount) {
      continue;
    }
    Player.meshes[slot] = MeshPointers[pointer];
  }
}

// Takes an animation number relative to the player object's first one. It leaves the current and
// goal states alone, so callers set those themselves to match.
void SetPlayerAnim(Item* item, int anim, int frame) {
  const int32_t number = ObjectTypeTable[kPlayerObject].anim_index + anim;
  if (number < 0 || number >= AnimCount) {
    static char message[64];
    std::snprintf(message, sizeof(message), "Player: animation %d missing", anim);
    FatalExit(message);
  }
  item->anim_number = static_cast<int16_t>(number);
  item->frame_number = static_cast<int16_t>(frame);
}

void InitialisePlayerItem(int16_t item_number) {
  Player.item_number = item_number;
  PlayerItem = &Items[item_number];
}

void SetupPlayer() {
  Item* item = PlayerItem;
  item->data = &Player;
  item->status &= static_cast<uint16_t>(~kStatusCollidable);
  item->hit_points = kFullHealth;

  Player.head_rot_x = Player.head_rot_y = Player.head_rot_z = 0;
  Player.torso_rot_x = Player.torso_rot_y = Player.torso_rot_z = 0;
  Player.pending_fall_speed = 0;
  Player.hit_frame = 0;
  Player.hit_direction = 0;
  Player.death_count = 0;
  Player.hit_effect_count = 0;
  Player.hit_effect_source = nullptr;
  Player.mesh_effects = 0;
  Player.target = nullptr;
  for (ArmState* arm : {&Player.left_arm, &Player.right_arm}) arm->lock = arm->flash = 0;
  Player.turn_rate = 0;
  Player.move_angle = 0;
  Player.air = kFullAir;

  // The starting room decides the mode, so that the first PlayerControl call does not see a change
  // of medium and play a splash or a fall.
  if (Rooms[item->room_number].flags & kRoomUnderWater) {
    Player.water_status = kUnderWater;
    item->current_anim_state = item->goal_anim_state = kStateUnderwaterStop;
    SetPlayerAnim(item, kAnimUnderwaterStop);
    item->fall_speed = 0;
  } else {
    Player.water_status = kOnLand;
    item->current_anim_state = item->goal_anim_state = kStateStop;
    SetPlayerAnim(item, kAnimStandStill);
  }
  Player.current_strength = 0;

  // No step or drop limits the search for the current's sink.
  CreatePathRecord(&Player.path);
  Player.path.step = 20480;
  Player.path.drop = -20480;
  Player.path.fly = 256;

  // Comes after the resets above, since it sets the guns and meshes from the start record.
  GiveStartEquipment(CurrentLevel);
}

// The rings are emptied first so that a repeated call does not add to the old contents. The
// pistols' 1000 rounds are set whether or not the pistols are carried.
void GiveStartEquipment(int level) {
  const LevelStartRecord& start = StartRecord(level);
  ClearInventoryRings();
  Player.pistol_ammo.ammo = 1000;
  if (start.flags & kStartPistols) AddInventoryItem(kPistolsItem);
  StartGun(start, kStartMagnums, kMagnumsItem, kMagnumClips, start.magnum_ammo, 50,
           Player.magnum_ammo);
  StartGun(start, kStartUzis, kUzisItem, kUziClips, start.uzi_ammo, 100, Player.uzi_ammo);
  StartGun(start, kStartShotgun, kShotgunItem, kShotgunShells, start.shotgun_ammo, 12,
           Player.shotgun_ammo);
  AddCount(kArtefact, start.artefacts);
  AddCount(kSmallMedipack, start.small_medipacks);
  AddCount(kLargeMedipack, start.large_medipacks);
  Player.gun_status = start.gun_status;
  // Both are set alike because a difference between them means a request to change guns.
  Player.gun_type = Player.request_gun_type = start.gun_type;
  SetupPlayerMeshes(level);
  InitialiseNewWeapon();
}

void SetupPlayerMeshes(int level) {
  const LevelStartRecord& start = StartRecord(level);
  if (start.flags & kStartAlternateBody) {
    TakePlayerMeshes(kAlternateBodyObject, kAllSlots);
    // The head is put back over the alternate body, so the order of these two calls matters.
    // Holsters and the shotgun are skipped for this body.
    TakePlayerMeshes(kPlayerObject, 1u << kHeadSlot);
    return;
  }
  // The full body goes on first; the thighs and torso below then overwrite single slots of it.
  TakePlayerMeshes(kPlayerObject, kAllSlots);
  int holstered = start.gun_type;
  // Type 4 is the shotgun, which shows on the torso, so the thighs need another choice. If at
  // least one hand gun is carried they show the pistol set, even when that gun is the uzis;
  // otherwise they stay plain.
  if (holstered == 4) {
    holstered = start.flags & (kStartPistols | kStartMagnums | kStartUzis) ? 1 : 0;
  }
  constexpr int16_t kHolsterObject[4] = {0, kPistolsObject, kMagnumsObject, kUzisObject};
  if (holstered >= 1 && holstered <= 3) {
    TakePlayerMeshes(kHolsterObject[holstered], 1u << kLeftThighSlot | 1u << kRightThighSlot);
  }
  if (start.flags & kStartShotgun) TakePlayerMeshes(kShotgunObject, 1u << kTorsoSlot);
}

void SetPlayerAlternateMeshes() {
  // Keeps the present body when the object is not loaded. Unlike SetupPlayerMeshes, this changes
  // the head as well.
  if (ObjectTypeTable[kAlternateBodyObject].flags & kObjectLoaded) {
    TakePlayerMeshes(kAlternateBodyObject, kAllSlots);
  }
}

void PlayerControl() {
  Item* item = PlayerItem;
  // A level without the player's object (a cut-scene) has nobody to run.
  if (item == nullptr) return;
  const bool water_room = (Rooms[item->room_number].flags & kRoomUnderWater) != 0;
  // The status is settled before the switch below, so the new mode's control runs in the same
  // frame. A player at the surface of a water room needs no change.
  if (Player.water_status == kOnLand && water_room) {
    EnterWater(item);
  } else if (Player.water_status == kUnderWater && !water_room) {
    LeaveWaterBelow(item);
  } else if (Player.water_status == kAtSurface && !water_room) {
    DropOutOfWater(item);
  }

  if (item->hit_points <= 0) {
    // Holding dead players at -1 lets the tests for 0 or more below mean alive. It also keeps
    // later damage from driving the value further down.
    item->hit_points = -1;
    // The count is still zero only on the first dead frame, so the music is stopped once.
    if (Player.death_count == 0) StopMusic();
    ++Player.death_count;
  }

  // Zeroed each frame, so nothing found by collision in one frame leaks into the next.
  CollisionRecord coll{};
  switch (Player.water_status) {
    case kOnLand:
      Player.air = kFullAir;
      LandControl(item, &coll);
      break;
    case kUnderWater:
      // Once the air runs out it is held at -1, so each further frame takes 5 health. A player
      // with 1000 health reaches 0 after 200 such frames.
      if (item->hit_points >= 0 && --Player.air < 0) {
        Player.air = -1;
        item->hit_points = static_cast<int16_t>(item->hit_points - kDrowningDamage);
      }
      UnderwaterControl(item, &coll);
      break;
    default:
      if (item->hit_points >= 0) {
        // Air comes back 10 per frame at the surface, up to the limit, whereas standing on land
        // refills it at once.
        Player.air = static_cast<int16_t>(std::min<int32_t>(Player.air + kAirRefill, kFullAir));
      }
      SurfaceControl(item, &coll);
      break;
  }
}

// Advances one frame in a fixed order: a change of animation towards the goal state, the end of
// the animation, sounds and effects, then speed and position. Each switch of animation also
// updates current_anim_state, which picks the next routine from the state tables.
void AnimatePlayer(Item* item) {
  ++item->frame_number;
  const Anim* anim = &Anims[item->anim_number];
  if (anim->change_count > 0 && GetChange(item, anim)) {
    anim = &Anims[item->anim_number];
    item->current_anim_state = anim->state;
  }

  // These commands belong to the animation that is ending, so they run before it is replaced by
  // the next one.
  if (item->frame_number > anim->last_frame) {
    ForEachCommand(*anim, [item](int16_t code, const int16_t* operand) {
      switch (code) {
        case kCommandSetPosition:
          TranslateItem(item, operand[0], operand[1], operand[2]);
          break;
        case kCommandJump:
          item->fall_speed = operand[0];
          item->speed = operand[1];
          item->status |= kStatusGravity;
          // A pending fall speed set elsewhere replaces the one in the command and is used up by
          // it, so it affects one jump only.
          if (Player.pending_fall_speed != 0) {
            item->fall_speed = Player.pending_fall_speed;
            Player.pending_fall_speed = 0;
          }
          break;
        case kCommandEmptyHands:
          Player.gun_status = kHandsFree;
          break;
        default:
          break;
      }
    });
    item->anim_number = anim->next_anim;
    item->frame_number = anim->next_frame;
    anim = &Anims[item->anim_number];
    item->current_anim_state = anim->state;
  }

  // A sound or flip-effect number outside its table is passed over, never used as an index.
  ForEachCommand(*anim, [item](int16_t code, const int16_t* operand) {
    if (code != kCommandSound && code != kCommandFlipEffect) return;
    // Sounds and flip effects fire on one exact frame. The loop looks at the animation now in
    // force, so one placed on the first frame of a new animation is still heard.
    if (operand[0] != item->frame_number) return;
    const int16_t number = operand[1];
    if (code == kCommandSound && number >= 0 && number < kNumberSoundEffects) {
      PlaySoundEffect(number, &item->pos, kHeardEverywhere);
    } else if (code == kCommandFlipEffect && number >= 0 && number < kFlipEffectCount) {
      if (FlipEffectTable[number]) FlipEffectTable[number](item);
    }
  });

  const int32_t into = item->frame_number - anim->first_frame;
  if (item->status & kStatusGravity) {
    const int32_t a = (into - 1) * anim->acceleration + anim->speed;
    // In the air only the curve's change since the last frame is added, in 16.16 fixed point, so a
    // speed set by a jump or slowed by a fall is kept. With a start of 0 and an acceleration of
    // 0x8000, frame 1 adds 0 and frame 2 adds 1.
    item->speed = static_cast<int16_t>(item->speed - (a >> 16) + ((a + anim->acceleration) >> 16));
    item->fall_speed =
        static_cast<int16_t>(item->fall_speed + (item->fall_speed < kFastFallLimit ? 6 : 1));
    // Uses the fall speed just increased, so a drop from rest already moves 6 units on its first
    // frame.
    item->pos.y += item->fall_speed;
  } else {
    int32_t speed = anim->speed;
    // On the ground the speed is taken straight from the animation's curve, so earlier changes to
    // item->speed do not survive.
    if (anim->acceleration) speed += into * anim->acceleration;
    item->speed = static_cast<int16_t>(speed >> 16);
  }
  // Sine drives x and cosine drives z, so a move angle of 0 leads along positive z.
  item->pos.x += FracMul(FixedSin(Player.move_angle), item->speed);
  item->pos.z += FracMul(FixedCos(Player.move_angle), item->speed);
}

void UseCarriedItem(int16_t object_number) {
  if (object_number < 0 || object_number >= kNumberObjects) return;
  const auto is = [object_number](int16_t object) {
    // Accepts an object by its own number or by its ring form, 15 higher: the pistols answer to 84
    // and 99.
    return object_number == object || object_number == object + kRingFormOffset;
  };
  int16_t request = 0;
  if (is(kPistolsItem)) {
    request = 1;
  } else if (is(kShotgunItem)) {
    request = 4;
  } else if (is(kMagnumsItem)) {
    request = 2;
  } else if (is(kUzisItem)) {
    request = 3;
  } else if (is(kSmallMedipack)) {
    // Passes the plain number even when the ring form was chosen, so the pack is removed under the
    // same number it was added with.
    UseMedipack(kSmallMedipack, 500);
    return;
  } else if (is(kLargeMedipack)) {
    UseMedipack(kLargeMedipack, 1000);
    return;
  } else {
    return;
  }
  // Only the request is written here; drawing the gun is left to the gun control. Objects that are
  // neither guns nor medipacks have returned by now with nothing changed.
  Player.request_gun_type = request;
  // The gun control draws only on a change of kind: asking again for the kind in the hand
  // must still draw it.
  if (Player.gun_status == kHandsFree && Player.gun_type == request) Player.gun_type = 0;
}

// Such an object has no behaviour of its own beyond playing its animation.
void ExtraObjectControl(int16_t item_number) {
  AnimateItem(&Items[item_number]);
}
