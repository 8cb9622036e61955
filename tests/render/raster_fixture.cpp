/*
 * Supplies the raster tests with known textures, colour tables and sprites, a pixel buffer to draw
 * into, and word lists for the primitive handlers. Constructing a Target installs the global
 * tables and points the viewport at its buffer, so it must come before any drawing. A test then
 * builds words from vertices, passes them to Draw and inspects the pixels.
 */
#include "tests/render/raster_fixture.h"

#include "render/view.h"
#include "world/level_data.h"

namespace rendertest {

testsupport::Palette TestPalette;

namespace {

// Static because TexturePageTable keeps a pointer to it, which must stay valid after any one
// Target is gone.
uint8_t CodedPage[kTexturePageSize];

}  // namespace

void InstallLevelTables() {
  for (int v = 0; v < 256; ++v) {
    for (int u = 0; u < 256; ++u) CodedPage[v * 256 + u] = CodedTexel(u, v);
  }
  TexturePageTable[0] = CodedPage;
  // Each new Target sets this back to 1, so a test with a page of its own must add it after
  // constructing the Target.
  TexturePageCount = 1;
  for (int row = 0; row < kDepthCueRows; ++row) {
    for (int c = 0; c < kPaletteColours; ++c) {
      DepthCueTable[row][c] = CueEntry(row, c);
      // The same entries with the indices swapped, so both tables agree on every colour and row.
      ColourRampTable[c][row] = CueEntry(row, c);
    }
  }
  SpriteTextureTable[0] = SpriteTexture{0, 32, 64, 16 * 256, 16 * 256, -8, -8, 8, 8};
  SpriteTextureTable[1] = SpriteTexture{0, 0, 0, 8 * 256, 4 * 256, -4, -2, 4, 2};
  SpriteTextureCount = 2;
  // Low nibble as red, high nibble as green: a coded texel reads off the picture.
  for (int c = 0; c < 256; ++c) {
    TestPalette[c][0] = static_cast<uint8_t>((c & 15) * 17);
    TestPalette[c][1] = static_cast<uint8_t>((c >> 4) * 17);
    // Blue sets the background apart: 0xEE has blue 255 and every other colour 64.
    TestPalette[c][2] = c == kBackground ? 255 : 64;
  }
}

Target::Target(int buffer_w, int buffer_h, int x, int y, int w, int h)
    : pixels(static_cast<size_t>(buffer_w * buffer_h), kBackground),
      pitch(buffer_w),
      rows(buffer_h),
      x0(x),
      y0(y),
      width(w),
      height(h) {
  InstallLevelTables();
  // Drawing goes to this memory, so pixels must not be resized while the Target is in use.
  SetupViewport(x, y, w, h, 10, kFarDepth, 80, buffer_w, pixels.data());
}

bool Target::OutsideUntouched() const {
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < pitch; ++x) {
      const bool inside = x >= x0 && x < x0 + width && y >= y0 && y < y0 + height;
      if (!inside && pixels[static_cast<size_t>(y * pitch + x)] != kBackground) return false;
    }
  }
  return true;
}

::testing::AssertionResult Target::Golden(const char* name, uint64_t expected) const {
  // Starts at the window's first pixel and steps by the buffer's pitch, so the surrounding border
  // stays out of the picture.
  return testsupport::MatchesGolden(name, pixels.data() + y0 * pitch + x0, width, height, pitch,
                                    TestPalette, expected);
}

}  // namespace rendertest

#include "render/sort_list.h"

namespace rendertest {

// Five words a corner. Coordinates of 0x8000 and above turn negative in the cast but keep their
// bits.
std::vector<int16_t> AffineWords(int page, const std::vector<TexVertex>& vertices) {
  std::vector<int16_t> w{static_cast<int16_t>(page), static_cast<int16_t>(vertices.size())};
  for (const auto& v : vertices) {
    w.insert(w.end(),
             {static_cast<int16_t>(v.x), static_cast<int16_t>(v.y), static_cast<int16_t>(v.shade),
              static_cast<int16_t>(v.u), static_cast<int16_t>(v.v)});
  }
  return w;
}

std::vector<int16_t> PerspectiveWords(int page, const std::vector<TexVertex>& vertices) {
  std::vector<int16_t> w{static_cast<int16_t>(page), static_cast<int16_t>(vertices.size())};
  for (const auto& v : vertices) {
    // This is 2^33 over the depth with 14 fraction bits: depth 1024 gives 2^33 / 2^24 = 512.
    const float q = 8589934592.0f / static_cast<float>(v.depth << 14);
    int16_t floats[6];
    // Each float fills two words, so a corner takes nine in all.
    PutPrimitiveFloat(floats, q);
    PutPrimitiveFloat(floats + 2, static_cast<float>(v.u) * q);
    PutPrimitiveFloat(floats + 4, static_cast<float>(v.v) * q);
    w.insert(w.end(),
             {static_cast<int16_t>(v.x), static_cast<int16_t>(v.y), static_cast<int16_t>(v.shade)});
    w.insert(w.end(), floats, floats + 6);
  }
  return w;
}

std::vector<int16_t> GouraudWords(int colour, const std::vector<ShadeVertex>& vertices) {
  std::vector<int16_t> w{static_cast<int16_t>(colour), static_cast<int16_t>(vertices.size())};
  for (const auto& v : vertices) {
    w.insert(w.end(),
             {static_cast<int16_t>(v.x), static_cast<int16_t>(v.y), static_cast<int16_t>(v.shade)});
  }
  return w;
}

std::vector<int16_t> PointWords(int header, const std::vector<Point>& vertices) {
  std::vector<int16_t> w{static_cast<int16_t>(header), static_cast<int16_t>(vertices.size())};
  for (const auto& v : vertices) {
    w.insert(w.end(), {static_cast<int16_t>(v.x), static_cast<int16_t>(v.y)});
  }
  return w;
}

void Draw(int kind, const std::vector<int16_t>& words) {
  // The kind selects the handler and is not in the words, which begin with the page, colour or
  // other header.
  PrimitiveHandlers[kind](words.data());
}

}  // namespace rendertest
