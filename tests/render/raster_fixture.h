// A back buffer with the viewport set on it and a level's colour tables made in code: a
// coded texture page whose texel is (v & 15) << 4 | (u & 15), so each pixel shows the
// texel it sampled, a depth-cue table whose row 16 is the identity, and a few sprites.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/support/golden_image.h"

namespace rendertest {

constexpr uint8_t kBackground = 0xEE;

inline uint8_t CodedTexel(int u, int v) {
  return static_cast<uint8_t>(((v & 15) << 4) | (u & 15));
}
// A row other than 16 changes each colour in a way the tests can tell apart.
inline uint8_t CueEntry(int row, int colour) {
  return row == 16 ? static_cast<uint8_t>(colour) : static_cast<uint8_t>(colour * 7 + row * 13);
}

// Sprite 0: 16 x 16 texels at texel (32, 64) of page 0; sprite 1: 8 x 4 at (0, 0).
void InstallLevelTables();

class Target {
 public:
  // A buffer of buffer_w x buffer_h with the window (x, y, w, h) inside it.
  Target(int w, int h) : Target(w, h, 0, 0, w, h) {}
  Target(int buffer_w, int buffer_h, int x, int y, int w, int h);

  uint8_t At(int x, int y) const {
    return pixels.at(static_cast<size_t>((y0 + y) * pitch + x0 + x));
  }
  // True when every pixel outside the window still holds the background.
  bool OutsideUntouched() const;
  ::testing::AssertionResult Golden(const char* name, uint64_t expected) const;

  std::vector<uint8_t> pixels;
  int pitch, rows, x0, y0, width, height;
};

extern testsupport::Palette TestPalette;

}  // namespace rendertest

namespace rendertest {

// A textured corner: window position, shade, texel coordinates in 8.8 and, for the
// perspective kinds, the view depth in world units.
struct TexVertex {
  int x, y, shade, u, v;
  int depth = 1024;
};
struct ShadeVertex {
  int x, y, shade;
};
struct Point {
  int x, y;
};

// The words after the kind, as the polygon output writes them.
std::vector<int16_t> AffineWords(int page, const std::vector<TexVertex>& vertices);
std::vector<int16_t> PerspectiveWords(int page, const std::vector<TexVertex>& vertices);
std::vector<int16_t> GouraudWords(int colour, const std::vector<ShadeVertex>& vertices);
std::vector<int16_t> PointWords(int header, const std::vector<Point>& vertices);

// Runs the kind's handler on the words.
void Draw(int kind, const std::vector<int16_t>& words);

}  // namespace rendertest
