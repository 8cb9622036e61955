// Least versions of camera and cut-scene routines the front end calls, so the program
// links until the camera and cut-scene code is in. Remove this file when it is.
#include "world/camera.h"
#include "world/cutscene.h"

// The camera keeps wherever it was.
void InitCamera() {}

// No cut-scene plays: it counts as one that has run.
int StartCutscene(int n) {
  return 0x140 + n;
}
