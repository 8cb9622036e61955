#include "render/rasteriser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/sort_list.h"
#include "render/view.h"
#include "tests/render/raster_fixture.h"
#include "tests/support/seeded_draws.h"
#include "world/level_data.h"

using namespace rendertest;

namespace {

// A 16 x 16 texel square drawn 1:1 at (10, 10), at shade 4096 (colours as stored).
std::vector<TexVertex> TexelSquare(int depth = 1024) {
  return {{10, 10, 4096, 0, 0, depth},
          {26, 10, 4096, 16 << 8, 0, depth},
          {26, 26, 4096, 16 << 8, 16 << 8, depth},
          {10, 26, 4096, 0, 16 << 8, depth}};
}

TEST(Rasteriser, FlatTriangleRowsHoldOneStepAlready) {
  Target t(32, 24);
  Draw(kPrimFlat, PointWords(5, {{0, 0}, {10, 0}, {0, 10}}));
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < 32; ++x) {
      const bool covered = y <= 8 && x <= 8 - y;
      EXPECT_EQ(t.At(x, y), covered ? 5 : kBackground) << "pixel " << x << "," << y;
    }
  }
}

TEST(Rasteriser, PolygonsWithoutRowsDrawNothing) {
  const std::vector<std::vector<Point>> cases = {
      {{0, 5}, {10, 5}, {20, 5}},        // all on one row
      {{3, 3}, {3, 3}, {3, 3}, {3, 3}},  // one point
      {{0, 0}, {0, 10}, {10, 0}},        // anticlockwise: back side
  };
  for (const auto& points : cases) {
    Target t(32, 24);
    Draw(kPrimFlat, PointWords(5, points));
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x < 32; ++x) ASSERT_EQ(t.At(x, y), kBackground);
    }
  }
}

TEST(Rasteriser, AffineSpansSampleTheTexelUnderEachPixel) {
  // Rows start one step down their edges, so row j shows texel row j + 1.
  Target t(40, 40);
  Draw(kPrimAffine, AffineWords(0, TexelSquare()));
  for (int j = 0; j < 16; ++j) {
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(t.At(10 + i, 10 + j), CodedTexel(i, j + 1)) << i << "," << j;
    }
  }
  EXPECT_EQ(t.At(9, 10), kBackground);
  EXPECT_EQ(t.At(26, 10), kBackground);
  EXPECT_EQ(t.At(10, 26), kBackground);
}

TEST(Rasteriser, TexturedSpansShadeThroughTheDepthCueRow) {
  struct Case {
    int shade, row;
  };
  for (const Case c : {Case{4096, 16}, Case{0, 0}, Case{8191, 31}, Case{2048 + 255, 8}}) {
    for (const int kind : {kPrimAffine, kPrimPerspective}) {
      Target t(40, 40);
      auto square = TexelSquare();
      for (auto& v : square) v.shade = c.shade;
      Draw(kind, kind == kPrimAffine ? AffineWords(0, square) : PerspectiveWords(0, square));
      EXPECT_EQ(t.At(13, 12), CueEntry(c.row, CodedTexel(3, 3))) << "shade " << c.shade;
    }
  }
}

TEST(Rasteriser, TransparentKindsLeaveTexelZeroUnwritten) {
  struct Case {
    int kind;
    bool transparent;
  };
  for (const Case c : {Case{kPrimAffine, false}, Case{kPrimAffineTransparent, true},
                       Case{kPrimPerspective, false}, Case{kPrimPerspectiveTransparent, true}}) {
    Target t(40, 40);
    const auto words = c.kind <= kPrimAffineTransparent ? AffineWords(0, TexelSquare())
                                                        : PerspectiveWords(0, TexelSquare());
    Draw(c.kind, words);
    // Texel (0, 0) sits at row 15 of the square (texel row 16 wraps to 0), column 0.
    EXPECT_EQ(t.At(10, 25), c.transparent ? kBackground : CueEntry(16, 0)) << "kind " << c.kind;
    EXPECT_EQ(t.At(11, 25), CodedTexel(1, 0)) << "kind " << c.kind;
  }
}

