// The input routine of the PowerVR programs: the game actions as every program reads them,
// Z and X for the camera's distance on every call, and, while no front-end screen forces
// the window and no cut-scene runs, the PowerVR screen keys and the save and load keys.
#include "display/powervr/screen_keys.h"
#include "display/powervr/text_draw.h"
#include "platform/input.h"

// The frame-rate line's switch (F3 of the screen keys); the text drawing reads it.
int32_t FrameRateLineOn = 0;

void ReadInput() {
  int32_t word = ReadInputWord();
  CameraDistanceKeys();
  if (ScreenKeysActive()) {
    ScreenKeys();
    word |= SaveLoadKeyBits();
  }
  InputFlags = word;
}
