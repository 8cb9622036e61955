#include "movie/decoder/general_decode.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "movie/decoder/general_codebook.h"
#include "movie/decoder/general_pixel_ops.h"
#include "movie/decoder/general_surface.h"
#include "tests/movie/general_fixture.h"
#include "tools/format124_writer.h"

namespace {

using general_test::General;
using general_test::GeneralSetup;
using general_test::MakeGeneral;

// The decoder's three codebooks at the player's capacities, every word preset to 0xFFFF.
struct Books {
  std::vector<uint32_t> b0 = std::vector<uint32_t>(2 * tools::kCodebookCapacity124[0], 0xFFFF);
  std::vector<uint32_t> b1 = std::vector<uint32_t>(2 * tools::kCodebookCapacity124[1], 0xFFFF);
  std::vector<uint32_t> b2 = std::vector<uint32_t>(2 * tools::kCodebookCapacity124[2], 0xFFFF);
  CodebookState state{{std::span<uint32_t>(b0), std::span<uint32_t>(b1), std::span<uint32_t>(b2)}};
  tools::Depths124 depths{};
};

struct Movie {
  General g;
  Books books;
  std::vector<uint8_t> surface;
  std::vector<uint16_t> reference;
  uint32_t count() const { return static_cast<uint32_t>(GeneralEntryCount(g.table)); }

  explicit Movie(const GeneralSetup& s) : g(MakeGeneral(s)) {}

