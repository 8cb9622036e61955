// Traps the level designer places to hurt or kill the player: the rolling ball, spikes,
// trapdoors, blades, collapsing floor blocks, falling ceilings, the falling sword, dart
// emitters and their darts, flame and ember emitters and the moving wall of lava.
#pragma once

#include <cstdint>

#include "world/level_types.h"

struct CollisionRecord;

inline constexpr int16_t kFallingBlockObject = 35;
inline constexpr int16_t kSwingingBladeObject = 36;
inline constexpr int16_t kSpikesObject = 37;
inline constexpr int16_t kRollingBallObject = 38;
inline constexpr int16_t kDartObject = 39;
inline constexpr int16_t kDartEmitterObject = 40;
inline constexpr int16_t kTwinBladeObject = 42;
inline constexpr int16_t kFallingSwordObject = 43;
inline constexpr int16_t kFallingCeilingObject = 53;
inline constexpr int16_t kFallingCeiling2Object = 54;
inline constexpr int16_t kTrapdoorObject = 65;
inline constexpr int16_t kTrapdoor2Object = 66;
inline constexpr int16_t kDartPuffObject = 160;
inline constexpr int16_t kEmberObject = 176;
inline constexpr int16_t kEmberEmitterObject = 177;
inline constexpr int16_t kFlameObject = 178;
inline constexpr int16_t kFlameEmitterObject = 179;
inline constexpr int16_t kLavaWallObject = 180;

// The player's deaths by a trap: crushed (by the ball or the hammer) and spiked.
inline constexpr int kAnimCrushed = 139;
inline constexpr int16_t kCrushedFrame = 3561;
inline constexpr int kAnimSpiked = 149;
inline constexpr int16_t kSpikedFrame = 3887;

// Where the rolling ball starts, so that it can go back there.
struct RollingBallStart {
  int32_t x, y, z;
  int16_t room;
};

// The player loses the hit points, with its hit flag set.
void HurtPlayer(int32_t damage);
// The player dies crushed: no hit points left, the crushed death playing.
void CrushPlayer(Item* player);
// The triggers of the floor under the item, run as for a moved object.
void RunTriggersUnder(const Item& item);

// A kind whose state fields hold numbers of its own rather than animation states (the
// falling sword's spin and drift): a save keeps them as they are.
bool StatesAreData(int16_t object_number);

void FallingBlockControl(int16_t item_number);
void FallingBlockFloor(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);
void FallingBlockCeiling(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);

void SwingingBladeControl(int16_t item_number);
void SpikesCollision(int16_t item_number, Item* player, CollisionRecord* coll);

void InitRollingBall(int16_t item_number);
void RollingBallControl(int16_t item_number);
void RollingBallCollision(int16_t item_number, Item* player, CollisionRecord* coll);

void DartControl(int16_t item_number);
void DartEmitterControl(int16_t item_number);
void DartPuffControl(int16_t fx_number);

void TwinBladeControl(int16_t item_number);

void InitFallingSword(int16_t item_number);
void FallingSwordControl(int16_t item_number);
void FallingSwordCollision(int16_t item_number, Item* player, CollisionRecord* coll);

void FallingCeilingControl(int16_t item_number);

void TrapdoorControl(int16_t item_number);
// 1 when the point lies on one of the two squares the trapdoor covers.
int IsOnTrapdoor(const Item* item, int32_t x, int32_t z);
void TrapdoorFloor(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);
void TrapdoorCeiling(Item* item, int32_t x, int32_t y, int32_t z, int16_t* height);

void EmberEmitterControl(int16_t item_number);
void EmberControl(int16_t fx_number);
void FlameEmitterControl(int16_t item_number);
void FlameControl(int16_t fx_number);
void LavaWallControl(int16_t item_number);

// Sets the item (the player) alight when it stands on the floor.
void LavaBurnPlayer(Item* item);
