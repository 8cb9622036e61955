// The player's frames in the water: under water and at the surface, the state routines of
// both modes (reached through the two state tables) and the pull of a water current.
#pragma once

struct CollisionRecord;
struct Item;

void UnderwaterControl(Item* item, CollisionRecord* coll);
void SurfaceControl(Item* item, CollisionRecord* coll);
void ApplyWaterCurrent(CollisionRecord* coll);

// Under water.
void SwimControl(Item* item, CollisionRecord* coll);
void GlideControl(Item* item, CollisionRecord* coll);
void UnderwaterStopControl(Item* item, CollisionRecord* coll);
void DiveControl(Item* item, CollisionRecord* coll);
void UnderwaterDeathControl(Item* item, CollisionRecord* coll);
void SwimCollision(Item* item, CollisionRecord* coll);
void UnderwaterDeathCollision(Item* item, CollisionRecord* coll);

// At the surface.
void SurfaceTreadControl(Item* item, CollisionRecord* coll);
void SurfaceSwimControl(Item* item, CollisionRecord* coll);
void SurfaceBackControl(Item* item, CollisionRecord* coll);
void SurfaceLeftControl(Item* item, CollisionRecord* coll);
void SurfaceRightControl(Item* item, CollisionRecord* coll);
void SurfaceTreadCollision(Item* item, CollisionRecord* coll);
void SurfaceSwimCollision(Item* item, CollisionRecord* coll);
void SurfaceBackCollision(Item* item, CollisionRecord* coll);
void SurfaceLeftCollision(Item* item, CollisionRecord* coll);
void SurfaceRightCollision(Item* item, CollisionRecord* coll);
// Shared by the five surface collision routines once they have set the movement angle.
void SurfaceCollisionCommon(Item* item, CollisionRecord* coll);
// 1 when the player climbs out of the water onto the ledge ahead.
int TestWaterClimbOut(Item* item, CollisionRecord* coll);