TEST(Rasteriser, PerspectiveAtOneDepthMatchesAffine) {
  // q is the same at every corner and every step is exact, so the divisions give back the
  // affine coordinates, across the 16-pixel runs and the tail. The wide quad's rows hold
  // more run ends than one batch of rows has room for, so its rows are planned in parts.
  struct Case {
    int right, u_end, width;
  };
  for (const Case c : {Case{59, 28, 64}, Case{1603, 200, 1608}}) {
    const std::vector<TexVertex> quad = {{3, 2, 1000, 0, 0, 2048},
                                         {c.right, 2, 3000, c.u_end << 8, 0, 2048},
                                         {c.right, 42, 7000, c.u_end << 8, 20 << 8, 2048},
                                         {3, 42, 5000, 0, 20 << 8, 2048}};
    Target affine(c.width, 48);
    Draw(kPrimAffine, AffineWords(0, quad));
    Target perspective(c.width, 48);
    Draw(kPrimPerspective, PerspectiveWords(0, quad));
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ(perspective.At(x, y), affine.At(x, y)) << c.width << ": " << x << "," << y;
      }
    }
    ASSERT_NE(affine.At(c.right - 1, 41), kBackground) << c.width;
  }
}

TEST(Rasteriser, LeftClippedSpansKeepTheirPixels) {
  // Cutting a span at the window's left edge advances its attributes by the pixels cut,
  // so what remains is what the whole span would have drawn there.
  struct Case {
    const char* name;
    int kind;
    std::vector<int16_t> (*words)(int shift);
  };
  const std::vector<Case> cases = {
      {"affine", kPrimAffine,
       [](int s) {
         return AffineWords(0, {{s + 0, 2, 0, 0, 0},
                                {s + 30, 4, 8000, 30 << 8, 2 << 8},
                                {s + 25, 20, 4000, 25 << 8, 20 << 8},
                                {s + 2, 18, 6000, 1 << 8, 18 << 8}});
       }},
      {"gouraud", kPrimGouraud,
       [](int s) {
         return GouraudWords(9, {{s + 0, 2, 0}, {s + 30, 6, 8191}, {s + 4, 20, 4096}});
       }},
      {"darken", kPrimDarken,
       [](int s) {
         return PointWords(24, {{s + 0, 2}, {s + 30, 6}, {s + 4, 20}});
       }},
  };
  for (const auto& c : cases) {
    Target whole(64, 24);
    Draw(c.kind, c.words(20));
    Target cut(64, 24);
    Draw(c.kind, c.words(-5));
    for (int y = 0; y < 24; ++y) {
      for (int x = 0; x + 25 < 64; ++x) {
        ASSERT_EQ(cut.At(x, y), whole.At(x + 25, y)) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(Rasteriser, DarkeningUsesTheLowFiveBitsOfTheLevel) {
  for (const int level : {24, 56, 16, 0}) {
    Target t(16, 16);
    std::fill(t.pixels.begin(), t.pixels.end(), 0x35);
    Draw(kPrimDarken, PointWords(level, {{0, 0}, {16, 0}, {16, 16}, {0, 16}}));
    EXPECT_EQ(t.At(5, 5), CueEntry(level & 31, 0x35)) << "level " << level;
  }
}

TEST(Rasteriser, GouraudReadsTheColourRamp) {
  Target t(40, 8);
  // Left end shade 0, right end 8191: the row of the ramp grows along the span.
  Draw(kPrimGouraud, GouraudWords(3, {{0, 0, 0}, {32, 0, 8191}, {32, 4, 8191}, {0, 4, 0}}));
  EXPECT_EQ(t.At(0, 1), CueEntry(0, 3));
  EXPECT_EQ(t.At(16, 1), CueEntry(15, 3));
  EXPECT_EQ(t.At(31, 1), CueEntry(30, 3));
}

struct LineCase {
  const char* name;
  int x0, y0, x1, y1;
  std::vector<Point> lit;  // every pixel the line must light, and no other
};

TEST(Rasteriser, LinesClipToTheWindowAndStepAlongTheLongAxis) {
  const std::vector<LineCase> cases = {
      {"clipped left",
       -10,
       5,
       10,
       5,
       {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}}},
      {"above", 2, -8, 12, -1, {}},
      {"right of", 20, 0, 40, 9, {}},
      {"point", 3, 4, 3, 4, {{3, 4}}},
      {"diagonal", 4, 4, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}}},
      {"steep", 1, 0, 2, 3, {{1, 0}, {1, 1}, {2, 2}, {2, 3}}},
      {"clipped below", 0, 8, 0, 30, {{0, 8}, {0, 9}}},
  };
  for (const auto& c : cases) {
    Target t(16, 10);
    Draw(kPrimLine, {static_cast<int16_t>(c.x0), static_cast<int16_t>(c.y0),
                     static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), 0x177});
    for (int y = 0; y < 10; ++y) {
      for (int x = 0; x < 16; ++x) {
        bool lit = false;
        for (const auto& p : c.lit) lit = lit || (p.x == x && p.y == y);
        EXPECT_EQ(t.At(x, y), lit ? 0x77 : kBackground) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(Rasteriser, SpriteCoveringTheWindowLeavesTheLastColumnAndRow) {
  Target t(20, 12);
  Draw(kPrimSprite, {-4, -4, 40, 30, 0, 4096});
  for (int x = 0; x < 20; ++x) EXPECT_EQ(t.At(x, 11), kBackground);
  for (int y = 0; y < 12; ++y) EXPECT_EQ(t.At(19, y), kBackground);
  EXPECT_NE(t.At(18, 10), kBackground);
  // Cut by the top edge, it starts drawing at row 0.
  int top_row = 0;
  for (int x = 0; x < 19; ++x) top_row += t.At(x, 0) != kBackground;
  EXPECT_GT(top_row, 0);
}

TEST(Rasteriser, SpritesDrawTheirTexelsScaledAndShaded) {
  struct Case {
    int shade, row;
  };
  for (const Case c : {Case{4096, 16}, Case{-1, 0}, Case{8192, 31}, Case{512, 2}}) {
    Target t(40, 40);
    // Sprite 1 is 8 x 4 texels from (0, 0); drawn twice its size.
    Draw(kPrimSprite, {4, 4, 20, 12, 1, static_cast<int16_t>(c.shade)});
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 16; ++x) {
        const uint8_t texel = CodedTexel(x / 2, y / 2);
        const uint8_t want = texel == 0 ? kBackground : CueEntry(c.row, texel);
        ASSERT_EQ(t.At(4 + x, 4 + y), want) << "shade " << c.shade << " at " << x << "," << y;
      }
    }
    EXPECT_EQ(t.At(20, 4), kBackground);
    EXPECT_EQ(t.At(4, 12), kBackground);
  }
}

TEST(Rasteriser, SpriteTexelsWrapInsideTheirPage) {
  Target t(40, 40);
  // 16 x 16 texels from (248, 250): the last rows and columns run past the page's end.
  SpriteTextureTable[2] = SpriteTexture{0, 248, 250, 16 * 256, 16 * 256, -8, -8, 8, 8};
  SpriteTextureCount = 3;
  Draw(kPrimSprite, {0, 0, 16, 16, 2, 4096});
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const int at = ((250 + y) * 256 + 248 + x) & 0xFFFF;
      const uint8_t texel = CodedTexel(at & 255, at >> 8);
      ASSERT_EQ(t.At(x, y), texel == 0 ? kBackground : texel) << x << "," << y;
    }
  }
}