  void Decode(const tools::FrameCode& code, int32_t handler_base = 0) {
    const std::vector<uint8_t> frame = tools::WriteFrame124(code, count(), books.depths);
    Decode(frame, handler_base);
  }
  void Decode(const std::vector<uint8_t>& frame, int32_t handler_base = 0) {
    Dec124_DecodeFrame(frame, g.frame, books.state, g.table, surface, reference, handler_base);
  }
  uint16_t Pixel(int x, int y) const { return g.frame[y * g.pitch() + x]; }
};

tools::Entry124 Flat(uint16_t colour) {
  return {0, colour, colour};
}

// A frame that replaces codebook 0 with `colours` (depth 2) and paints the listed
// superblocks whole with colour `which` through phase 1.
tools::FrameCode PaintWhole(const std::vector<std::pair<uint32_t, uint32_t>>& superblocks) {
  tools::FrameCode f;
  std::vector<tools::Entry124> entries = {Flat(0x001F), Flat(0x03E0), Flat(0x7C00), Flat(0x7FFF)};
  f.codebook0 = {{2, entries}};
  for (const auto& [index, which] : superblocks) {
    tools::SuperblockCode sb;
    sb.index = index;
    sb.phase1.push_back({{0, which}, 0xFFFF});
    f.superblocks.push_back(sb);
  }
  return f;
}

TEST(GeneralDecode, RandomFramesMatchTheReferenceModel) {
  std::mt19937 rng(5);
  for (int movie = 0; movie < 12; ++movie) {
    const uint32_t across = 1 + rng() % 6, down = 1 + rng() % 5;
    Movie m({.width = static_cast<int32_t>(across * 8), .height = static_cast<int32_t>(down * 8)});
    std::fill(m.g.frame.begin(), m.g.frame.end(), 0x8001);
    tools::Format124Model model(across, down);
    for (int f = 0; f < 30; ++f) {
      const tools::FrameCode code = tools::RandomFrame124(rng, m.count(), m.books.depths);
      m.Decode(code);
      model.Apply(code);
      ASSERT_EQ(m.books.state.depths[0], model.depths()[0]);
      ASSERT_EQ(m.books.state.depths[1], model.depths()[1]);
      ASSERT_EQ(m.books.state.depths[2], model.depths()[2]);
      for (uint32_t y = 0; y < down * 8; ++y)
        for (uint32_t x = 0; x < across * 8; ++x)
          ASSERT_EQ(m.Pixel(x, y), model.Pixel(x, y, false, false).value_or(0x8001))
              << "movie " << movie << " frame " << f << " at " << x << "," << y;
    }
  }
}

TEST(GeneralDecode, WorkingCopiesFollowEveryDecodedFrame) {
  // A surface over the whole movie with op bytes that change nothing at paint time and a
  // scattering of op-pass bytes: the working copies always hold the decoded picture, and
  // pixels without an op show it too.
  std::mt19937 rng(21);
  const uint32_t across = 3, down = 2, w = across * 8, h = down * 8;
  Movie m({.width = w, .height = h});
  std::fill(m.g.frame.begin(), m.g.frame.end(), 0x8001);
  uint32_t w8, h8;
  m.surface.assign(Dec124_SurfaceSize(w, h, w8, h8), 0);
  std::vector<uint8_t> image(w * h);
  for (auto& b : image) b = rng() % 4 ? static_cast<uint8_t>(rng() % 0x40) : 0x80 + rng() % 37;
  std::copy(image.begin(), image.end(), m.surface.begin());
  Dec124_AttachSurface(m.g.table, m.surface, m.g.frame, 0, 0, w, h, {});
  m.reference.assign(m.g.frame.size(), 0x0842);
  tools::Format124Model model(across, down);
  for (int f = 0; f < 40; ++f) {
    const tools::FrameCode code = tools::RandomFrame124(rng, m.count(), m.books.depths);
    m.Decode(code);
    model.Apply(code);
    for (uint32_t sb = 0; sb < across * down; ++sb) {
      const int32_t* e = m.g.entry(sb);
      const size_t working = m.g.table[kTabWorkingOffset] + e[kEntryWorking];
      for (int el = 0; el < 64; ++el) {
        const PixelOpGroup& g = PixelOpGroups[el];
        const uint32_t x = (sb % across) * 8 + g.x, y = (sb / across) * 8 + g.y;
        const auto want = model.Pixel(x, y, false, false);
        if (!want) continue;
        ASSERT_EQ(LoadWorkingPixel(m.surface, working + 2 * el), *want)
            << f << " " << x << "," << y;
        if (image[y * w + x] < 0x80) {
          ASSERT_EQ(m.Pixel(x, y), *want) << f << " " << x << "," << y;
        }
      }
    }
  }
}

TEST(GeneralDecode, ExactImagesInEveryLayoutAndPlacement) {
  struct Case {
    GeneralSetup setup;
    int colour_op;
  };
  const Case cases[] = {
      {{.width = 32, .height = 24}, 0},
      {{.width = 32, .height = 24, .layout = kLayout565}, 0},
      {{.width = 32, .height = 24, .layout = general_test::kLayoutOdd}, 0},
      {{.width = 32, .height = 24, .layout = kLayout565, .colour_op = 5}, 5},
      // Off the 8-pixel grid: the picture lands at (3, 5) and the frame's spare rows take
      // the last superblock row.
      {{.width = 32, .height = 24, .x = 3, .y = 5}, 0},
  };
  std::mt19937 rng(9);
  for (const Case& c : cases) {
    Movie m(c.setup);
    const uint32_t w = 32, h = 24;
    std::vector<uint16_t> image(w * h);
    for (uint32_t by = 0; by < h; by += 2) {
      for (uint32_t bx = 0; bx < w; bx += 2) {
        const uint16_t a = rng() & 0x7FFF, b = rng() & 0x7FFF;
        for (int k = 0; k < 4; ++k) image[(by + k / 2) * w + bx + k % 2] = (rng() & 1) ? a : b;
      }
    }
    m.Decode(tools::ExactImageFrame(image, w, h, 17));
    const int ox = c.setup.x, oy = c.setup.y;
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        const uint32_t v = image[y * w + x];
        const uint32_t pair = ApplyColourOp(c.colour_op, v | v << 16) & 0x7FFF;
        ASSERT_EQ(m.g.frame[(y + oy) * m.g.pitch() + x + ox], ConvertColour555(pair))
            << x << "," << y;
      }
    }
  }
}

