#include "platform/input.h"

int32_t InputFlags = 0;

// Keyboard and joystick are not read yet: the word is rebuilt from nothing, and nothing
// is held.
void ReadInput() {
  InputFlags = 0;
}
