// A 640 x 480 back buffer in the screen record (exactly the size the game allocates, so the
// sanitizer sees any write past it) and hand-made PCX files.
#pragma once

#include <cstdint>
#include <vector>

namespace picturetest {

constexpr uint8_t kUntouched = 0x5A;

class ScreenBuffer {
 public:
  ScreenBuffer();
  ~ScreenBuffer();
  ScreenBuffer(const ScreenBuffer&) = delete;
  ScreenBuffer& operator=(const ScreenBuffer&) = delete;

  // True when every byte of the back buffer and the game palette still holds its fill.
  bool Untouched() const;
};

// Header fields of a hand-made PCX; the defaults are an accepted picture.
struct PcxHeader {
  uint8_t manufacturer = 10, version = 5, encoding = 1, bits = 8, planes = 1;
  uint16_t x_min = 0, y_min = 0, x_max = 0, y_max = 0;
  uint16_t bytes_per_line = 0;  // 0: the width
};
// The header, `stream` as the pixel data and, when asked, the marker and a palette whose
// entry i is (4i, 4i + 1, 4i + 2) wrapped to a byte.
std::vector<uint8_t> HandPcx(const PcxHeader& header, const std::vector<uint8_t>& stream,
                             bool palette = true);
std::vector<uint8_t> TestPalette8();

}  // namespace picturetest
