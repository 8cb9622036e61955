// The digital sound layer over the sound kit.
#pragma once

#include <cstdint>

// 1 when the driver runs, else 0.
int32_t S_DigitalInit(int32_t dos_layer_flags);
void S_DigitalShutdown();

// The running driver's record, or -1 when sound is off.
int32_t GetSoundDriver();