TEST(Rasteriser, TexturesAndSpritesTheLevelLacksDrawNothing) {
  Target t(32, 32);
  Draw(kPrimAffine, AffineWords(1, TexelSquare()));  // page 1 is not loaded
  Draw(kPrimPerspective, PerspectiveWords(-3, TexelSquare()));
  Draw(kPrimSprite, {2, 2, 20, 20, 2, 4096});  // sprite 2 is not loaded
  Draw(kPrimSprite, {2, 2, 20, 20, -1, 4096});
  for (const uint8_t p : t.pixels) ASSERT_EQ(p, kBackground);
}

// Every kind far outside the window, or across its edges, in a window set inside a larger
// buffer: nothing may land outside the window (the sanitizer build checks the buffer too).
TEST(Rasteriser, NothingIsWrittenOutsideTheWindow) {
  const std::vector<Point> far_points = {{-3000, -2000}, {4000, -1000}, {3000, 30000}, {-200, 700}};
  std::vector<TexVertex> far_tex;
  std::vector<ShadeVertex> far_shade;
  for (const auto& p : far_points) {
    far_tex.push_back({p.x, p.y, 4000, (p.x & 255) << 8, (p.y & 255) << 8, 1500});
    far_shade.push_back({p.x, p.y, 8191});
  }
  struct Case {
    int kind;
    std::vector<int16_t> words;
  };
  const std::vector<Case> cases = {
      {kPrimAffine, AffineWords(0, far_tex)},
      {kPrimAffineTransparent, AffineWords(0, far_tex)},
      {kPrimPerspective, PerspectiveWords(0, far_tex)},
      {kPrimPerspectiveTransparent, PerspectiveWords(0, far_tex)},
      {kPrimFlat, PointWords(3, far_points)},
      {kPrimGouraud, GouraudWords(3, far_shade)},
      {kPrimDarken, PointWords(24, far_points)},
      {kPrimLine, {-500, -40, 900, 200, 9}},
      {kPrimLine, {30, -400, 31, 900, 9}},
      {kPrimLine, {-32000, 5, 32000, 6, 9}},
      {kPrimSprite, {-20000, -30000, 20000, 30000, 0, 4096}},
      {kPrimSprite, {40, 30, 90, 70, 0, -1}},
      {kPrimSprite, {-900, -40, 5, 5, 0, 8191}},
  };
  for (const auto& c : cases) {
    Target t(80, 60, 8, 6, 64, 48);
    Draw(c.kind, c.words);
    EXPECT_TRUE(t.OutsideUntouched()) << "kind " << c.kind;
    bool drawn = false;
    for (int y = 0; y < 48; ++y) {
      for (int x = 0; x < 64; ++x) drawn = drawn || t.At(x, y) != kBackground;
    }
    EXPECT_TRUE(drawn) << "kind " << c.kind << " should cover part of the window";
    // And with the window filling its buffer exactly, for the sanitizer to watch.
    Target exact(64, 48);
    Draw(c.kind, c.words);
  }
}

