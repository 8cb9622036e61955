// Pick-ups on the floor and under water, the artefact and the object taken with a camera
// scene, the transmuting object, and hidden items.
#pragma once

#include <cstdint>

#include "world/level_types.h"

struct CollisionRecord;

// Frames of the player's pick-up animations at which the object goes into the hand.
inline constexpr int16_t kLandPickupFrame = 3443;
inline constexpr int16_t kUnderwaterPickupFrame = 2970;
// Frame of the artefact's scene, counted from its first, at which the artefact is taken.
inline constexpr int16_t kSpecialPickupFrame = 44;

// The object goes into the pick-up display and the carried objects, and leaves the world.
void TakePickup(int16_t item_number);

void PickupCollision(int16_t item_number, Item* player, CollisionRecord* coll);
// Kind 143: taken at a frame of the player's scene with the alternate body's animation.
void SpecialPickupCollision(int16_t item_number, Item* player, CollisionRecord* coll);
// Kind 146: starts the same scene; the taking is the scene's own business.
void CutscenePickupCollision(int16_t item_number, Item* player, CollisionRecord* coll);
// Kind 128: turns a carried lead bar into the transmuted object, or the player who walks
// into it into the alternate body.
void TransmuterCollision(int16_t item_number, Item* player, CollisionRecord* coll);
// The player into an animation of the alternate body's object, counted from its first, at its
// first frame; a level without that animation stops the game with a message.
void SetAlternateBodyAnim(Item* player, int offset);
// Kind 83: the item starts out of sight.
void InitialiseHidden(int16_t item_number);
