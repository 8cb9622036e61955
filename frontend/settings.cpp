#include "frontend/settings.h"

int16_t MusicVolumeStep = 255;

// The settings file is not written yet.
void WriteSettings() {}
