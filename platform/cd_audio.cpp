#include "platform/cd_audio.h"

// The CD-ROM extensions are not reached yet: the machine reports no CD drive.
int32_t S_CDAudioInit() {
  return 1;
}

// No drive was found, so there is nothing to stop.
void S_CDAudioShutdown() {}
