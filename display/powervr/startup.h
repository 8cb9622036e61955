// The checks and switches of the PowerVR programs before the shared start-up: the DOS
// extender's host, the board on the PCI bus, the command-line switches, free memory and the
// VESA driver. The same source builds both programs; KREL_PCX_BOARD (1 or 2) names the
// board generation a program is built for.
#pragma once

#include <cstdint>

// Settings the switches fill.
extern int32_t MemoryNeedMb;        // 20, or 12 with "16"
extern int32_t UvbeAsStandard;      // "UVBE"
extern int32_t ScreenshotsAllowed;  // "SGRAB": the screenshot key works

// Which board a program accepts: 2 for krelpcx2, 1 for krelpcx1.
struct PowerVrBoard {
  int32_t accepted;
};

// How the checks ended: exit code -1 goes on with the game, any other ends the program
// with that code after the messages; a VESA driver failure names the message the program
// stops with through FatalExit (the checks leave that call to main, so they stand alone).
struct PowerVrCheckResult {
  int32_t exitCode = -1;
  const char* fatalMessage = nullptr;
};
PowerVrCheckResult RunPowerVrChecks(PowerVrBoard board, int argc, char** argv);

// Each step on its own, with the same results: -1 to go on, else the exit code.
int32_t CheckDpmiHost();
int32_t FindPowerVrBoard(PowerVrBoard board);
void ReadSwitches(int argc, char** argv);
int32_t CheckFreeMemory();
// Null when the game goes on, else the fatal message.
const char* InstallVesaDriver(const char* programPath);

// Closes an open screen device, gives back the maps and the saved picture, and removes the
// VESA driver support; 1. The fatal exit's way to let go of the display.
int32_t S_ShutdownDisplay();
