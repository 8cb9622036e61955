#include "tests/display/matrox/board_fixture.h"

#include <cstdlib>

#include "display/display_layer.h"
#include "display/matrox/board.h"
#include "frontend/level_sequence.h"
#include "pc/faults.h"
#include "platform/dos_layer.h"
#include "render/lighting.h"
#include "render/view.h"
#include "world/level_data.h"

namespace {

void ForgetBoard() {
  BoardActive = 0;
  BoardLowResolution = 0;
  BoardNeverClosed = -1;
  PendingPaletteReload = 1;
  PendingFadeIn = -1;
  BoardInfo = nullptr;
  DisplayPageA = DisplayPageB = PictureStore = pc::MsiAddress{};
  std::free(FullSizePicture);
  FullSizePicture = nullptr;
  RenderStateCache = RenderStateWords{};
  BoardParameters = RenderParameters();
  BoardTexturePages = 0;
  WaterTint = 0;
  WavePhase = 0;
  TickCounter = 0;
  LastSeenTick = 0;
  pc::ClearFaults();
  pc::ResetMsiLibrary();
  unsetenv("MTX_LOWRES");
}

}  // namespace

void BoardTest::SetUp() {
  ForgetBoard();
  tick_ = pc::AddPeriodicEvent(60, [] { ++TickCounter; });
}

void BoardTest::TearDown() {
  pc::RemoveEvent(tick_);
  ForgetBoard();
}

void BoardTest::StartForGame() {
  ASSERT_EQ(S_InitBoard(), 1);
  S_CloseBoard();
  ASSERT_EQ(S_InitBoard(), 1);
}

uint16_t BoardTest::DrawPixel(int x, int y) {
  return pc::MsiDrawPixels()[static_cast<size_t>(y) * pc::MsiState().width + x];
}

uint16_t BoardTest::ShownPixel(int x, int y) {
  return pc::MsiShownPixels()[static_cast<size_t>(y) * pc::MsiState().width + x];
}

void BoardTest::SetGreyPalette() {
  for (int i = 0; i < 256; ++i) GamePalette[i][0] = GamePalette[i][1] = GamePalette[i][2] = i / 4;
}
