// The title screen and the demo.
#pragma once

#include <cstdint>

// Recorded input words in the level's demo block.
inline constexpr int32_t kDemoWords = 9000;
inline constexpr int32_t kDemoEnd = -1;

// InputFlags = the next recorded word; -1 once the recording ends.
void ReadDemoInput();
