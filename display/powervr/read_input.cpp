// The input routine of the PowerVR programs: the game actions as every program reads them,
// and the save and load keys. The PowerVR screen keys join here.
#include "platform/input.h"

// The frame-rate line's switch (F3 of the screen keys); the text drawing reads it.
int32_t FrameRateLineOn = 0;

void ReadInput() {
  int32_t word = ReadInputWord();
  if (ScreenKeysActive()) word |= SaveLoadKeyBits();
  InputFlags = word;
}
