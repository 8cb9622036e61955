/*
 * Steps the arm frames that draw, aim, fire and holster the guns, one step a call, with the frame
 * numbers in Player's two arms as the animation's memory. Drawing swaps the hand meshes on the way
 * and ends by marking the gun ready. The handlers then settle a target, aim, and let the animation
 * fire from the aimed frame; holstering brings the arms to rest, puts the meshes back and frees
 * the hands. Once ready, the hand guns step their arms separately, while the shotgun steps the
 * left arm and copies its frame to the right.
 */
#include "world/player/gun_kinds.h"

#include <initializer_list>

#include "platform/game_system.h"
#include "platform/input.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/player/weapons.h"
#include "world/sound_effects.h"

namespace {

constexpr int16_t kDrawSound = 6;
constexpr int16_t kHolsterSound = 7;
constexpr int16_t kPumpSound = 9;
constexpr int kPellets = 6;
// In angle units, 65536 to a full turn. Random numbers from 0 to 32767 give offsets from -910 to
// 909, about 5 degrees either way.
constexpr int32_t kPelletSpread = 3640;

bool ActionHeld() {
  return (InputFlags & kInputAction) != 0;
}

void PlayerSound(int16_t effect) {
  PlaySoundEffect(effect, &PlayerItem->pos, 0);
}

void BothFrames(int16_t frame) {
  Player.left_arm.frame_number = Player.right_arm.frame_number = frame;
}

// A gun made ready: arms straight, aiming nowhere, posed from `frames_object`'s frames.
void ReadyArms(int16_t frames_object) {
  Player.gun_status = kGunReady;
  for (ArmState* arm : {&Player.left_arm, &Player.right_arm}) {
    arm->rot_x = arm->rot_y = arm->rot_z = 0;
    arm->frame_number = 0;
    arm->lock = 0;
    arm->frame_base = ObjectTypeTable[frames_object].frame_base;
  }
  Player.head_rot_x = Player.head_rot_y = 0;
  Player.torso_rot_x = Player.torso_rot_y = 0;
  Player.target = nullptr;
}

void HandsFree() {
  Player.gun_status = kHandsFree;
  Player.target = nullptr;
  Player.left_arm.lock = Player.right_arm.lock = 0;
}

// DrawPistols calls this whatever the gun type, so magnums and uzis are posed from the pistols'
// frames too.
void ReadyPistols() {
  ReadyArms(kPistolsObject);
}

void ReadyShotgun() {
  ReadyArms(kShotgunObject);
}

// Undoes the left half of PistolsToHands. The sides are separate because the arms can reach the
// swap frame at different times.
void LeftPistolToHolster(int gun_type) {
  TakePlayerMeshes(PistolObject(gun_type), 1u << kLeftThighSlot);
  TakePlayerMeshes(kPlayerObject, 1u << kLeftHandSlot);
}

void RightPistolToHolster(int gun_type) {
  TakePlayerMeshes(PistolObject(gun_type), 1u << kRightThighSlot);
  TakePlayerMeshes(kPlayerObject, 1u << kRightHandSlot);
}

// The head and torso turn with the locked arms, half of one or a quarter of both.
void FollowLockedArms() {
  const ArmState& left = Player.left_arm;
  const ArmState& right = Player.right_arm;
  int16_t yaw, pitch;
  if (left.lock && right.lock) {
    // Half the average of the two arms: 2000 and 1200 give 800. With no arm locked, head and torso
    // keep their last angles.
    yaw = static_cast<int16_t>((left.rot_y + right.rot_y) / 4);
    pitch = static_cast<int16_t>((left.rot_x + right.rot_x) / 4);
  } else if (left.lock || right.lock) {
    const ArmState& arm = left.lock ? left : right;
    yaw = static_cast<int16_t>(arm.rot_y / 2);
    pitch = static_cast<int16_t>(arm.rot_x / 2);
  } else {
    return;
  }
  Player.head_rot_y = Player.torso_rot_y = yaw;
  Player.head_rot_x = Player.torso_rot_x = pitch;
}

// An arm rises from 0 to 4 when it is locked, or when action is held with no target. If there is a
// target but this arm has no lock on it, the arm sinks back.
void AnimatePistols(int gun_type) {
  const WeaponInfo& weapon = WeaponTable[gun_type];
  const bool action = ActionHeld();
  // The right gun goes first.
  for (ArmState* arm : {&Player.right_arm, &Player.left_arm}) {
    int16_t f = arm->frame_number;
    const bool aiming = arm->lock || (action && Player.target == nullptr);
    if (aiming) {
      if (f >= 0 && f < kPistolAimed) {
        ++f;
      } else if (action && f == kPistolAimed) {
        const int16_t angles[2] = {static_cast<int16_t>(arm->rot_y + PlayerItem->pos.y_rot),
                                   arm->rot_x};
        if (FireWeapon(gun_type, Player.target, PlayerItem, angles) != 0) {
          arm->flash = weapon.flash_time;
          PlayerSound(weapon.sample_num);
        }
        // Recoil starts even if FireWeapon returned zero; that just leaves out the flash and the
        // sound.
        f = kPistolRecoil;
      } else if (f >= kPistolRecoil) {
        ++f;
        // With a recoil_frame of 9, the shot sets 24, nine steps later 33 turns into 4, and the
        // next shot comes ten frames after the first.
        if (f == kPistolRecoil + weapon.recoil_frame) f = kPistolAimed;
      }
    } else if (f >= kPistolRecoil) {
      // Losing the aim cuts the recoil short, and the arm then sinks: 30, 4, 3, 2, 1, 0.
      f = kPistolAimed;
    } else if (f > 0 && f <= kPistolAimed) {
      --f;
    }
    arm->frame_number = f;
  }
}

void FireShotgun() {
  const int16_t yaw = static_cast<int16_t>(Player.left_arm.rot_y + PlayerItem->pos.y_rot);
  const int16_t pitch = Player.left_arm.rot_x;
  bool fired = false;
  for (int n = 0; n < kPellets; ++n) {
    // The yaw's number is drawn before the pitch's.
    const int32_t r1 = NextControlRandom();
    const int32_t r2 = NextControlRandom();
    // A draw of 24576 adds 8192 * 3640 / 65536 = 455. The multiplication has to come first, as
    // dividing first would give 0.
    const int16_t angles[2] = {static_cast<int16_t>(yaw + (r1 - 16384) * kPelletSpread / 65536),
                               static_cast<int16_t>(pitch + (r2 - 16384) * kPelletSpread / 65536)};
    if (FireWeapon(kGunShotgun, Player.target, PlayerItem, angles) != 0) fired = true;
  }
  if (fired) PlayerSound(WeaponTable[kGunShotgun].sample_num);
}

// A recoil frame of the shotgun: one on, the pump sounding on its frame.
int16_t ShotgunRecoilStep(int16_t f) {
  ++f;
  if (f == kShotgunPump) PlayerSound(kPumpSound);
  return f;
}

// Raising ends at 13, which becomes the aimed frame 47; recoil runs from 48 to 80, and lowering
// from 114 to 127, which becomes 0. With a lock and action held, shots are 33 frames apart: 32
// steps from 48 to 80, then one to fire from 47.
void AnimateShotgun() {
  const bool action = ActionHeld();
  int16_t f = Player.left_arm.frame_number;
  if (Player.left_arm.lock) {
    if (f >= 0 && f < kShotgunRaiseEnd) {
      ++f;
      if (f == kShotgunRaiseEnd) f = kShotgunAimed;
    } else if (f == kShotgunAimed) {
      if (action) {
        FireShotgun();
        f = kShotgunRecoil;
      }
    } else if (f > kShotgunAimed && f < kShotgunHolster) {
      f = ShotgunRecoilStep(f);
      if (f == kShotgunHolster) f = kShotgunAimed;
    } else if (f >= kShotgunLower && f < kShotgunLowerEnd) {
      ++f;
      if (f == kShotgunLowerEnd) f = 0;
    }
  } else {
    if (f == 0) {
      if (action) f = 1;
    } else if (f > 0 && f < kShotgunRaiseEnd) {
      ++f;
      if (f == kShotgunRaiseEnd) f = action ? kShotgunAimed : kShotgunLower;
    } else if (f == kShotgunAimed) {
      if (action) {
        FireShotgun();
        f = kShotgunRecoil;
      } else {
        f = kShotgunLower;
      }
    } else if (f > kShotgunAimed && f < kShotgunHolster) {
      f = ShotgunRecoilStep(f);
      // Without a lock the recoil ends early and the gun is raised again from 0. If the lock is
      // lost at 60 or later, this test is missed and the recoil runs on to 80.
      if (f == kShotgunRecoilDrop) f = 0;
      if (f == kShotgunHolster) f = kShotgunLower;
    } else if (f >= kShotgunLower && f < kShotgunLowerEnd) {
      ++f;
      if (f == kShotgunLowerEnd) f = 0;
    }
  }
  BothFrames(f);
}

}  // namespace

