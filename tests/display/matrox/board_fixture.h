// The Matrox layer on a fresh board: the layer's flags as at program load, the board
// library back to power-on, the machine's 60 Hz tick counting TickCounter, and the helpers
// the board tests share.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/msi_library.h"
#include "pc/scheduler.h"

class BoardTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Starts the board twice with a close between, as the program does: the second start
  // takes the picture store. Fails the test when a start fails.
  void StartForGame();

  // 5:6:5 pixel at (x, y) of the page being drawn / of the page on the screen.
  static uint16_t DrawPixel(int x, int y);
  static uint16_t ShownPixel(int x, int y);

  // A level palette: entry i = (i / 4, i / 4, i / 4) except the entries set here.
  static void SetGreyPalette();

  pc::EventId tick_ = -1;
};

// 5:6:5 channels.
inline int Red(uint16_t p) {
  return p >> 11;
}
inline int Green(uint16_t p) {
  return (p >> 5) & 63;
}
inline int Blue(uint16_t p) {
  return p & 31;
}
