/*
 * Builds PNG pieces by appending to a byte vector; a chunk's type and data are written as given,
 * unchecked, so a test can lay out invalid files too.
 */
#include "tests/support/png_chunks.h"

#include <zlib.h>

namespace testsupport {
namespace {

void PutBigEndian32(std::vector<uint8_t>& file, uint32_t value) {
  // Highest byte first: 258 is stored as 0, 0, 1, 2.
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> PngSignature() {
  return {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
}

void PutChunk(std::vector<uint8_t>& file, std::string_view type, const std::vector<uint8_t>& data) {
  PutBigEndian32(file, static_cast<uint32_t>(data.size()));
  const size_t typeAt = file.size();
  file.insert(file.end(), type.begin(), type.end());
  file.insert(file.end(), data.begin(), data.end());
  // The CRC covers type and data but not the length, hence the start noted after the length was
  // written.
  PutBigEndian32(file, static_cast<uint32_t>(crc32(0, file.data() + typeAt,
                                                   static_cast<uInt>(file.size() - typeAt))));
}

}  // namespace testsupport
