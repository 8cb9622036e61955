/*
 * Gives each board test a reset board and a running tick, and reads single pixels from its pages,
 * stored row by row.
 */
#include "tests/display/matrox/board_fixture.h"

#include "display/display_layer.h"
#include "platform/dos_layer.h"
#include "tests/fixtures/board_state.h"
#include "world/level_data.h"

void BoardTest::SetUp() {
  testsupport::ForgetBoard();
  tick_ = pc::AddPeriodicEvent(60, [] { ++TickCounter; });
}

void BoardTest::TearDown() {
  pc::RemoveEvent(tick_);
  testsupport::ForgetBoard();
}

// A failed ASSERT returns from this helper alone; the caller's next lines still run.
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
  // Dividing by 4 maps 0..255 onto 0..63, so four neighbouring entries share a grey.
  for (int i = 0; i < 256; ++i) GamePalette[i][0] = GamePalette[i][1] = GamePalette[i][2] = i / 4;
}