TEST(GeneralDecode, AFrameWithoutPictureBitsChangesNothing) {
  Movie m({.width = 16, .height = 16});
  tools::FrameCode f = PaintWhole({{0, 3}});
  m.Decode(f);
  const auto frame = m.g.frame;
  const auto book0 = m.books.b0;
  // Codebook flags set, but none of the picture bits: even the stream is not read.
  std::vector<uint8_t> bytes =
      tools::WriteFrame124(PaintWhole({{0, 1}}), m.count(), m.books.depths);
  bytes[2] &= 0x0F;
  bytes[3] = 0;
  const uint8_t depth = m.books.state.depths[0];
  m.books.state.depths[0] = 7;
  m.Decode(bytes);
  EXPECT_EQ(m.g.frame, frame);
  EXPECT_EQ(m.books.b0, book0);
  EXPECT_EQ(m.books.state.depths[0], 7);
  m.books.state.depths[0] = depth;
}

// Which superblocks of a row of `n` a frame painted (the colour's index), '.' for none.
std::string Painted(const Movie& m, uint32_t n) {
  static constexpr uint16_t kColours[4] = {0x001F, 0x03E0, 0x7C00, 0x7FFF};
  std::string s;
  for (uint32_t i = 0; i < n; ++i) {
    const uint16_t p = m.Pixel(i * 8 + 3, 3);
    const auto at = std::find(std::begin(kColours), std::end(kColours), p);
    s += at == std::end(kColours) ? '.' : static_cast<char>('0' + (at - kColours));
  }
  return s;
}

TEST(GeneralDecode, SkipsAndEntriesNotDrawn) {
  struct Case {
    const char* name;
    std::vector<std::pair<uint32_t, uint32_t>> paint;
    std::vector<std::pair<int, int32_t>> entries;  // table entries overwritten first
    std::string want;
  };
  const Case cases[] = {
      {"first superblock", {{0, 1}, {1, 2}}, {}, "12......"},
      {"skip of 3 first, then the very next", {{3, 1}, {4, 2}}, {}, "...12..."},
      {"a superblock not drawn keeps its pixels", {{1, 1}, {2, 2}}, {{1, -1}}, "..2....."},
      {"the end mark ends the frame", {{1, 1}, {2, 2}, {5, 3}}, {{2, -2}}, ".1......"},
  };
  for (const Case& c : cases) {
    Movie m({.width = 64, .height = 8});
    for (const auto& [i, v] : c.entries) m.g.entry(i)[kEntryOutput] = v;
    m.Decode(PaintWhole(c.paint));
    EXPECT_EQ(Painted(m, 8), c.want) << c.name;
  }
  // The longest single skip code: 1 + 7 + 127 + 4095 superblocks.
  Movie m({.width = 8 * 4240, .height = 8});
  m.Decode(PaintWhole({{0, 0}, {4231, 3}}));
  EXPECT_EQ(m.Pixel(0, 0), 0x001F);
  EXPECT_EQ(m.Pixel(4230 * 8, 0), 0x0000);
  EXPECT_EQ(m.Pixel(4231 * 8, 0), 0x7FFF);
}

TEST(GeneralDecode, PhaseTwoCodesWhatPhaseOneLeftOrRepaints) {
  struct Case {
    const char* name;
    uint16_t phase2_mask;
    uint8_t selector_hint;
    uint16_t want_green;  // macroblocks (quadrant order) that end up green
  };
  const Case cases[] = {
      {"nothing more", 0x0000, 0xF, 0x0000},
      {"the other twelve", 0xFFF0, 0xF, 0xFFF0},
      {"the same four again", 0x000F, 0x0, 0x000F},
  };
  for (const Case& c : cases) {
    Movie m({.width = 8, .height = 8});
    tools::FrameCode f = PaintWhole({});
    tools::SuperblockCode sb;
    sb.phase1.push_back({{0, 0}, 0x000F});  // blue into the top-left quadrant
    sb.tail = tools::SuperblockCode::Tail::kPhase2;
    sb.phase2Mask = c.phase2_mask;
    sb.selectorHint = c.selector_hint;
    sb.phase2.assign(std::popcount(c.phase2_mask), {0, 1});
    f.superblocks.push_back(sb);
    m.Decode(f);
    for (unsigned n = 0; n < 16; ++n) {
      const uint16_t bit = tools::MaskBitOf(n);
      const uint16_t want = c.want_green & bit ? 0x03E0 : (0x000F & bit) ? 0x001F : 0x0000;
      EXPECT_EQ(m.Pixel(2 * (n % 4), 2 * (n / 4)), want) << c.name << " macroblock " << n;
    }
  }
}

