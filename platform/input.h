// Input mapping: the per-frame input word built from the keyboard and the joystick.
#pragma once

#include <cstdint>

constexpr int32_t kInputSelect = 0x100000;

// The input word of this frame; the demo's recorded words use -1 to end.
extern int32_t InputFlags;

void ReadInput();
