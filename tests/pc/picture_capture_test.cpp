/*
 * Checks the picture that pc::CapturePicture builds from the adapter's state and the bytes on
 * display. The capture tests set a mode with SetMode, fill in the palette and the video or board
 * memory, capture, and read pixels back with At. The adapter and video memory are shared by the
 * whole program, so both must be ready before the capture. The last test captures nothing and
 * compares the default font's glyphs with one another.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pc/adapter.h"
#include "pc/memory.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

// Pixels are three bytes, red first, in rows packed at the picture's width whatever the adapter's
// pitch was. Nothing checks x and y, so they must lie inside the picture.
Rgb At(const pc::Picture& p, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * p.width + x) * 3;
  return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}

// Sets only these five fields; the palette, the font and the board pointer keep what they held.
void SetMode(pc::ScanKind kind, int width, int height, uint32_t pitch, uint32_t start) {
  pc::AdapterState& a = pc::Adapter();
  a.kind = kind;
  a.width = width;
  a.height = height;
  a.pitch = pitch;
  a.displayStart = start;
}

TEST(PictureCapture, IndexedPixelsGoThroughTheDacFromDisplayStartWithPitch) {
  SetMode(pc::ScanKind::Indexed8, 3, 2, 8, 100);
  // Palette parts run from 0 to 63 and widen by v * 255 / 63, rounded down: 1 gives 4 and 2 gives
  // 8.
  pc::Adapter().dac[1] = {63, 0, 0};
  pc::Adapter().dac[2] = {0, 32, 0};
  pc::Adapter().dac[3] = {1, 2, 63};
  auto video = pc::VideoMemory();
  const uint8_t rows[2][3] = {{1, 2, 3}, {3, 0, 1}};
  for (int y = 0; y < 2; ++y) {
    // The pitch of 8 exceeds the width of 3, so row 1 starts at byte 108; a capture that stepped
    // by width would miss it.
    for (int x = 0; x < 3; ++x) video[100 + y * 8 + x] = rows[y][x];
  }
  const pc::Picture p = pc::CapturePicture();
  ASSERT_EQ(p.width, 3);
  ASSERT_EQ(p.height, 2);
  EXPECT_EQ(At(p, 0, 0), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(p, 1, 0), (Rgb{0, 129, 0}));  // 32 * 255 / 63
  EXPECT_EQ(At(p, 2, 0), (Rgb{4, 8, 255}));
  EXPECT_EQ(At(p, 0, 1), (Rgb{4, 8, 255}));
  EXPECT_EQ(At(p, 1, 1), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(p, 2, 1), (Rgb{255, 0, 0}));
}

TEST(PictureCapture, PlanarPixelsTakeTheirPlaneByX) {
  // Two lines of 8 pixels: 2 bytes a plane a line, starting at plane byte 3.
  SetMode(pc::ScanKind::Planar8, 8, 2, 2, 3);
  // Red equals the index, so each of the 16 pixels has a red of its own and a swapped plane shows.
  for (int i = 0; i < 16; ++i) pc::Adapter().dac[i] = {uint8_t(i), 0, 0};
  auto video = pc::VideoMemory();
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 8; ++x) {
      const int planeByte = 3 + y * 2 + x / 4;
      // Pixel (5, 1) has plane byte 3 + 2 + 1 = 6 and plane 1, so it is stored at 25 with the
      // value 13 and shows red 52.
      video[planeByte * 4 + x % 4] = static_cast<uint8_t>(y * 8 + x);
    }
  }
  const pc::Picture p = pc::CapturePicture();
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(At(p, x, y)[0], (y * 8 + x) * 255 / 63) << x << "," << y;
    }
  }
}

TEST(PictureCapture, DirectColourPixelsDecodeByKind) {
  struct Case {
    pc::ScanKind kind;
    std::vector<uint8_t> bytes;  // one pixel as stored
    Rgb expected;
  };
  // Bytes are stored low first: 0x10, 0x42 is 0x4210, or 16 in each five-bit part, and 16 * 255 /
  // 31 gives 131. The six-bit green of 565 holds 32 instead, giving 129.
  const Case cases[] = {
      {pc::ScanKind::Rgb555, {0x00, 0x7C}, {255, 0, 0}},
      {pc::ScanKind::Rgb555, {0xE0, 0x03}, {0, 255, 0}},
      {pc::ScanKind::Rgb555, {0x1F, 0x80}, {0, 0, 255}},  // top bit ignored
      {pc::ScanKind::Rgb555, {0x10, 0x42}, {131, 131, 131}},
      {pc::ScanKind::Rgb565, {0x00, 0xF8}, {255, 0, 0}},
      {pc::ScanKind::Rgb565, {0xE0, 0x07}, {0, 255, 0}},
      {pc::ScanKind::Rgb565, {0x1F, 0x00}, {0, 0, 255}},
      {pc::ScanKind::Rgb565, {0x10, 0x84}, {131, 129, 131}},
      {pc::ScanKind::Rgb888, {0x01, 0x02, 0x03}, {3, 2, 1}},
  };
  for (const Case& c : cases) {
    const uint32_t size = static_cast<uint32_t>(c.bytes.size());
    SetMode(c.kind, 2, 2, 4 * size, 64);
    auto video = pc::VideoMemory();
    // Clears the pixel left by the case before, so the neighbours checked below are black.
    std::fill(video.begin(), video.begin() + 256, 0);
    // The pixel at (1, 1): one line of pitch down, one pixel along.
    std::copy(c.bytes.begin(), c.bytes.end(), video.begin() + 64 + 4 * size + size);
    const pc::Picture p = pc::CapturePicture();
    EXPECT_EQ(At(p, 1, 1), c.expected) << int(c.kind) << " " << int(c.bytes[0]);
    EXPECT_EQ(At(p, 0, 1), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(p, 1, 0), (Rgb{0, 0, 0}));
  }
}

TEST(PictureCapture, BoardShowsItsOwnMemoryAsFiveSixFive) {
  std::vector<uint8_t> board(2 * 6, 0);  // 2 lines of 6 bytes, 2 pixels used
  board[6 + 2] = 0x00;
  board[6 + 3] = 0xF8;
  // The display start lies far beyond the 12 bytes of the board, so the red pixel is found only if
  // the start is not applied to board memory.
  SetMode(pc::ScanKind::Board, 2, 2, 6, 12345);
  // With no board memory attached the capture must still return a picture, a black one.
  pc::Adapter().boardPixels = nullptr;
  EXPECT_EQ(At(pc::CapturePicture(), 1, 1), (Rgb{0, 0, 0}));
  pc::Adapter().boardPixels = board.data();
  const pc::Picture p = pc::CapturePicture();
  EXPECT_EQ(At(p, 1, 1), (Rgb{255, 0, 0}));
  EXPECT_EQ(At(p, 0, 1), (Rgb{0, 0, 0}));
}

TEST(PictureCapture, PixelsPastTheEndOfVideoMemoryShowBlack) {
  // Four pixels need 8 bytes but only 4 remain, so pixels 0 and 1 are the last in memory and pixel
  // 2 starts exactly at its end.
  SetMode(pc::ScanKind::Rgb565, 4, 1, 8, pc::kVideoMemorySize - 4);
  auto video = pc::VideoMemory();
  std::fill(video.end() - 4, video.end(), 0xFF);
  const pc::Picture p = pc::CapturePicture();
  EXPECT_EQ(At(p, 1, 0), (Rgb{255, 255, 255}));
  EXPECT_EQ(At(p, 2, 0), (Rgb{0, 0, 0}));
}

TEST(PictureCapture, TextCellsDrawGlyphsInTheirAttributeColours) {
  // Width and height count cells here: 80 by 25 cells of 8 by 16 pixels make 640 by 400. A cell
  // takes two bytes, character then attribute, hence the pitch of 160.
  SetMode(pc::ScanKind::Text, 80, 25, 160, 0);
  pc::Write8(0xB8000 + 2, 'A');
  pc::Write8(0xB8000 + 3, 0x1E);  // yellow on blue
  const pc::Picture p = pc::CapturePicture();
  ASSERT_EQ(p.width, 640);
  ASSERT_EQ(p.height, 400);
  const Rgb blue{0, 0, 170}, yellow{255, 255, 85}, black{0, 0, 0};
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) {
      const Rgb c = At(p, 8 + x, y);
      EXPECT_TRUE(c == blue || c == yellow);
    }
  }
  EXPECT_EQ(At(p, 8, 0), blue);        // the spacing line above the glyph
  EXPECT_EQ(At(p, 8 + 1, 8), yellow);  // the left stroke of the A
  EXPECT_EQ(At(p, 0, 0), black);       // an empty cell

  // The font is the adapter's: a blanked font leaves only the background.
  pc::Adapter().textFont.fill(0);
  const pc::Picture blank = pc::CapturePicture();
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 8; ++x) EXPECT_EQ(At(blank, 8 + x, y), blue);
  }
}

TEST(PictureCapture, FontGlyphsAreDistinct) {
  const auto& font = pc::DefaultTextFont();
  for (int a = 0x21; a < 0x7F; ++a) {
    for (int b = a + 1; b < 0x7F; ++b) {
      // A glyph is 16 bytes, found at its character code times 16.
      EXPECT_FALSE(std::equal(&font[a * 16], &font[a * 16 + 16], &font[b * 16]))
          << char(a) << " and " << char(b);
    }
  }
}

}  // namespace
