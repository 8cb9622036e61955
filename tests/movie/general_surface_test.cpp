/*
 * Checks that attaching a surface to the movie's table and detaching it again lay out, change and
 * restore the right bytes. Attach spreads the op image at the start of the surface buffer into a
 * 64-byte op block per superblock, saves the output pixels beneath as working copies, and applies
 * the paint-time ops to the frame. Detach is given no position or size and depends on what attach
 * left in the table, so it must follow with the same buffers. The table also records whether the
 * op pass has work to do.
 */
#include "movie/decoder/general_surface.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "movie/decoder/general_pixel_ops.h"
#include "tests/movie/general_fixture.h"

namespace {

using general_test::General;
using general_test::MakeGeneral;

TEST(GeneralSurface, TableAndSurfaceSizes) {
  struct Case {
    uint32_t w, h, w8, h8, table, surface;
  };
  // The table takes a quarter plus a sixteenth of the rounded area plus 52 bytes: 8 x 8 gives 16 +
  // 4 + 52 = 72. The surface allows 8 extra pixels each way, as off the grid it reaches one
  // superblock further, at 3 bytes a pixel: one op and a 16-bit working pixel.
  const Case cases[] = {
      {640, 480, 640, 480, 96052, 953856},
      {320, 200, 320, 200, 20052, (200 + 8) * (320 + 8) * 3 + (320 + 8) * 8},
      {100, 60, 104, 64, 104 * 64 / 4 + 104 * 64 / 16 + 52, 72 * 112 * 3 + 112 * 8},
      {8, 8, 8, 8, 72, 16 * 16 * 3 + 16 * 8},
  };
  for (const Case& c : cases) {
    uint32_t w8 = 0, h8 = 0;
    EXPECT_EQ(Dec124_TableSize(c.w, c.h, w8, h8), c.table) << c.w;
    EXPECT_EQ(w8, c.w8);
    EXPECT_EQ(h8, c.h8);
    EXPECT_EQ(Dec124_SurfaceSize(c.w, c.h, w8, h8), c.surface) << c.w;
    EXPECT_EQ(w8, c.w8);
    EXPECT_EQ(h8, c.h8);
  }
}

// A 32 x 24 movie (4 x 3 superblocks) and a 16 x 8 surface at (12, 4).
struct Attached {
  General g = MakeGeneral({.width = 32, .height = 24});
  std::vector<uint8_t> image = std::vector<uint8_t>(16 * 8);
  std::vector<uint8_t> surface;
  std::vector<uint16_t> before;

  Attached() {
    for (size_t i = 0; i < g.frame.size(); ++i) g.frame[i] = static_cast<uint16_t>(i * 7);
    // Values run from 1 to 0x3F, so a 0 in an op block can mean only a place outside the image.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(1 + i % 0x3F);
    uint32_t w8, h8;
    surface.assign(Dec124_SurfaceSize(16, 8, w8, h8), 0);
    std::copy(image.begin(), image.end(), surface.begin());
    before = g.frame;
  }
  void Attach() { Dec124_AttachSurface(g.table, surface, g.frame, 12, 4, 16, 8, {}); }
};

TEST(GeneralSurface, AttachOffTheGridShiftsTheOpImageIntoOpBlocks) {
  Attached a;
  // Bytes below 0x40: no paint-time change, and none for the op pass.
  a.Attach();
  const int sc = 2, sr = 1;
  // The image's first byte lands 4 rows of 24 bytes plus 4 columns in, at 100: the position (12,
  // 4) modulo 8, in a grid three superblocks wide.
  EXPECT_EQ(a.g.table[kTabSurfaceOrigin], 4 * (sc + 1) * 8 + 4);
  // One spare row of op blocks comes before the grid's own rows, hence sr + 2 here and r + 1
  // below: 3 * 3 * 64 = 576.
  EXPECT_EQ(a.g.table[kTabWorkingOffset], (sr + 2) * (sc + 1) * 64);
  EXPECT_EQ(a.g.table[kTabGridRows], sr + 1);
  EXPECT_EQ(a.g.table[kTabGridColumns], sc + 1);
  // A full grid row of working copies is 3 * 128 = 384 bytes; the step is one superblock less,
  // 256.
  EXPECT_EQ(a.g.table[kTabWorkingRowStep], sc * 128);
  EXPECT_EQ(a.g.table[kTabOpsPresent], 0);
  EXPECT_EQ(a.g.frame, a.before);
  // Grid column 0 is output column 1: output superblocks (1..3, 0..1) are attached.
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 4; ++col) {
      const int32_t* e = a.g.entry(row * 4 + col);
      const bool in = col >= 1 && row <= 1;
      ASSERT_EQ((e[kEntryOutput] & kEntryAttached) != 0, in) << col << "," << row;
      if (!in) continue;
      const int c = col - 1, r = row;
      EXPECT_EQ(e[kEntryOpBlock], ((r + 1) * (sc + 1) + c) * 64);
      EXPECT_EQ(e[kEntryWorking], (r * (sc + 1) + c) * 128);
      // Every op byte: the image byte at its place less (4, 4), or 0 outside the image;
      // every working-copy pixel: the output pixel there.
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          // Taking 4 off both axes undoes the shift from the grid: in the first grid column x = 3
          // gives i = -1, outside the image, and x = 4 gives i = 0.
          const int i = c * 8 + x - 4, j = r * 8 + y - 4;
          const uint8_t want = i >= 0 && i < 16 && j >= 0 && j < 8 ? a.image[j * 16 + i] : 0;
          const int el = PixelElement(x, y);
          EXPECT_EQ(a.surface[e[kEntryOpBlock] + el], want)
              << col << "," << row << " " << x << "," << y;
          const size_t wc = a.g.table[kTabWorkingOffset] + e[kEntryWorking] + 2 * el;
          const uint16_t pixel = a.before[(row * 8 + y) * 32 + col * 8 + x];
          EXPECT_EQ(a.surface[wc] | a.surface[wc + 1] << 8, pixel);
        }
      }
    }
  }
}

