// The title screen and the demo.
#pragma once

#include <cstdint>

#include "frontend/level_sequence.h"

// Recorded input words in the level's demo block.
inline constexpr int32_t kDemoWords = 9000;
inline constexpr int32_t kDemoEnd = -1;
// Words in front of the recorded input: the player's position, rotations and room.
inline constexpr int32_t kDemoPlacementWords = 7;
// Both random generators start from this before and after a demo level is set up, so every
// replay of a demo is the same game.
inline constexpr int32_t kDemoSeed = static_cast<int32_t>(0xD371F947);

// Non-zero for the levels whose file carries a demo recording.
extern const uint8_t DemoLevelFlags[kGameLevels];
// The level whose demo ran last; the next demo is the next level with a recording.
extern int32_t LastDemoLevel;

// The next request after the title: the demo, the training level, a new game, a saved
// game or quit.
int32_t TitleScreen();
// Plays the next demo; always the title request.
int32_t StartDemo();
// Places the player from the recording's first words.
void SetupDemoPlayer();
// InputFlags = the next recorded word; -1 once the recording ends.
void ReadDemoInput();