int16_t PistolObject(int gun_type) {
  switch (gun_type) {
    case kGunMagnums:
      return kMagnumsObject;
    case kGunUzis:
      return kUzisObject;
    default:
      return kPistolsObject;
  }
}

void PistolsToHands(int gun_type) {
  TakePlayerMeshes(PistolObject(gun_type), 1u << kRightHandSlot | 1u << kLeftHandSlot);
  TakePlayerMeshes(kPlayerObject, 1u << kLeftThighSlot | 1u << kRightThighSlot);
}

// Frame 0 gives 1, which is out of range, so the draw starts at 5. The guns come out at 13, and at
// 23 the arms are reset and the frame becomes 0, 19 calls in all.
void DrawPistols(int gun_type) {
  int16_t f = static_cast<int16_t>(Player.left_arm.frame_number + 1);
  if (f < kPistolDrawStart || f > kPistolDrawEnd) {
    f = kPistolDrawStart;
  } else if (f == kPistolDrawSwap) {
    PistolsToHands(gun_type);
    PlayerSound(kDrawSound);
  } else if (f == kPistolDrawEnd) {
    ReadyPistols();
    f = 0;
  }
  BothFrames(f);
}

// The arms step separately, since one may be in recoil while the other is not. An arm that has
// reached 5 matches no branch and waits there for the other.
void HolsterPistols(int gun_type) {
  for (ArmState* arm : {&Player.left_arm, &Player.right_arm}) {
    int16_t f = arm->frame_number;
    if (f >= kPistolRecoil) {
      f = kPistolAimed;
    } else if (f > 0 && f < kPistolDrawStart) {
      // Each frame down takes its share of the aim, so the arm is straight at frame 1.
      arm->rot_x = static_cast<int16_t>(arm->rot_x - arm->rot_x / f);
      // A yaw of 1200 at frame 4 becomes 900, 600, 300 and 0 as the frame drops to 0.
      arm->rot_y = static_cast<int16_t>(arm->rot_y - arm->rot_y / f);
      --f;
    } else if (f == 0) {
      arm->rot_x = arm->rot_y = arm->rot_z = 0;
      f = kPistolDrawEnd;
    } else if (f > kPistolDrawStart) {
      --f;
      // Drawing swaps at 13 and holstering at 12, so the gun is in the hand from 13 to 23 and in
      // the holster from 5 to 12. A draw broken off before 13 goes back without touching the
      // meshes.
      if (f == kPistolHolsterSwap) {
        if (arm == &Player.left_arm) {
          LeftPistolToHolster(gun_type);
        } else {
          RightPistolToHolster(gun_type);
        }
        PlayerSound(kHolsterSound);
      }
    }
    arm->frame_number = f;
  }
  if (Player.left_arm.frame_number == kPistolDrawStart &&
      Player.right_arm.frame_number == kPistolDrawStart) {
    HandsFree();
    BothFrames(0);
  }
  Player.head_rot_y = Player.torso_rot_y =
      static_cast<int16_t>((Player.left_arm.rot_y + Player.right_arm.rot_y) / 4);
  Player.head_rot_x = Player.torso_rot_x =
      static_cast<int16_t>((Player.left_arm.rot_x + Player.right_arm.rot_x) / 4);
}

