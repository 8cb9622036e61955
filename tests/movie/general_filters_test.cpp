/*
 * Recomputes, pixel by pixel, what the decoder's picture filters should give and compares it with
 * what they wrote. The filter tests first call MakeGeneral, which builds the superblock table the
 * filters take and selects the 555 layout. Where a filter must leave pixels alone, the output
 * starts as 0xAAAA, so untouched pixels stand out.
 */
#include "movie/decoder/general_filters.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "movie/decoder/general_handlers.h"
#include "tests/movie/general_fixture.h"

namespace {

using general_test::General;
using general_test::MakeGeneral;

// The fixed seed makes failures repeatable. Masking to 15 bits keeps bit 15 clear, so no source
// pixel can equal the 0xAAAA marker.
std::vector<uint16_t> RandomPicture(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint16_t> p(n);
  for (auto& v : p) v = static_cast<uint16_t>(rng() & 0x7FFF);
  return p;
}

TEST(GeneralFilters, FilterBlocksCopiesDrawnSuperblocksAndFiltersTheWindow) {
  // 4 x 2 superblocks; the second row's first superblock is not drawn.
  General g = MakeGeneral({.width = 32, .height = 16});
  g.entry(4)[kEntryOutput] = kEntryNotDrawn;
  const size_t W = 32, H = 16;
  const std::vector<uint16_t> src = RandomPicture(W * H, 1);
  struct Case {
    // The window is in pixels, the expected range in superblocks with exclusive ends: x 8 and w 16
    // cover columns 1 and 2, so c0 is 1 and c1 is 3.
    int32_t mode, x, y, w, h;
    // Superblock columns and rows filtered.
    int32_t c0, c1, r0, r1;
  };
  const Case cases[] = {
      {0, 0, 0, 32, 16, 0, 0, 0, 0}, {1, 8, 0, 16, 8, 1, 3, 0, 1},
      {2, 8, 0, 16, 8, 1, 3, 0, 1},  {1, 16, 8, 64, 64, 2, 4, 1, 2},  // cut at the output's edges
      {3, 0, 0, 32, 16, 0, 0, 0, 0},                                  // undefined modes only copy
  };
  for (const Case& c : cases) {
    std::vector<uint16_t> dst(W * H, 0xAAAA);
    Dec124_FilterBlocks(g.table, src, dst, c.mode, c.x, c.y, c.w, c.h);
    for (size_t y = 0; y < H; ++y) {
      for (size_t x = 0; x < W; ++x) {
        const int32_t col = x / 8, row = y / 8;
        const uint16_t p = src[y * W + x];
        uint16_t want = p;
        if (col == 0 && row == 1) {
          want = 0xAAAA;
        } else if (col >= c.c0 && col < c.c1 && row >= c.r0 && row < c.r1) {
          // The last column and row have no lower-right neighbour, so the pixel itself stands in,
          // which also keeps the index inside src.
          const bool edge = x == W - 1 || y == H - 1;
          const uint32_t q = edge ? p : src[(y + 1) * W + x + 1];
          want = static_cast<uint16_t>(PixelAverage(p, c.mode == 1 ? q ^ 0x7FFF : q));
        }
        ASSERT_EQ(dst[y * W + x], want) << "mode " << c.mode << " at " << x << "," << y;
      }
    }
  }
}

// Averaging a pixel with its complement gives 31 / 2, rounded down to 15, in each channel. 0x1234
// holds 4, 17 and 20; the complements are 27, 14 and 11.
TEST(GeneralFilters, EmbossOfAFlatAreaIsTheMiddleOfEachChannel) {
  General g = MakeGeneral({.width = 16, .height = 16});
  const std::vector<uint16_t> src(256, 0x1234);
  std::vector<uint16_t> dst(256);
  Dec124_FilterBlocks(g.table, src, dst, 1, 0, 0, 16, 16);
  EXPECT_EQ(dst[0], 15 << 10 | 15 << 5 | 15);
}

TEST(GeneralFilters, SmoothEdges) {
  General g = MakeGeneral({.width = 16, .height = 16});
  const size_t W = 16;
  // One colour throughout: unchanged.
  const std::vector<uint16_t> flat(256, 0x2222);
  std::vector<uint16_t> dst(256, 0);
  Dec124_SmoothEdges(g.table, flat, dst);
  EXPECT_EQ(dst, flat);
  // A one-pixel vertical line at column 8 in a uniform area: the block pixels that face
  // the uniform area and lie next to the line are softened, the rest stay.
  std::vector<uint16_t> src(256, 0x0000);
  for (size_t y = 0; y < 16; ++y) src[y * W + 8] = 0x7FFF;
  Dec124_SmoothEdges(g.table, src, dst);
  // Each average rounds down: black with white gives 15 a channel, then black with that gives 7,
  // so soft is 0x1CE7.
  const uint16_t soft =
      static_cast<uint16_t>(PixelAverage(PixelAverage(0, 0), PixelAverage(0, 0x7FFF)));
  for (size_t y = 0; y < 16; ++y) {
    for (size_t x = 0; x < W; ++x) {
      // Blocks start at odd columns: column 7 pairs with the line at column 8.
      const bool softened = y >= 1 && y <= 14 && x == 7;
      ASSERT_EQ(dst[y * W + x], softened ? soft : src[y * W + x]) << x << "," << y;
    }
  }
}

TEST(GeneralFilters, Zooms) {
  General g = MakeGeneral({.width = 8, .height = 8});
  const size_t W = 8, H = 8;
  const std::vector<uint16_t> src = RandomPicture(W * H, 2);
  std::vector<uint16_t> lerp(4 * W * H, 0xAAAA), dbl(4 * W * H, 0xAAAA), smooth(4 * W * H, 0xAAAA);
  Dec124_Zoom2xLerp(g.table, src, lerp);
  Dec124_Zoom2x(g.table, src, dbl);
  Dec124_Zoom2xSmooth(g.table, src, smooth);
  const size_t D = 2 * W;
  // Expected pixel i of source row r once doubled in width: even positions repeat the source, odd
  // ones average it with its right neighbour, and the last column is repeated.
  const auto lerped = [&](size_t r, size_t i) -> uint16_t {
    const uint16_t a = src[r * W + i / 2];
    if (i % 2 == 0 || i / 2 == W - 1) return a;
    return static_cast<uint16_t>(PixelAverage(a, src[r * W + i / 2 + 1]));
  };
  for (size_t y = 0; y < 2 * H; ++y) {
    for (size_t i = 0; i < D; ++i) {
      const size_t r = y / 2;
      ASSERT_EQ(lerp[y * D + i], y % 2 ? 0xAAAA : lerped(r, i)) << i << "," << y;
      ASSERT_EQ(dbl[y * D + i], y % 2 ? 0xAAAA : src[r * W + i / 2]) << i << "," << y;
      uint16_t want = lerped(r, i);
      // Odd rows average the widened rows above and below; the bound keeps r + 1 inside the
      // picture.
      if (y % 2 && y + 1 < 2 * H)
        want = static_cast<uint16_t>(PixelAverage(lerped(r, i), lerped(r + 1, i)));
      if (y == 2 * H - 1) want = lerped(H - 1, i);
      ASSERT_EQ(smooth[y * D + i], want) << i << "," << y;
    }
  }
  // A row ending in black and white.
  std::vector<uint16_t> row(64, 0);
  row[7] = 0x7FFF;
  // Source pixels 6 (black) and 7 (white) land at 12 and 14, with their average, 15 a channel, at
  // 13. Position 15 repeats the white.
  Dec124_Zoom2xLerp(g.table, row, lerp);
  EXPECT_EQ(lerp[12], 0x0000);
  EXPECT_EQ(lerp[13], 0x3DEF);
  EXPECT_EQ(lerp[14], 0x7FFF);
  EXPECT_EQ(lerp[15], 0x7FFF);
}

TEST(GeneralFilters, PicturesTooSmallAreLeftAlone) {
  General g = MakeGeneral({.width = 16, .height = 8});
  const std::vector<uint16_t> src(128, 0x1111);
  // One pixel short of what a doubled picture takes. The zooms must then write nothing at all, not
  // merely stop early.
  std::vector<uint16_t> small(4 * 128 - 1, 0xAAAA);
  Dec124_Zoom2x(g.table, src, small);
  Dec124_Zoom2xLerp(g.table, src, small);
  Dec124_Zoom2xSmooth(g.table, src, small);
  std::vector<uint16_t> same(127, 0xAAAA);
  Dec124_SmoothEdges(g.table, src, same);
  Dec124_FilterBlocks(g.table, src, same, 0, 0, 0, 16, 8);
  for (uint16_t p : small) ASSERT_EQ(p, 0xAAAA);
  for (uint16_t p : same) ASSERT_EQ(p, 0xAAAA);
}

TEST(GeneralFilters, NullSize) {
  // Non-zero starting values show that the call itself clears both outputs.
  uint32_t w8 = 5, h8 = 5;
  EXPECT_EQ(Dec124_NullSize(640, 480, w8, h8), 0u);
  EXPECT_EQ(w8, 0u);
  EXPECT_EQ(h8, 0u);
}

}  // namespace
