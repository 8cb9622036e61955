// The digital sound layer over the sound kit.
#pragma once

#include <cstdint>

// The running driver's record, or -1 when sound is off.
int32_t GetSoundDriver();
