// CD audio through the CD-ROM extensions.
#pragma once

#include <cstdint>

// 1 when no CD drive is installed, else 0.
int32_t S_CDAudioInit();
void S_CDAudioShutdown();
