/*
 * Reads through the host's PNG reader and returns a copy, or nullopt when it yields no picture.
 */
#include "tests/support/png_read.h"

#include "host/png_read.h"

namespace testsupport {

std::optional<pc::Picture> ReadPng(const std::filesystem::path& path) {
  host::PngReader reader;
  const pc::Picture* picture = reader.Read(path);
  if (!picture) return std::nullopt;
  return *picture;
}

}  // namespace testsupport
