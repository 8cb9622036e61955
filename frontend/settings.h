// The settings file.
#pragma once

#include <cstdint>

// Music volume step 0..10 (0 = music off); 255 until a file or the volume page sets it.
extern int16_t MusicVolumeStep;

void WriteSettings();
