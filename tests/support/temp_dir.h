// A fresh folder under the test output area, removed when the test ends.
#pragma once

#include <filesystem>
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

// Where a test may leave files for a person to look at (PNG captures on a mismatch).
std::filesystem::path TestOutputDir();

}  // namespace testsupport
