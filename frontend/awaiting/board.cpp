// Least versions of the board's start and level-screen routines, so the program links
// until the board code is in. Remove this file when it is.
#include "display/display_layer.h"

// Reports a started board but leaves the drawing on the software path.
int32_t S_InitBoard() {
  return 1;
}

// The game window stays as the front end set it.
void S_PrepareLevelScreen() {}
