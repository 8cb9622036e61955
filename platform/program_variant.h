// What differs between the programs in shared code: one constant record per program,
// defined by the display layer the program links. The defaults are the Matrox program's.
#pragma once

#include "display/display_layer.h"

struct ProgramVariant {
  const char* build_date = "Sep 04 1997";
  const char* build_time = "03:47:06";
  // The banner's board line; null when the banner has none.
  const char* board_version = "Matrox Version 1.03";
  // How the fatal exit lets go of the display.
  void (*close_display)() = S_CloseBoard;
  // Run last in the game-system start; null when there is nothing more to start.
  void (*finish_game_system)() = nullptr;
};

extern const ProgramVariant ThisProgram;
