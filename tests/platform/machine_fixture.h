// A fresh stand-in machine for the DOS layer's tests: every device installed, the current
// directory in a temporary folder, and a call log that also traces the DPMI, DOS and
// real-time clock interrupts the layer makes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/dos_layer.h"
#include "tests/support/temp_dir.h"

// The platform layer's own state as the program loads it (the screen record, the mode
// table's marks, the flags and counters), for tests that start the layer again in a
// process where an earlier test started it.
void ResetPlatformLayerState();

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The log entries from `first` onwards that start with one of the prefixes.
  static std::vector<std::string> LogOf(std::initializer_list<const char*> prefixes);

  testsupport::TempDir dir_;
};

// A screen record whose back buffer goes back to the heap with it.
struct TestScreen : ScreenInfo {
  TestScreen(int16_t w = 320, int16_t h = 200) {
    width = w;
    height = h;
  }
  ~TestScreen();
  TestScreen(const TestScreen&) = delete;
  TestScreen& operator=(const TestScreen&) = delete;
};
