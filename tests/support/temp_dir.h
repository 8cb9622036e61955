// A fresh folder of the test's own under the machine's temporary folder, removed when the test
// ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes `bytes` to `relative` (folders created) and returns the full path.
  std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// The names in a folder, sorted: what a test finds left there.
std::vector<std::string> Listing(const std::filesystem::path& folder);

// A file's bytes, whole.
std::string Contents(const std::filesystem::path& file);

// Where a test may leave files for a person to look at (PNG captures on a mismatch): the folder
// KREL_TEST_OUT names, or else one of this program's own, made new, whose name is said on the
// error output at the end when something was left in it.
std::filesystem::path TestOutputDir();

// Writes `bytes` to a file made new under the name `file`, whatever had the name before taken
// away, never written through (a link); false when it cannot, and no file is left.
bool WriteNewFile(const std::filesystem::path& file, std::span<const uint8_t> bytes);

}  // namespace testsupport