// The order matters: the target is settled, the arms aim at it, and AnimatePistols comes last
// because it reads the locks and angles and may fire with them.
void PistolHandler(int gun_type) {
  const WeaponInfo& weapon = WeaponTable[gun_type];
  if (ActionHeld()) {
    UpdateTargetLock(weapon);
  } else {
    Player.target = nullptr;
  }
  if (Player.target == nullptr) FindNewTarget(weapon);
  AimArm(weapon, &Player.left_arm);
  AimArm(weapon, &Player.right_arm);
  FollowLockedArms();
  AnimatePistols(gun_type);
}

void ShotgunToHands() {
  TakePlayerMeshes(kShotgunObject, 1u << kRightHandSlot | 1u << kLeftHandSlot);
  TakePlayerMeshes(kPlayerObject, 1u << kTorsoSlot);
}

// Works like DrawPistols. The frame 114 left by HolsterShotgun gives 115 here, which is out of
// range, so the next draw also starts at 13.
void DrawShotgun() {
  int16_t f = static_cast<int16_t>(Player.left_arm.frame_number + 1);
  if (f < kShotgunDrawStart || f > kShotgunAimed) {
    f = kShotgunDrawStart;
  } else if (f == kShotgunDrawSwap) {
    ShotgunToHands();
    PlayerSound(kDrawSound);
  } else if (f == kShotgunAimed) {
    ReadyShotgun();
    f = 0;
  }
  BothFrames(f);
}

