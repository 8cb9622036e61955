// The draw, ready, fire and holster animations of the paired hand guns (pistols, magnums,
// uzis) and of the two-handed shotgun, one step a frame, driven by the gun control.
#pragma once

#include <cstdint>

// Arm frames of the hand guns (object kind 1's frames).
constexpr int16_t kPistolAimed = 4;
constexpr int16_t kPistolDrawStart = 5;
constexpr int16_t kPistolHolsterSwap = 12;  // holstering: the gun goes back here
constexpr int16_t kPistolDrawSwap = 13;     // drawing: the gun comes out here
constexpr int16_t kPistolDrawEnd = 23;
constexpr int16_t kPistolRecoil = 24;

// Arm frames of the shotgun (object kind 2's frames).
constexpr int16_t kShotgunRaiseEnd = 13;
constexpr int16_t kShotgunDrawStart = 13;
constexpr int16_t kShotgunDrawSwap = 23;
constexpr int16_t kShotgunAimed = 47;
constexpr int16_t kShotgunRecoil = 48;
constexpr int16_t kShotgunPump = 57;
constexpr int16_t kShotgunRecoilDrop = 60;
constexpr int16_t kShotgunHolster = 80;
constexpr int16_t kShotgunHolsterSwap = 101;
constexpr int16_t kShotgunLower = 114;
constexpr int16_t kShotgunLowerEnd = 127;

// The object whose meshes a hand-gun kind (1 to 3) puts in the hands and holsters.
int16_t PistolObject(int gun_type);

void DrawPistols(int gun_type);
void HolsterPistols(int gun_type);
void PistolHandler(int gun_type);
void PistolsToHands(int gun_type);

void DrawShotgun();
void HolsterShotgun();
void ShotgunHandler();
void ShotgunToHands();
