// The settings file.
#pragma once

#include <cstdint>

// 0 to 10, 0 = music off; 255 until a settings file is read.
extern int16_t MusicVolumeStep;

void WriteSettings();