// Pseudo-random polygons of every size, slope and shade gradient: shades crossing
// depth-cue rows, texels wrapping and stepping backwards, spans cut by the window, 16-pixel
// runs with tails of every length. The page holds a hash of each texel's index (a fifth of
// them 0) and the depth-cue rows differ, so a span filler that samples another texel or
// another row almost anywhere changes the picture.
TEST(Rasteriser, VariedTexturedPolygonsKeepTheirPictures) {
  struct Case {
    const char* name;
    int kind;
    uint64_t hash;
  };
  const Case cases[] = {
      {"varied_affine", kPrimAffine, 0x0FEBE47A70C64865ull},
      {"varied_affine_transparent", kPrimAffineTransparent, 0x23C10F9B64F5B59Aull},
      {"varied_perspective", kPrimPerspective, 0x6208DB70CC01C1C1ull},
      {"varied_perspective_transparent", kPrimPerspectiveTransparent, 0x6D80A56F06A6C2E4ull},
  };
  static uint8_t mixed_page[kTexturePageSize];
  for (uint32_t i = 0; i < kTexturePageSize; ++i) {
    const uint32_t h = (i * 2654435761u) >> 24;
    mixed_page[i] = static_cast<uint8_t>(h % 5 == 0 ? 0 : h);
  }
  for (const auto& c : cases) {
    Target t(336, 212, 9, 7, 320, 200);
    TexturePageTable[1] = mixed_page;
    TexturePageCount = 2;
    testsupport::SeededDraws draws{12345};
    for (int poly = 0; poly < 80; ++poly) {
      // Window-wide polygons first, then middling and small ones over them, some hanging
      // over the window's edges.
      const int size = poly < 15   ? 100 + draws.Next(260)
                       : poly < 40 ? 16 + draws.Next(80)
                                   : 2 + draws.Next(14);
      const int x0 = draws.Next(360) - 40, y0 = draws.Next(240) - 40;
      const int x1 = x0 + size, y1 = y0 + 1 + draws.Next(size);
      const int j = size / 5 + 1;
      std::vector<Point> corners = {{x0 + draws.Next(j), y0 + draws.Next(j)},
                                    {x1 - draws.Next(j), y0 + draws.Next(j)},
                                    {x1 - draws.Next(j), y1 - draws.Next(j)}};
      if (poly % 4 != 0) corners.push_back({x0 + draws.Next(j), y1 - draws.Next(j)});
      const bool one_shade = poly % 7 == 0;
      const int shade = draws.Next(8192);
      std::vector<TexVertex> vertices;
      for (const auto& p : corners) {
        vertices.push_back({p.x, p.y, one_shade ? shade : draws.Next(8192), draws.Next(65536),
                            draws.Next(65536), 200 + draws.Next(6000)});
      }
      Draw(c.kind, c.kind <= kPrimAffineTransparent ? AffineWords(1, vertices)
                                                    : PerspectiveWords(1, vertices));
    }
    EXPECT_TRUE(t.OutsideUntouched()) << c.name;
    EXPECT_TRUE(t.Golden(c.name, c.hash));
  }
}

