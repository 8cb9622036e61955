/*
 * Brings the program up once, then turns a request word into one call through GameFlowActionTable.
 * StartGame returns the title's answer; RunGameFlow feeds that word to HandleGameFlowRequest and
 * feeds back what comes out, so a title, a level and a cut-scene follow one another without
 * nesting. The loop has no exit of its own: quitting and errors go through FatalExit.
 */
#include "frontend/game_flow.h"

#include <cstdio>
#include <cstdlib>

#include "display/display_layer.h"
#include "frontend/level_sequence.h"
#include "frontend/movie_requests.h"
#include "frontend/save_games.h"
#include "frontend/settings.h"
#include "frontend/title_demo.h"
#include "platform/game_system.h"
#include "platform/program_variant.h"
#include "platform/screen_modes.h"
#include "render/pictures.h"
#include "render/view.h"
#include "world/cutscene.h"
#include "world/level_data.h"
#include "world/level_loader.h"

int32_t TitleLevelLoaded = 0;

GameFlowActions GameFlowActionTable = {PlayLevel, StartCutscene, StartDemo, TitleScreen,
                                       CompleteLevel};

namespace {

constexpr const char* kBoardFailure = "Failed to Initialise Matrox Mystique Card";
constexpr int32_t kLogoFadeSteps = 60;
constexpr int32_t kOpeningMovie = 0;
constexpr int32_t kMakerLogoMovie = 9;
constexpr int32_t kEscapeMovie = 10;

// Used twice by StartGame, for the probe and again after the movies; a 0 from S_InitBoard ends the
// program.
void StartBoard() {
  if (!S_InitBoard()) FatalExit(kBoardFailure);
}

}  // namespace

GameFlowRequest StartGame() {
  LastDemoLevel = 1;
  SoundEnabled = 1;
  ResolutionMode = UserResolutionMode = 0;
  WindowScale = UserWindowScale = 1.0;
  InitGameSystem();
  ResetLevelStartInfo();
  ScanSaveSlots();
  ReadSettings();
  // A probe: the board must start here, before the movies need the screen to themselves.
  if (ThisProgram.starts_board) {
    StartBoard();
    S_CloseBoard();
  }
  ResolutionMode = 0;
  SetGameWindow(1, 1.0);

  LoadPicture("data\\ulmakpc");
  S_CopyBackBuffer();
  S_StartPaletteFade(kLogoFadeSteps, GamePalette[0]);
  S_WaitPaletteFade();
  // Skipping the maker's logo skips the second movie too, never the opening one.
  if (PlayMovie(kMakerLogoMovie, 1) == 1) PlayMovie(kEscapeMovie, 1);
  PlayMovie(kOpeningMovie, 1);

  if (ThisProgram.starts_board) StartBoard();
  ResolutionMode = -1;
  // Taken before the first action runs, and the start is checked for null before game_arena_reset.
  GameArena.start = static_cast<uint8_t*>(std::malloc(kGameArenaSize));
  if (!GameArena.start) FatalExit("ERROR: Could not allocate enough memory");
  game_arena_reset();
  TitleLevelLoaded = 0;
  return GameFlowActionTable.title_screen();
}

GameFlowRequest HandleGameFlowRequest(GameFlowRequest request) {
  // 0x143 splits into group 0x140 and n 3, so complete_level(3) runs.
  int32_t n = request & kFlowLevelMask;
  const GameFlowRequest group = request & ~kFlowLevelMask;
  switch (group) {
    case kFlowPlayLevel:
      // A level that cannot be selected gives way to the next higher one; once n passes
      // kLastGameLevel the title is requested instead.
      while (!IsLevelSelectable(n)) {
        if (++n > kLastGameLevel) return kFlowTitle;
      }
      if (n == kTitleLevel) FatalExit("MAIN: play title");
      return GameFlowActionTable.play_level(n);
    case kFlowCutscene:
      return GameFlowActionTable.start_cutscene(n);
    case kFlowDemo:
      return GameFlowActionTable.start_demo();
    case kFlowTitle:
    case kFlowTitleAgain:
      return GameFlowActionTable.title_screen();
    case kFlowLevelDone:
      return GameFlowActionTable.complete_level(n);
    case kFlowQuit:
      // Settings must be written first, since FatalExit ends the program.
      WriteSettings();
      FatalExit("");
    default:
      std::snprintf(MessageBuffer, sizeof MessageBuffer, "MAIN: Unknown request %x %d", group, n);
      FatalExit(MessageBuffer);
  }
}

void RunGameFlow(GameFlowRequest request) {
  for (;;) request = HandleGameFlowRequest(request);
}
