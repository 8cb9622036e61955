// The front end on the stand-in machine: the DOS layer started at 640 x 480 as the game
// starts it, a data drive D in a fresh folder, an arena block, and the current directory
// in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"
#include "tools/level_writer.h"

class FrontEndTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes the level as level n's file on the data drive.
  void PlaceLevel(int n, const tools::LevelDescription& level) const;
  // Writes a 640 x 480 picture "<name>.pcx" (name as the game asks, "data\\end") on the
  // data drive, every pixel `colour`.
  void PlacePicture(const std::string& name, uint8_t colour) const;

  testsupport::TempDir drive_;
  testsupport::TempDir current_;
};

// The text in a slot in use whose text starts with `start`, or "" when none has.
std::string TextStartingWith(const std::string& start);
