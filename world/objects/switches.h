// Switches, keyholes, puzzle holes and pick-ups.
#pragma once

#include <cstdint>

#include "world/level_types.h"

struct CollisionRecord;

// Shared by everything the player uses by standing at it: action is held this frame.
bool ActionHeld();
// Standing still on the ground with empty hands.
bool PlayerReady(const Item* player);
// Steps the player's animation within this frame until it is in `state`, then asks for
// `then`.
void DrivePlayerIntoState(Item* player, int16_t state, int16_t then);

// The tests a switch, key or pick-up trigger makes of the item it names; 1 when it fires.
int TriggerSwitchState(int16_t item_number, int16_t timer);
int TriggerKeyState(int16_t item_number);
int TriggerPickupState(int16_t item_number);

// The player at a wall switch (kind 55) or an under-water switch (kind 56) with action held.
void SwitchCollision(int16_t item_number, Item* player, CollisionRecord* coll);
void UnderwaterSwitchCollision(int16_t item_number, Item* player, CollisionRecord* coll);
// Both kinds: sent back to rest once the timer of a timed trigger has run out.
void SwitchControl(int16_t item_number);