TEST(GeneralDecode, CorruptStreamsStopWithoutHarm) {
  std::mt19937 rng(11);
  Movie m({.width = 24, .height = 16});
  const std::vector<uint8_t> good = tools::WriteFrame124(
      tools::RandomFrame124(rng, m.count(), m.books.depths), m.count(), m.books.depths);
  // Cut short at every length, and random bytes after a picture flags word.
  for (size_t len = 0; len < good.size(); ++len) {
    std::vector<uint8_t> cut(good.begin(), good.begin() + len);
    m.Decode(cut);
  }
  for (int i = 0; i < 300; ++i) {
    std::vector<uint8_t> junk(8 + rng() % 200);
    for (auto& b : junk) b = static_cast<uint8_t>(rng());
    junk[3] = 0x07;
    m.Decode(junk);
  }
  // A codebook 0 deeper than its buffer is refused whole: book and depth stay.
  Books small;
  small.state.codebooks[0] = std::span<uint32_t>(small.b0).first(2 * 16);
  const auto before = small.b0;
  tools::FrameCode deep;
  deep.codebook0 = {{5, std::vector<tools::Entry124>(32, Flat(0x1234))}};
  tools::Depths124 d{};
  const std::vector<uint8_t> frame = tools::WriteFrame124(deep, m.count(), d);
  Dec124_DecodeFrame(frame, m.g.frame, small.state, m.g.table, {}, {}, 0);
  EXPECT_EQ(small.b0, before);
  EXPECT_EQ(small.state.depths[0], 0);
}

TEST(GeneralDecode, CodebookChoicesCycleThroughTheThreeBooks) {
  Movie m({.width = 8, .height = 8});
  tools::FrameCode f;
  f.codebook0 = {{0, {Flat(0x001F)}}};
  f.codebook1 = {{0, {Flat(0x03E0)}}};
  f.codebook2 = std::vector<tools::Entry124>{Flat(0x7C00)};
  tools::SuperblockCode sb;
  sb.tail = tools::SuperblockCode::Tail::kPhase2;
  sb.phase2Mask = 0xFFFF;
  // Raster order of the phase-2 macroblocks: book 0, 2, 1, then 1 again.
  for (int n = 0; n < 16; ++n)
    sb.phase2.push_back({static_cast<uint8_t>(n < 3 ? (n == 0 ? 0 : n == 1 ? 2 : 1) : 1), 0});
  f.superblocks.push_back(sb);
  m.Decode(f);
  EXPECT_EQ(m.books.state.depths[2], 1);  // one entry in codebook 2 still takes a 1-bit index
  EXPECT_EQ(m.Pixel(0, 0), 0x001F);
  EXPECT_EQ(m.Pixel(2, 0), 0x7C00);
  EXPECT_EQ(m.Pixel(4, 0), 0x03E0);
  EXPECT_EQ(m.Pixel(6, 6), 0x03E0);
}

// A movie of 2 x 1 superblocks with a surface over its left superblock.
struct WithSurface : Movie {
  explicit WithSurface(uint8_t op, uint16_t fill = 0x1234) : Movie({.width = 16, .height = 8}) {
    std::fill(g.frame.begin(), g.frame.end(), fill);
    uint32_t w8, h8;
    surface.assign(Dec124_SurfaceSize(8, 8, w8, h8), 0);
    std::fill_n(surface.begin(), 64, op);
    const std::vector<uint16_t> picture(64, 0x0ABC);
    Dec124_AttachSurface(g.table, surface, g.frame, 0, 0, 8, 8, picture);
    reference.assign(g.frame.size(), 0x0421);
  }
  uint16_t Working(int element) const {
    const size_t at = g.table[kTabWorkingOffset] + 2 * element;
    return static_cast<uint16_t>(surface[at] | surface[at + 1] << 8);
  }
};