// Golden pictures of each span kind over the coded texture.
TEST(Rasteriser, GoldenPictures) {
  struct Case {
    const char* name;
    int kind;
    std::vector<int16_t> words;
    uint64_t hash;
  };
  // Shade 4096 keeps the texels as stored, so the picture shows where each was sampled;
  // the near edge is at the top.
  const std::vector<TexVertex> slanted = {{5, 3, 4096, 0, 0, 600},
                                          {58, 10, 4096, 48 << 8, 0, 600},
                                          {60, 44, 4096, 48 << 8, 40 << 8, 4000},
                                          {2, 40, 4096, 0, 40 << 8, 4000}};
  const std::vector<Case> cases = {
      {"affine", kPrimAffine, AffineWords(0, slanted), 0x70E030E8F2427A52ull},
      {"affine_transparent", kPrimAffineTransparent, AffineWords(0, slanted),
       0x51ECAFE67AD133B0ull},
      {"perspective", kPrimPerspective, PerspectiveWords(0, slanted), 0xC178C4EB7B1A45B4ull},
      {"perspective_transparent", kPrimPerspectiveTransparent, PerspectiveWords(0, slanted),
       0xE7EE5A06F5CE5A7Aull},
      {"gouraud", kPrimGouraud, GouraudWords(0x4A, {{4, 4, 0}, {60, 12, 8191}, {30, 46, 4096}}),
       0x4394B533ABC33B76ull},
      {"flat", kPrimFlat, PointWords(0x21, {{4, 4}, {60, 12}, {50, 40}, {30, 46}, {2, 30}}),
       0xE4D2844D6A16BCF8ull},
      {"sprite", kPrimSprite, {6, 5, 50, 41, 0, 3000}, 0xC2F215E947C5F6DDull},
      {"line", kPrimLine, {2, 45, 61, 1, 0x0F}, 0x86AC485A15F9C235ull},
  };
  for (const auto& c : cases) {
    Target t(64, 48);
    Draw(c.kind, c.words);
    EXPECT_TRUE(t.Golden((std::string("raster_") + c.name).c_str(), c.hash));
  }
}

}  // namespace
