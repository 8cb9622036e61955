// Switches, keyholes, puzzle holes and pick-ups.
#pragma once

#include <cstdint>

// The tests a switch, key or pick-up trigger makes of the item it names; 1 when it fires.
int TriggerSwitchState(int16_t item_number, int16_t timer);
int TriggerKeyState(int16_t item_number);
int TriggerPickupState(int16_t item_number);
