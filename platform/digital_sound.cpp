#include "platform/digital_sound.h"

// No digital driver is loaded yet, so sound is off.
int32_t GetSoundDriver() {
  return -1;
}
