// Loading levels made by our level writer: an arena, a data drive in a fresh folder, and
// the file written where the loader looks for it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/level_writer.h"

namespace testsupport {

class LevelFixture {
 public:
  // Maps drive D to a fresh folder, takes an arena block and switches sound on.
  LevelFixture();
  ~LevelFixture();
  LevelFixture(const LevelFixture&) = delete;
  LevelFixture& operator=(const LevelFixture&) = delete;

  // Writes the bytes as "data\test.kvd" on the data drive.
  void Place(const std::vector<uint8_t>& bytes) const;
  // Places and loads; the loader's result.
  int LoadBytes(const std::vector<uint8_t>& bytes) const;
  int Load(const tools::LevelDescription& level) const;

  static constexpr const char* kName = "data\\test.kvd";

 private:
  TempDir dir_;
};

}  // namespace testsupport
