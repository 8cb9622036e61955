// The lightning emitter, which strikes the player, its own model or the floor in bolts that
// come and go while its trigger holds, and the hammer with its head, which crushes the
// player on the square ahead and then blocks that square.
#pragma once

#include <cstdint>

#include "world/level_types.h"

struct CollisionRecord;

inline constexpr int16_t kHammerObject = 44;
inline constexpr int16_t kHammerHeadObject = 45;
inline constexpr int16_t kLightningObject = 46;

inline constexpr int kBoltSegments = 8;
inline constexpr int kBoltBranches = 2;

struct BoltPoint {
  int32_t x, y, z;
};

// The emitter's data word. Main points and wanders are in view units.
struct LightningData {
  int32_t on;
  int32_t count;  // frames left until the next switch between on and off
  int32_t zapped;
  int32_t no_model_target;
  BoltPoint target;
  BoltPoint main_points[kBoltSegments];
  BoltPoint main_wander[kBoltSegments];
  int32_t branch_start[kBoltBranches];
  BoltPoint branch_end[kBoltBranches];
  BoltPoint branch_wander[kBoltBranches][kBoltSegments];
};

void InitLightningEmitter(int16_t item_number);
void LightningEmitterControl(int16_t item_number);
void LightningEmitterCollision(int16_t item_number, Item* player, CollisionRecord* coll);
void DrawLightning(Item* item);

void InitHammer(int16_t item_number);
void HammerControl(int16_t item_number);
void HammerCollision(int16_t item_number, Item* player, CollisionRecord* coll);
void HammerHeadCollision(int16_t item_number, Item* player, CollisionRecord* coll);