TEST(GeneralSurface, OpsPresentOnlyWithOpPassBytes) {
  // The op pass owns the bytes whose top two bits are 10, so 0x80 and 0xBF are the ends of its
  // range and 0x7F and 0xC0 lie just outside.
  for (uint8_t op : {0x7F, 0xC0, 0x80, 0xBF}) {
    Attached a;
    a.surface[37] = op;
    a.Attach();
    EXPECT_EQ(a.g.table[kTabOpsPresent], (op & 0xC0) == 0x80) << std::hex << int(op);
  }
}

TEST(GeneralSurface, PaintTimeOpsAtAttach) {
  struct Case {
    uint8_t op;
    uint16_t pixel, want;
  };
  MakeGeneral({.width = 8, .height = 8});  // the ramp below is the set-up's
  // For 0xC0 to 0xCF the low four bits choose the operation applied to the grey: 0xC1 keeps the
  // red of 0x7BDE, giving 0x7800, and 0xCF looks up the ramp at 0x7BDE & 31 = 30.
  const Case cases[] = {
      {0x40, 0x1234, 0x0ABC},  // the surface's picture
      {0x42, 0x1234, 0x0ABC},
      {0x43, 0x7C00, 0x03FF},  // complement
      {0x44, 0x7FFF, 0x3DEF},  // half
      {0x7F, 0x0842, 0x0421},
      {0xC0, 0x7FFF, 0x7BDE},  // grey
      {0xC1, 0x7FFF, 0x7800},  // grey, red only
      {0xC8, 0x0000, 0x7FFF},  // grey, complemented
      {0xCF, 0x7FFF, static_cast<uint16_t>(SpectrumRamp[0x7BDE & 31])},
      {0xD0, 0x1234, 0x1234},  // not settled: left as it is
      {0x3F, 0x1234, 0x1234},
  };
  for (const Case& c : cases) {
    General g = MakeGeneral({.width = 8, .height = 8});
    std::fill(g.frame.begin(), g.frame.end(), c.pixel);
    uint32_t w8, h8;
    std::vector<uint8_t> surface(Dec124_SurfaceSize(8, 8, w8, h8), 0);
    surface[3 * 8 + 5] = c.op;  // pixel (5, 3)
    const std::vector<uint16_t> picture(64, 0x0ABC);
    Dec124_AttachSurface(g.table, surface, g.frame, 0, 0, 8, 8, picture);
    for (int i = 0; i < 64; ++i)
      ASSERT_EQ(g.frame[i], i == 3 * 8 + 5 ? c.want : c.pixel) << std::hex << int(c.op);
    // The working copy keeps the clean pixel.
    const size_t wc = g.table[kTabWorkingOffset] + 2 * PixelElement(5, 3);
    // PixelElement(5, 3) is 27, the last pixel of macroblock 6, so the pixel sits at bytes 54 and
    // 55 of the working copy, low byte first.
    EXPECT_EQ(surface[wc] | surface[wc + 1] << 8, c.pixel);
  }
}