TEST(GeneralDecode, PaintTimeOpsAndWorkingCopies) {
  struct Case {
    uint8_t op;
    uint16_t want;  // output pixel after painting white
  };
  const Case cases[] = {
      {0x00, 0x7FFF}, {0x40, 0x0ABC}, {0x42, 0x0ABC}, {0x43, 0x0000},
      {0x50, 0x3DEF}, {0xC3, 0x001E}, {0xC0, 0x7BDE}, {0xD7, 0x7FFF},
  };
  for (const Case& c : cases) {
    WithSurface m(c.op);
    m.Decode(PaintWhole({{0, 3}, {1, 3}}));
    EXPECT_EQ(m.Pixel(5, 6), c.want) << std::hex << int(c.op);
    EXPECT_EQ(m.Pixel(13, 6), 0x7FFF) << std::hex << int(c.op);
    EXPECT_EQ(m.Working(PixelElement(5, 6)), 0x7FFF) << std::hex << int(c.op);
  }
}

TEST(GeneralDecode, OpPassRunsOnTheCleanPixelsEveryFrame) {
  // CopyPrev everywhere: the reference whatever the codebooks paint.
  WithSurface copy(0x82);
  copy.Decode(PaintWhole({{0, 2}, {1, 2}}));
  EXPECT_EQ(copy.Pixel(0, 0), 0x0421);
  EXPECT_EQ(copy.Pixel(7, 7), 0x0421);
  EXPECT_EQ(copy.Pixel(8, 0), 0x7C00);
  // Average of a flat superblock gives the middle of each channel; a second frame gives
  // the same, as every op starts from the clean working copy.
  WithSurface avg(0x80);
  for (int frame = 0; frame < 2; ++frame) {
    avg.Decode(PaintWhole({{0, 2}, {1, 2}}));
    EXPECT_EQ(avg.Pixel(3, 3), 15 << 10 | 15 << 5 | 15);
    EXPECT_EQ(avg.Working(0), 0x7C00);
  }
  // The op pass runs even on a frame that codes no superblock.
  WithSurface prev(0x81);
  prev.Decode(PaintWhole({}));
  EXPECT_EQ(prev.Pixel(0, 0), (4 + 1) / 2 << 10 | (17 + 1) / 2 << 5 | (20 + 1) / 2);
}

TEST(GeneralDecode, AMoviePlayedAgainShowsTheSamePictures) {
  // Two superblocks under a surface. The left one fills a pixel outside its first
  // macroblock, so it shows the fill colour left from before; the right one refreshes it
  // from its own picture. Each play sets the movie up afresh and decodes the same frames.
  const auto play = [] {
    Movie m({.width = 16, .height = 8});
    uint32_t w8, h8;
    m.surface.assign(Dec124_SurfaceSize(16, 8, w8, h8), 0);
    m.surface[2] = kOpFill;       // (2, 0): the left superblock's second macroblock
    m.surface[8] = kOpFill;       // (8, 0): the right superblock's first macroblock
    m.surface[16 + 5] = kOpFill;  // (5, 1)
    Dec124_AttachSurface(m.g.table, m.surface, m.g.frame, 0, 0, 16, 8, {});
    m.reference.assign(m.g.frame.size(), 0);
    std::vector<std::array<uint16_t, 2>> shown;
    for (const uint32_t colour : {1u, 2u, 3u}) {
      m.Decode(PaintWhole({{0, 0}, {1, colour}}));
      shown.push_back({m.Pixel(2, 0), m.Pixel(5, 1)});
    }
    return shown;
  };
  const auto first = play();
  // Before any refresh the fill colour is 0; after it, the right superblock's last colour.
  EXPECT_EQ(first[0][0], 0x0000);
  EXPECT_EQ(first[1][0], 0x03E0);
  EXPECT_EQ(first[2][1], 0x7C00);
  EXPECT_EQ(play(), first);
}

