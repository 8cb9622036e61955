// The level sequence and the game loop: the movie before a level, the level start, the
// frames of control and drawing, what follows a finished level with its statistics, and
// the end sequence after the last level.
#pragma once

#include <cstddef>
#include <cstdint>

// Level numbers: 0 training, 1 to 15 the game, 16 to 19 the cut-scenes, 20 the title, 21
// the position held in the save block.
inline constexpr int32_t kTrainingLevel = 0;
inline constexpr int32_t kFirstGameLevel = 1;
inline constexpr int32_t kLastGameLevel = 15;
inline constexpr int32_t kGameLevels = 16;  // 0 to 15, the levels with statistics
inline constexpr int32_t kSavedPositionLevel = 21;
inline constexpr int32_t kLevelNumbers = 22;

extern int32_t CurrentLevel;
extern int32_t LevelComplete;  // set by the world to end the level

// What the ring should do next frame: 1 nothing, 0 / -1 / -2 open it in game / load / save
// mode, 2 open it in game-over mode.
inline constexpr int32_t kRequestIdle = 1;
inline constexpr int32_t kRequestRing = 0;
inline constexpr int32_t kRequestLoadRing = -1;
inline constexpr int32_t kRequestSaveRing = -2;
inline constexpr int32_t kRequestGameOver = 2;
extern int32_t InventoryRequest;

// Level numbers that may be played, ended by -1.
extern const int16_t PlayableLevelList[];
// The music started at each level's start; 0 none.
extern const int16_t LevelMusicTable[kLevelNumbers];
extern const char* const LevelTitleTable[kLevelNumbers];
extern const uint8_t LevelSecretCounts[kGameLevels];

// The next game-flow request after playing level n.
int32_t PlayLevel(int32_t n);
// 1 when level n (21: the save block's level) is loaded and set up, 0 when it could not be,
// with the reason in LevelFailure for the caller to tell.
int StartLevel(int32_t n);
extern char LevelFailure[256];
// Says LevelFailure on the error output, once a run for the same failure of a level file.
void ReportLevelFailure();
// The control phase's first non-zero result.
int32_t RunGameLoop(int demo);
// The next game-flow request after level n was finished.
int32_t CompleteLevel(int32_t n);
void ShowLevelStatistics(int32_t n);
void ClearLevelState();
void ResetLevelStats();
int IsLevelSelectable(int32_t n);
void PlayEndSequence();

// The statistics screen's time line for a time taken in game frames.
void FormatTimeTaken(char* text, size_t size, uint32_t frames);