TEST(GeneralSurface, AttachThenDetachRestoresOutputAndOpImage) {
  std::mt19937 rng(3);
  for (int iter = 0; iter < 200; ++iter) {
    const int cols = 1 + rng() % 5, rows = 1 + rng() % 4;
    General g = MakeGeneral({.width = cols * 8, .height = rows * 8});
    for (auto& p : g.frame) p = static_cast<uint16_t>(rng());
    const std::vector<uint16_t> before = g.frame;
    // The origin starts at -8, so the surface may hang over an edge or miss the picture
    // altogether; the size below may also be 0.
    const int32_t x = static_cast<int32_t>(rng() % (cols * 8 + 8)) - 8;
    const int32_t y = static_cast<int32_t>(rng() % (rows * 8 + 8)) - 8;
    const int32_t w = 8 * (rng() % (cols + 1)), h = 8 * (rng() % (rows + 1));
    uint32_t w8, h8;
    std::vector<uint8_t> surface(Dec124_SurfaceSize(w, h, w8, h8));
    for (auto& b : surface) b = static_cast<uint8_t>(rng());
    // Only the first w * h bytes are the op image and must come back; the rest of the buffer is
    // work space that attach may overwrite.
    const std::vector<uint8_t> image(surface.begin(), surface.begin() + w * h);
    std::vector<uint16_t> picture(w * h);
    for (auto& p : picture) p = static_cast<uint16_t>(rng());
    Dec124_AttachSurface(g.table, surface, g.frame, x, y, w, h, picture);
    Dec124_DetachSurface(g.table, surface, g.frame);
    ASSERT_EQ(g.frame, before) << iter;
    ASSERT_TRUE(std::equal(image.begin(), image.end(), surface.begin())) << iter;
    for (int i = 0; i < cols * rows; ++i) ASSERT_EQ(g.entry(i)[kEntryOutput] & kEntryAttached, 0);
    EXPECT_EQ(g.table[kTabOpsPresent], 0);
  }
}

TEST(GeneralSurface, TableFlagThreeLeavesEverythingAlone) {
  General g = MakeGeneral({.width = 16, .height = 16, .flags = kTableClipInside | kTableNoSurface});
  std::fill(g.frame.begin(), g.frame.end(), 0x1234);
  uint32_t w8, h8;
  // 0x43 complements a pixel at attach, so an attach that went ahead would turn 0x1234 into
  // 0x6DCB.
  std::vector<uint8_t> surface(Dec124_SurfaceSize(16, 16, w8, h8), 0x43);
  const auto table = g.table;
  const auto bytes = surface;
  Dec124_AttachSurface(g.table, surface, g.frame, 0, 0, 16, 16, {});
  EXPECT_EQ(g.table, table);
  EXPECT_EQ(surface, bytes);
  EXPECT_TRUE(std::all_of(g.frame.begin(), g.frame.end(), [](uint16_t p) { return p == 0x1234; }));
  Dec124_DetachSurface(g.table, surface, g.frame);
  EXPECT_EQ(g.table, table);
  EXPECT_EQ(surface, bytes);
}

// An undrawn entry (-1) is never marked at attach; at detach, though -1 has bit 30 set, it
// stays -1 and nothing is copied for it.
TEST(GeneralSurface, UndrawnSuperblocksAreNeverMarked) {
  General g = MakeGeneral({.width = 24, .height = 8});
  for (size_t i = 0; i < g.frame.size(); ++i) g.frame[i] = static_cast<uint16_t>(i * 5);
  const std::vector<uint16_t> before = g.frame;
  g.entry(1)[kEntryOutput] = kEntryNotDrawn;
  uint32_t w8, h8;
  std::vector<uint8_t> surface(Dec124_SurfaceSize(24, 8, w8, h8), 0);
  Dec124_AttachSurface(g.table, surface, g.frame, 0, 0, 24, 8, {});
  EXPECT_EQ(g.entry(1)[kEntryOutput], kEntryNotDrawn);
  // Entry 2 being marked shows that attach goes on past the undrawn entry instead of stopping
  // there.
  EXPECT_NE(g.entry(2)[kEntryOutput] & kEntryAttached, 0);
  Dec124_DetachSurface(g.table, surface, g.frame);
  EXPECT_EQ(g.entry(1)[kEntryOutput], kEntryNotDrawn);
  EXPECT_EQ(g.entry(2)[kEntryOutput] & kEntryAttached, 0);
  EXPECT_EQ(g.frame, before);
}

TEST(GeneralSurface, ABufferTooSmallForTheSurfaceIsRefused) {
  General g = MakeGeneral({.width = 16, .height = 16});
  uint32_t w8, h8;
  // One byte short of the 1920 needed. The 0x80 fill would set the ops-present field in the table
  // if the attach went ahead.
  std::vector<uint8_t> surface(Dec124_SurfaceSize(16, 16, w8, h8) - 1, 0x80);
  const auto bytes = surface;
  const auto table = g.table;
  Dec124_AttachSurface(g.table, surface, g.frame, 0, 0, 16, 16, {});
  EXPECT_EQ(surface, bytes);
  EXPECT_EQ(g.table, table);
}

}  // namespace