TEST(GeneralDecode, WholeLooksDecodeAsFieldByField) {
  // The decoder against its one-field-at-a-time form, on twin movies fed the same frames:
  // valid random frames, the same cut short at every length or with bits flipped, and junk;
  // superblocks drawn, attached to a surface, clipped away or outside the output; codebook
  // buffers cut short so that indices run past them.
  std::mt19937 rng(51);
  for (int movie = 0; movie < 40; ++movie) {
    GeneralSetup s{.width = static_cast<int32_t>(8 * (1 + rng() % 6)),
                   .height = static_cast<int32_t>(8 * (1 + rng() % 5))};
    if (rng() % 2) {
      s.x = static_cast<int32_t>(rng() % 24);
      s.y = static_cast<int32_t>(rng() % 24);
    }
    if (rng() % 3 == 0) {
      s.clip_x = 8;
      s.clip_width = 8;
      s.flags = rng() % 2 ? 0 : kTableClipInside;
    }
    if (rng() % 3 == 0) s.out_width = 8 * (1 + rng() % 4);
    s.colour_op = rng() % 4 == 0 ? static_cast<int32_t>(rng() % 18) : 0;
    Movie a(s), b(s);
    const bool surface = rng() % 2;
    if (surface) {
      uint32_t w8, h8;
      a.surface.assign(Dec124_SurfaceSize(s.width, s.height, w8, h8), 0);
      for (int i = 0; i < s.width * s.height; ++i)
        a.surface[i] = static_cast<uint8_t>(rng() % 2 ? 0x80 + rng() % 37 : rng());
      b.surface = a.surface;
      Dec124_AttachSurface(a.g.table, a.surface, a.g.frame, s.x, s.y, s.width, s.height, {});
      Dec124_AttachSurface(b.g.table, b.surface, b.g.frame, s.x, s.y, s.width, s.height, {});
      a.reference.assign(a.g.frame.size(), 0x0842);
      b.reference = a.reference;
    }
    if (movie % 3 == 0) {
      // Codebook 1 one group short of the superblocks, or just long enough; or another
      // codebook cut to a few entries.
      const int book = movie % 2 ? 1 : static_cast<int>(rng() % 3);
      const size_t entries = book == 1 ? a.count() - rng() % 2 : 1 + rng() % 8;
      a.books.state.codebooks[book] = a.books.state.codebooks[book].first(2 * entries);
      b.books.state.codebooks[book] = b.books.state.codebooks[book].first(2 * entries);
    }
    tools::Depths124 depths{};
    for (int f = 0; f < 12; ++f) {
      std::vector<uint8_t> frame =
          tools::WriteFrame124(tools::RandomFrame124(rng, a.count(), depths), a.count(), depths);
      std::vector<std::vector<uint8_t>> tries;
      if (f % 4 == 3) {
        for (size_t len = 8; len < frame.size(); ++len)
          tries.emplace_back(frame.begin(), frame.begin() + len);
      } else if (f % 4 == 2) {
        for (int k = 0; k < 3 && frame.size() > 8; ++k) {
          std::vector<uint8_t> flipped = frame;
          flipped[8 + rng() % (flipped.size() - 8)] ^= static_cast<uint8_t>(1u << rng() % 8);
          tries.push_back(flipped);
        }
        std::vector<uint8_t> junk(8 + rng() % 64);
        for (auto& byte : junk) byte = static_cast<uint8_t>(rng());
        junk[3] = 0x07;
        tries.push_back(junk);
      }
      tries.push_back(frame);
      for (const auto& bytes : tries) {
        const uint32_t fill = FillColour;
        a.Decode(bytes);
        const uint32_t fill_a = FillColour;
        FillColour = fill;
        Dec124_DecodeFrameFieldByField(bytes, b.g.frame, b.books.state, b.g.table, b.surface,
                                       b.reference, 0);
        ASSERT_EQ(FillColour, fill_a) << movie << " " << f;
        ASSERT_EQ(a.g.frame, b.g.frame) << movie << " " << f << " " << bytes.size();
        ASSERT_EQ(a.surface, b.surface) << movie << " " << f;
        ASSERT_EQ(a.books.state.depths, b.books.state.depths) << movie << " " << f;
      }
      ASSERT_EQ(a.books.b0, b.books.b0) << movie << " " << f;
      ASSERT_EQ(a.books.b1, b.books.b1) << movie << " " << f;
      ASSERT_EQ(a.books.b2, b.books.b2) << movie << " " << f;
      // Keep the writer's depths in step with what the decoder took.
      depths = a.books.state.depths;
    }
  }
}

}  // namespace
