// The front end on the stand-in machine: the DOS layer started at 640 x 480 as the game
// starts it, a data drive D in a fresh folder, an arena block, and the current directory
// in a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/fixtures/demo_run.h"
#include "tests/support/temp_dir.h"
#include "tools/demo/demo_data.h"
#include "tools/level_writer.h"

// The front end's state as the program loads it: start records, rings, compass needle, idle
// count, key layout, input word, volumes, the demo's turn and the title level not loaded.
void ForgetFrontEnd();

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

// The writer's small level with the player's figure in place of its one-mesh object, as
// the level start needs every animation the player code names.
tools::LevelDescription PlayableLevel();

// The text in a slot in use whose text starts with `start`, or "" when none has.
std::string TextStartingWith(const std::string& start);
