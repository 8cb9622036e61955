// The player's frames in the water: under water and at the surface.
#pragma once

struct CollisionRecord;
struct Item;

void UnderwaterControl(Item* item, CollisionRecord* coll);
void SurfaceControl(Item* item, CollisionRecord* coll);