// A raised, aimed or recoiling gun is first lowered or dropped to rest, and then goes to 80, where
// the holster frames begin. Lowering ends at 127, which becomes 80 here rather than the 0 of
// AnimateShotgun.
void HolsterShotgun() {
  int16_t f = Player.left_arm.frame_number;
  if (f == 0) {
    f = kShotgunHolster;
  } else if (f > 0 && f < kShotgunRaiseEnd) {
    ++f;
    if (f == kShotgunRaiseEnd) f = kShotgunLower;
  } else if (f == kShotgunAimed) {
    f = kShotgunLower;
  } else if (f > kShotgunAimed && f < kShotgunHolster) {
    ++f;
    if (f == kShotgunRecoilDrop) f = 0;
    if (f == kShotgunHolster) f = kShotgunLower;
  } else if (f >= kShotgunLower && f < kShotgunLowerEnd) {
    ++f;
    if (f == kShotgunLowerEnd) f = kShotgunHolster;
  } else if (f >= kShotgunHolster && f < kShotgunLower) {
    ++f;
    if (f == kShotgunHolsterSwap) {
      TakePlayerMeshes(kPlayerObject, 1u << kRightHandSlot | 1u << kLeftHandSlot);
      TakePlayerMeshes(kShotgunObject, 1u << kTorsoSlot);
      PlayerSound(kDrawSound);
    } else if (f == kShotgunLower) {
      HandsFree();
    }
  }
  // Takes off half of what is left on each call, 1000, 500, 250 and so on, while the head is
  // straightened at once.
  Player.torso_rot_y = static_cast<int16_t>(Player.torso_rot_y - Player.torso_rot_y / 2);
  Player.torso_rot_x = static_cast<int16_t>(Player.torso_rot_x - Player.torso_rot_x / 2);
  Player.head_rot_y = Player.head_rot_x = 0;
  BothFrames(f);
}

// Two hands hold one gun, so the left arm alone is aimed and the torso takes half its angle.
void ShotgunHandler() {
  const WeaponInfo& weapon = WeaponTable[kGunShotgun];
  if (ActionHeld()) {
    UpdateTargetLock(weapon);
  } else {
    Player.target = nullptr;
  }
  if (Player.target == nullptr) FindNewTarget(weapon);
  AimArm(weapon, &Player.left_arm);
  if (Player.left_arm.lock) {
    Player.torso_rot_y = static_cast<int16_t>(Player.left_arm.rot_y / 2);
    Player.torso_rot_x = static_cast<int16_t>(Player.left_arm.rot_x / 2);
    Player.head_rot_x = Player.head_rot_y = 0;
  }
  AnimateShotgun();
}
