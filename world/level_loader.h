// The level file loader and the data drive every data path is built on.
#pragma once

// Upper-case drive letter of the data drive, set once at start-up.
extern char DataDriveLetter;

// Sets the data drive letter, or ends the program when no drive holds the game's data.
void FindDataDrive();
