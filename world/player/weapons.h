// The player's guns: the gun control of every player frame and the arms' reset.
#pragma once

// Once a frame after the player's collision routine.
void GunControl();
// Resets the arms for the gun now in use.
void InitialiseNewWeapon();
