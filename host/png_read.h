// PNG pictures from outside (a run's captures, anyone's files): every kind libpng reads
// (palette, grey, with alpha, 16-bit, interlaced) made 8-bit RGB, alpha laid over white.
// Bounded: a file or picture over the limits is refused before anything is allocated for it,
// and one the memory cannot hold is refused as well; nothing is inflated that no row needs
// (compressed data after the last row, text), so a small file cannot take long to read.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "pc/adapter.h"

namespace host {

struct PngLimits {
  int width = 8192;
  int height = 8192;
  uint64_t fileBytes = 64u << 20;
};

// Reads one picture after another, its memory used again for each, so that a folder of
// captures is read without fresh pages from the system for every one.
class PngReader {
 public:
  explicit PngReader(const PngLimits& limits = {}) : limits_(limits) {}

  // The picture, 8-bit RGB; null when refused, with why() saying why in a few words. It stays
  // until the next read.
  const pc::Picture* Decode(std::span<const uint8_t> bytes);
  // Reads only a regular file (never waits on a pipe or a device), no larger than the limit.
  const pc::Picture* Read(const std::filesystem::path& path);
  // The same from a descriptor open for reading, from where it stands; it stays open.
  const pc::Picture* Read(int fd);

  const std::string& why() const { return why_; }

 private:
  const pc::Picture* Refuse(std::string why);

  PngLimits limits_;
  std::vector<uint8_t> file_;
  pc::Picture picture_;
  std::string why_;
};

}  // namespace host
