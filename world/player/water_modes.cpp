#include "world/player/water_modes.h"

// Swimming is not in yet: in the water the player only floats where it is.
void UnderwaterControl(Item*, CollisionRecord*) {}
void SurfaceControl(Item*, CollisionRecord*) {}
