// The sounds a creature test hears: a running sound driver, and in the level one short sample
// that every sound effect number plays, so that the sound slots tell which effect was asked
// for at which point.
#pragma once

#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/level_writer.h"
#include "world/level_types.h"

namespace testsupport {

class CreatureSounds {
 public:
  // Starts the sound driver; make one before the level is loaded.
  CreatureSounds();
  ~CreatureSounds();
  CreatureSounds(const CreatureSounds&) = delete;
  CreatureSounds& operator=(const CreatureSounds&) = delete;

  // Gives every effect number of the level the one sample, heard out of water.
  static void AddTo(tools::LevelDescription& level);
  // Forgets what was heard.
  static void Clear();
  // Effect numbers asked for at this point, in slot order.
  static std::vector<int> At(const Position3D& at);
  // Every effect number asked for, in slot order.
  static std::vector<int> Heard();

 private:
  TempDir cwd_;
};

}  // namespace testsupport
