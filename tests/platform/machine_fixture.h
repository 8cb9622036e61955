// A fresh stand-in machine for the DOS layer's tests: every device installed, the current
// directory in a temporary folder, and a call log that also traces the DPMI, DOS and
// real-time clock interrupts the layer makes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The log entries from `first` onwards that start with one of the prefixes.
  static std::vector<std::string> LogOf(std::initializer_list<const char*> prefixes);

  testsupport::TempDir dir_;
};
