// The program's start and the game-flow request loop: one request word at a time, each
// action running to its end and returning the next request.
#pragma once

#include <cstdint>

// A request: a level number in bits 0 to 5 and the group in the bits above.
using GameFlowRequest = int32_t;
inline constexpr GameFlowRequest kFlowLevelMask = 0x3f;
inline constexpr GameFlowRequest kFlowPlayLevel = 0x000;
inline constexpr GameFlowRequest kFlowCutscene = 0x040;
inline constexpr GameFlowRequest kFlowDemo = 0x0c0;
inline constexpr GameFlowRequest kFlowTitle = 0x100;
inline constexpr GameFlowRequest kFlowLevelDone = 0x140;
inline constexpr GameFlowRequest kFlowQuit = 0x180;
inline constexpr GameFlowRequest kFlowTitleAgain = 0x1c0;

// 1 while the title level is the loaded level, so the title need not load it again.
extern int32_t TitleLevelLoaded;

// The actions the loop dispatches to; each takes at most the level number.
struct GameFlowActions {
  int32_t (*play_level)(int32_t n);
  int (*start_cutscene)(int n);
  int32_t (*start_demo)();
  int32_t (*title_screen)();
  int32_t (*complete_level)(int32_t n);
};
extern GameFlowActions GameFlowActionTable;

// Start-up in its fixed order; the first request (the title's answer).
GameFlowRequest StartGame();
// Runs one request and returns the next. The quit request and unknown requests end the
// program.
GameFlowRequest HandleGameFlowRequest(GameFlowRequest request);
[[noreturn]] void RunGameFlow(GameFlowRequest request);
