// The board's start and stop, the frame change with its requests and pacing, the board
// path of the frame entry points and the level's screen.
#include "display/matrox/board.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "display/display_layer.h"
#include "frontend/level_sequence.h"
#include "pc/faults.h"
#include "platform/dos_layer.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "tests/display/matrox/board_fixture.h"
#include "world/level_data.h"

namespace {

// An empty optional skips setenv altogether, which is a different case from "", where the variable
// exists with no text in it.
struct ResolutionCase {
  int32_t memory;
  std::optional<const char*> setting;
  bool low;
};

class BoardStart : public BoardTest, public ::testing::WithParamInterface<ResolutionCase> {};

// Three starts in a row: the first opens at 640 and settles the choice, the second opens at the
// chosen size, and the third shows that the choice outlives the setting.
TEST_P(BoardStart, MemoryAndTheSettingChooseTheResolutionFromTheNextStartOn) {
  const ResolutionCase& c = GetParam();
  pc::SetMsiMemorySize(c.memory);
  if (c.setting) setenv("MTX_LOWRES", *c.setting, 1);
  ASSERT_EQ(S_InitBoard(), 1);
  // The first start opened the board before it knew.
  EXPECT_EQ(pc::MsiState().width, 640);
  EXPECT_EQ(BoardLowResolution, c.low ? 1 : 0);
  // Page B lies below page A by one frame of 16-bit pixels: 512 * 384 * 2 = 393216 or 640 * 480 *
  // 2 = 614400. The spacing already follows the choice here, although the board itself is still
  // open at 640.
  EXPECT_EQ(DisplayPageA.offset - DisplayPageB.offset, c.low ? 393216u : 614400u);
  S_CloseBoard();
  ASSERT_EQ(S_InitBoard(), 1);
  EXPECT_EQ(pc::MsiState().width, c.low ? 512 : 640);
  EXPECT_EQ(pc::MsiState().height, c.low ? 384 : 480);
  EXPECT_EQ(BoardInfo->drawPage, DisplayPageA);
  EXPECT_EQ(DisplayPageA.offset - DisplayPageB.offset, c.low ? 393216u : 614400u);
  // The picture store holds one frame at the board's size.
  EXPECT_NO_THROW(pc::MsiAccess(PictureStore, c.low ? 393216 : 614400));
  EXPECT_EQ(FullSizePicture != nullptr, c.low);
  // Once set the flag stays, whatever the setting says later.
  unsetenv("MTX_LOWRES");
  S_CloseBoard();
  ASSERT_EQ(S_InitBoard(), 1);
  EXPECT_EQ(pc::MsiState().width, c.low ? 512 : 640);
}

// The memory limit falls between 999999 and 1000000, and the setting can only lower the
// resolution. "10" counts like "1", while " 1" does not, so reading the setting with a number
// parser that skips blanks would break the last row.
INSTANTIATE_TEST_SUITE_P(Table, BoardStart,
                         ::testing::Values(ResolutionCase{999999, std::nullopt, true},
                                           ResolutionCase{1000000, std::nullopt, false},
                                           ResolutionCase{1000000, "1", true},
                                           ResolutionCase{1000000, "10", true},
                                           ResolutionCase{1000000, "0", false},
                                           ResolutionCase{1000000, "", false},
                                           ResolutionCase{4194304, " 1", false}));

// Each value is first set to something other than what a start leaves behind, so every expectation
// sees a real change.
TEST_F(BoardTest, AStartForcesTheFullScreenAndOpensAFrame) {
  ResolutionMode = UserResolutionMode = 0;
  WindowScale = UserWindowScale = 0.5;
  RenderStateCache = RenderStateWords{1, 3};
  ASSERT_EQ(S_InitBoard(), 1);
  EXPECT_EQ(BoardActive, 1);
  EXPECT_EQ(ResolutionMode, 1);
  EXPECT_EQ(UserResolutionMode, 1);
  EXPECT_EQ(WindowScale, 1.0);
  EXPECT_EQ(UserWindowScale, 1.0);
  EXPECT_EQ(RenderStateCache.mode, -1);
  EXPECT_EQ(RenderStateCache.page, -1);
  EXPECT_TRUE(pc::MsiState().inFrame);
  EXPECT_FALSE(pc::MsiState().directAccess);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

// The first start takes no heap block. Once a close has turned BoardNeverClosed from -1 to 0, the
// next start takes one block for PictureStore and its close gives it back. The splash count stays
// at 1 throughout.
TEST_F(BoardTest, TheProbeShowsTheSplashAndTakesNothingLaterStartsTakeTheStore) {
  ASSERT_EQ(S_InitBoard(), 1);
  EXPECT_EQ(pc::MsiState().splashScreens, 1);
  EXPECT_EQ(pc::MsiState().heapBlocks, 0);
  EXPECT_EQ(PictureStore, pc::MsiAddress{});
  S_CloseBoard();
  EXPECT_EQ(BoardNeverClosed, 0);
  EXPECT_EQ(pc::MsiState().misuse, 0);
  ASSERT_EQ(S_InitBoard(), 1);
  EXPECT_EQ(pc::MsiState().splashScreens, 1);
  EXPECT_EQ(pc::MsiState().heapBlocks, 1);
  S_CloseBoard();
  EXPECT_EQ(pc::MsiState().heapBlocks, 0);
  EXPECT_FALSE(pc::MsiState().open);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardTest, AFailedOpenLeavesEverythingAsItWas) {
  pc::SetFault("msi-init");
  RenderStateCache.page = 5;
  EXPECT_EQ(S_InitBoard(), 0);
  EXPECT_EQ(BoardActive, 0);
  EXPECT_EQ(BoardNeverClosed, -1);
  EXPECT_EQ(pc::MsiState().splashScreens, 0);
  EXPECT_FALSE(pc::MsiState().open);
}

// Failing to get the store after the board opened gives the board back to the library.
TEST_F(BoardTest, AFailedStoreShutsTheLibraryDownBeforeAnyFrame) {
  // Too little memory selects low resolution, where a successful later start also sets
  // FullSizePicture, so the null check below means something. The heap fault has to wait until
  // after the probe, because the probe asks for no block.
  pc::SetMsiMemorySize(999999);
  ASSERT_EQ(S_InitBoard(), 1);
  S_CloseBoard();
  pc::SetFault("msi-heap");
  EXPECT_EQ(S_InitBoard(), 0);
  EXPECT_EQ(BoardActive, 0);
  EXPECT_FALSE(pc::MsiState().open);
  // The one frame counted belongs to the probe; the failed start adds none.
  EXPECT_EQ(pc::MsiState().framesShown, 1);
  EXPECT_EQ(FullSizePicture, nullptr);
  EXPECT_EQ(pc::MsiState().heapBlocks, 0);
  // And the next start can have the board again.
  pc::ClearFaults();
  EXPECT_EQ(S_InitBoard(), 1);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardTest, ASecondCloseOnlyClearsTheFlags) {
  StartForGame();
  RenderStateCache.page = 4;
  S_CloseBoard();
  const pc::MsiStatus after = pc::MsiState();
  // Dirtied again so that the -1 below can only come from the second close. The unchanged frame
  // count shows that this close flips nothing.
  RenderStateCache.page = 4;
  S_CloseBoard();
  EXPECT_EQ(BoardActive, 0);
  EXPECT_EQ(BoardNeverClosed, 0);
  EXPECT_EQ(RenderStateCache.page, -1);
  EXPECT_EQ(pc::MsiState().framesShown, after.framesShown);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

// The message is matched as a regular expression against the error output, hence the escaped
// brackets and dots.
struct DirectFailure {
  const char* name;
  bool atClose;
  const char* message;
};

class BoardDirectAccess : public BoardTest, public ::testing::WithParamInterface<DirectFailure> {};

TEST_P(BoardDirectAccess, ARefusalStopsTheProgramNamingTheCall) {
  const DirectFailure& c = GetParam();
  // The statement runs in a child process, so neither the fault nor the exit reaches the other
  // tests. For the close case the fault is set only after the start has succeeded. If no call
  // stops the program, exit(0) gives the wrong code and the test fails.
  EXPECT_EXIT(
      {
        if (c.atClose) {
          S_InitBoard();
          pc::SetFault("msi-direct");
          S_CloseBoard();
        } else {
          pc::SetFault("msi-direct");
          S_InitBoard();
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(1), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BoardDirectAccess,
    ::testing::Values(DirectFailure{"start", false, "msiSetParameters\\(NULL\\) failed \\.\\.\\."},
                      DirectFailure{"close", true, "msiSetParameters\\(-1\\) failed \\.\\.\\."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BoardTest, TheFirstFlipReloadsThePaletteAndFadesIn) {
  StartForGame();
  pc::msiFadePalette(1);
  BoardParameters.paletteLoadBytes = 0;
  FlipFrame();
  EXPECT_EQ(PendingPaletteReload, 0);
  EXPECT_EQ(PendingFadeIn, 0);
  EXPECT_FALSE(pc::MsiState().faded);
  // The reload is undone by the render-state reset that follows it.
  EXPECT_EQ(pc::MsiLoadedParameters().paletteLoadBytes, 0u);
  EXPECT_EQ(RenderStateCache.mode, 1);
  EXPECT_EQ(RenderStateCache.page, -1);
  pc::msiFadePalette(1);
  // Both requests were used up by the first flip, so this one leaves the palette faded.
  FlipFrame();
  EXPECT_TRUE(pc::MsiState().faded);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardTest, AFlipPacesTheFrameAndMovesTheWaveByHalfItsTicks) {
  StartForGame();
  // This flip uses up the first-frame requests, so the ones measured below are ordinary.
  FlipFrame();
  // Two frames in the same tick: the flip waits for two changes of the counter.
  const uint32_t before = TickCounter;
  EXPECT_EQ(FlipFrame(), 2);
  EXPECT_EQ(TickCounter, before + 2);
  // A frame that took 7 ticks reports them at once.
  WavePhase = 30;
  // Moving the counter by hand stands for a slow frame. Seven ticks halve to 3, and 30 + 3 = 33
  // wraps at 32 to give a phase of 1. The flip must also return in under a sixtieth of a second,
  // which shows that it did not wait.
  TickCounter += 7;
  const pc::Nanos now = pc::Now();
  const int shown = pc::MsiState().framesShown;
  EXPECT_EQ(FlipFrame(), 7);
  EXPECT_EQ(WavePhase, 1);
  EXPECT_EQ(pc::MsiState().framesShown, shown + 1);
  EXPECT_LT(pc::Now() - now, pc::Nanos{1'000'000'000 / 60});
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardTest, TheFrameEntryPointsTakeTheBoardPathWhileItRuns) {
  StartForGame();
  // Grey on both pages; the next frame's view is cleared to black by two triangles.
  for (int i = 0; i < 2; ++i) {
    DrawBoardBox(0, 0, 639, 479, 0, 1);
    FlipFrame();
  }
  ASSERT_NE(DrawPixel(320, 240), 0);
  // Set to a different mode so that the change to 0 can be seen. The four corners and the centre,
  // which lies on the diagonal the two triangles share, would show a gap in the clear.
  RenderStateCache.mode = 1;
  S_ClearView();
  EXPECT_EQ(RenderStateCache.mode, 0);
  for (const auto& [x, y] : {std::pair{0, 0}, {639, 0}, {639, 479}, {0, 479}, {320, 240}})
    EXPECT_EQ(DrawPixel(x, y), 0) << x << "," << y;
  // Flush leaves the sort list to the software path; present is the flip.
  ResetSortList();
  AddPrimitive(1, 5)[0] = kPrimLine;
  S_FlushFrame();
  EXPECT_EQ(SortListCount, 1);
  const int shown = pc::MsiState().framesShown;
  EXPECT_EQ(S_PresentFrame(), 2);
  EXPECT_EQ(pc::MsiState().framesShown, shown + 1);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

struct LevelScreenCase {
  int32_t level;
  bool restored;
};

class LevelScreen : public BoardTest, public ::testing::WithParamInterface<LevelScreenCase> {};

// The first call runs with the board unable to open, which shows that the window is restored
// whether or not the board starts. The second call starts the board, and a third leaves the splash
// count at 1.
TEST_P(LevelScreen, TheWindowComesBackExceptOnTheTitleAndTheBoardStarts) {
  CurrentLevel = GetParam().level;
  UserResolutionMode = ResolutionMode = 1;
  UserWindowScale = WindowScale = 1.0;
  WindowOverridden = 1;
  pc::SetFault("msi-init");
  S_PrepareLevelScreen();
  EXPECT_EQ(WindowOverridden, GetParam().restored ? 0 : 1);
  EXPECT_EQ(BoardActive, 0);
  pc::ClearFaults();
  S_PrepareLevelScreen();
  EXPECT_EQ(BoardActive, 1);
  S_PrepareLevelScreen();
  EXPECT_EQ(pc::MsiState().splashScreens, 1);
}

// Level 20 alone keeps the override; 21 is there to show that the test is for that one level and
// not for everything from 20 up.
INSTANTIATE_TEST_SUITE_P(Table, LevelScreen,
                         ::testing::Values(LevelScreenCase{20, false}, LevelScreenCase{1, true},
                                           LevelScreenCase{0, true}, LevelScreenCase{21, true}));

}  // namespace
