#include "platform/digital_sound.h"

// No digital driver is loaded yet, so sound stays off.
int32_t S_DigitalInit(int32_t) {
  return 0;
}

// No driver was started, so there is nothing to stop.
void S_DigitalShutdown() {}

int32_t GetSoundDriver() {
  return -1;
}
