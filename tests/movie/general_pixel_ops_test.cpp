#include "movie/decoder/general_pixel_ops.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

#include "movie/decoder/general_handlers.h"
#include "movie/decoder/general_surface.h"
#include "tests/movie/general_channels.h"
#include "tests/movie/general_fixture.h"

namespace {

using general_test::Channel;
using general_test::ChannelsOf;
using general_test::General;
using general_test::MakeGeneral;

TEST(PixelOpGroups, TableDerivedFromTheRuleMatchesThePrintedRows) {
  struct Row {
    int out_row, out_column_bytes, partner;
    bool below;  // the partner offset counts the working-copy row step
  };
  // Output row and byte column, and the Average partner's byte offset (plus the row step
  // for the rows marked), for every group.
  const Row rows[64] = {
      {0, 0, 6, false},     {0, 2, 12, false},    {1, 0, 34, false},    {1, 2, 40, false},
      {0, 4, 14, false},    {0, 6, 20, false},    {1, 4, 42, false},    {1, 6, 48, false},
      {0, 8, 22, false},    {0, 10, 28, false},   {1, 8, 50, false},    {1, 10, 56, false},
      {0, 12, 30, false},   {0, 14, 132, false},  {1, 12, 58, false},   {1, 14, 160, false},
      {2, 0, 38, false},    {2, 2, 44, false},    {3, 0, 66, false},    {3, 2, 72, false},
      {2, 4, 46, false},    {2, 6, 52, false},    {3, 4, 74, false},    {3, 6, 80, false},
      {2, 8, 54, false},    {2, 10, 60, false},   {3, 8, 82, false},    {3, 10, 88, false},
      {2, 12, 62, false},   {2, 14, 164, false},  {3, 12, 90, false},   {3, 14, 192, false},
      {4, 0, 70, false},    {4, 2, 76, false},    {5, 0, 98, false},    {5, 2, 104, false},
      {4, 4, 78, false},    {4, 6, 84, false},    {5, 4, 106, false},   {5, 6, 112, false},
      {4, 8, 86, false},    {4, 10, 92, false},   {5, 8, 114, false},   {5, 10, 120, false},
      {4, 12, 0x5E, false}, {4, 14, 0xC4, false}, {5, 12, 0x7A, false}, {5, 14, 0xE0, false},
      {6, 0, 0x66, false},  {6, 2, 0x6C, false},  {7, 0, 0x82, true},   {7, 2, 0x88, true},
      {6, 4, 0x6E, false},  {6, 6, 0x74, false},  {7, 4, 0x8A, true},   {7, 6, 0x90, true},
      {6, 8, 0x76, false},  {6, 10, 0x7C, false}, {7, 8, 0x92, true},   {7, 10, 0x98, true},
      {6, 12, 0x7E, false}, {6, 14, 0xE4, false}, {7, 12, 0x9A, true},  {7, 14, 0x100, true},
  };
  const int row_step = 1000;
  for (int g = 0; g < 64; ++g) {
    const PixelOpGroup& p = PixelOpGroups[g];
    EXPECT_EQ(p.source, g);
    EXPECT_EQ(p.corner, g % 4) << g;
    EXPECT_EQ(p.out_row, rows[g].out_row) << g;
    EXPECT_EQ(p.out_column_bytes, rows[g].out_column_bytes) << g;
    EXPECT_EQ(p.x * 2, p.out_column_bytes) << g;
    EXPECT_EQ(p.y, p.out_row) << g;
    EXPECT_EQ(PartnerOffset(p, row_step), rows[g].partner + (rows[g].below ? row_step : 0)) << g;
    EXPECT_EQ(p.fill_refresh, g < 4) << g;
  }
}

// The op pass written plainly on unpacked channels, from a picture's own pixels rather
// than from the attach's working copies and op blocks.
struct OpModel {
  GeneralPixelLayout layout;
  std::array<Channel, 3> ch = ChannelsOf(layout);

  uint32_t Unchannelled(uint32_t p) const {
    return p & 0xFFFF & ~(ch[0].put(~0u) | ch[1].put(~0u) | ch[2].put(~0u));
  }
  template <typename F>
  uint32_t PerChannel(F f) const {
    uint32_t out = 0;
    for (int c = 0; c < 3; ++c) out |= ch[c].put(f(ch[c], c));
    return out;
  }

  uint32_t MaskOp(int op, uint32_t x) const {
    // Channel sets of operations 1-6 and 9-14: red, green, blue, red+green, red+blue,
    // green+blue.
    static constexpr bool kKeep[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                                         {1, 1, 0}, {1, 0, 1}, {0, 1, 1}};
    if (op == 0) return x;
    if (op == 15) return SpectrumRamp[x & 31];
    if (op == 7) return PerChannel([&](const Channel& c, int) { return c.get(x) / 2; });
    if (op == 8)
      return PerChannel([&](const Channel& c, int) { return c.max() - c.get(x); }) |
             Unchannelled(x);
    const bool invert = op > 8;
    const int set = invert ? op - 9 : op - 1;
    return PerChannel([&](const Channel& c, int i) {
      return kKeep[set][i] ? (invert ? c.max() - c.get(x) : c.get(x)) : 0;
    });
  }

  std::optional<uint32_t> Handler(int index, uint32_t s, uint32_t o) const {
    if (index < -32 || index > 63) return std::nullopt;
    if (index < -16) return MaskOp(index + 32, s);
    if (index < 0) return s;
    const int k = index <= 32 ? index : 64 - index;
    if (k == 0) return s;
    if (k == 32) return o;
    return PerChannel(
        [&](const Channel& c, int) { return ((32 - k) * c.get(s) + k * c.get(o)) / 32; });
  }

  uint32_t Mean(const uint32_t (&block)[64]) const {
    return PerChannel([&](const Channel& c, int) {
      uint32_t sum = 0;
      for (uint32_t p : block) sum += c.get(p);
      return sum / 64;
    });
  }
};

struct Scene {
  General g;
  int32_t sx, sy, sw, sh;
  std::vector<uint8_t> op_image;  // the plain image, kept for the model
  std::vector<uint16_t> before;   // the output before the attach
  std::vector<uint8_t> surface;
  std::vector<uint16_t> reference;  // empty: none
  int32_t handler_base;
  uint32_t fill;
};

uint8_t RandomOp(std::mt19937& rng) {
  const uint32_t r = rng() % 20;
  if (r < 6) return 0;
  if (r < 16) return static_cast<uint8_t>(0x80 + rng() % 37);
  if (r < 17) return static_cast<uint8_t>(0xA5 + rng() % 27);
  return static_cast<uint8_t>(rng());
}

Scene RandomScene(std::mt19937& rng, const GeneralPixelLayout& layout) {
  Scene s;
  const int cols = 1 + rng() % 4, rows = 1 + rng() % 3;
  s.g = MakeGeneral({.width = cols * 8, .height = rows * 8, .layout = layout});
  for (auto& p : s.g.frame) p = static_cast<uint16_t>(rng());
  s.before = s.g.frame;
  s.sx = rng() % (cols * 8);
  s.sy = rng() % (rows * 8);
  s.sw = 8 * (1 + rng() % cols);
  s.sh = 8 * (1 + rng() % rows);
  uint32_t w8, h8;
  s.surface.assign(Dec124_SurfaceSize(s.sw, s.sh, w8, h8), 0);
  s.op_image.resize(s.sw * s.sh);
  for (auto& b : s.op_image) b = RandomOp(rng);
  std::copy(s.op_image.begin(), s.op_image.end(), s.surface.begin());
  std::vector<uint16_t> picture(s.sw * s.sh);
  for (auto& p : picture) p = static_cast<uint16_t>(rng());
  Dec124_AttachSurface(s.g.table, s.surface, s.g.frame, s.sx, s.sy, s.sw, s.sh, picture);
  if (rng() % 5) {
    s.reference.resize(s.g.frame.size());
    for (auto& p : s.reference) p = static_cast<uint16_t>(rng());
  }
  s.handler_base = static_cast<int32_t>(rng() % 81) - 40;
  s.fill = rng() & 0xFFFF;
  return s;
}

// What the pass must write: a value per output pixel, or nothing.
std::vector<std::optional<uint16_t>> ModelPass(const Scene& s, const OpModel& m, uint32_t& fill) {
  const int32_t W = s.g.table[kTabOutColumns] * 8, H = s.g.table[kTabOutRows] * 8;
  const int32_t gx0 = s.sx >> 3, gy0 = s.sy >> 3, sc = s.sw / 8, sr = s.sh / 8;
  std::vector<std::optional<uint16_t>> out(s.g.frame.size());
  const auto in_grid = [&](int32_t X, int32_t Y) {
    return X >= gx0 * 8 && X < (gx0 + sc + 1) * 8 && Y >= gy0 * 8 && Y < (gy0 + sr + 1) * 8;
  };
  // The working copy of a grid superblock is the output before the attach where the
  // superblock is drawn, and what the buffer held (zero) elsewhere.
  const auto clean = [&](int32_t X, int32_t Y) -> uint32_t {
    return X < W && Y < H ? s.before[Y * W + X] : 0;
  };
  const auto op_at = [&](int32_t X, int32_t Y) -> uint8_t {
    const int32_t i = X - s.sx, j = Y - s.sy;
    return i >= 0 && j >= 0 && i < s.sw && j < s.sh ? s.op_image[j * s.sw + i] : 0;
  };
  for (int32_t row = 0; row < H / 8; ++row) {
    for (int32_t col = 0; col < W / 8; ++col) {
      if (!in_grid(col * 8, row * 8)) continue;
      uint32_t block[64];
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) block[PixelElement(x, y)] = clean(col * 8 + x, row * 8 + y);
      for (int mb = 0; mb < 16; ++mb) {
        for (int k = 0; k < 4; ++k) {
          const int x = 2 * (mb % 4) + k % 2, y = 2 * (mb / 4) + k / 2;
          const int32_t X = col * 8 + x, Y = row * 8 + y;
          const uint8_t b = op_at(X, Y);
          if (mb == 0 && b == 0x84) fill = m.Mean(block);
          if (b < 0x80 || b > 0xA4) continue;
          const uint32_t sp = clean(X, Y);
          const uint32_t q = in_grid(X + 1, Y + 1) ? clean(X + 1, Y + 1) : sp;
          const bool have_o = !s.reference.empty();
          const uint32_t o = have_o ? s.reference[Y * W + X] : 0;
          std::optional<uint32_t> v;
          switch (b) {
            case 0x80:
              v = m.PerChannel(
                  [&](const Channel& c, int) { return (c.get(sp) + c.max() - c.get(q)) / 2; });
              break;
            case 0x81:
              if (have_o)
                v = m.PerChannel([&](const Channel& c, int) { return (c.get(sp) + c.get(o)) / 2; });
              break;
            case 0x82:
              if (have_o) v = o;
              break;
            case 0x84:
              v = fill;
              break;
            default:
              if (have_o) v = m.Handler(s.handler_base + (b == 0x83 ? 0 : b - 0x85), sp, o);
          }
          if (v) out[Y * W + X] = static_cast<uint16_t>(*v);
        }
      }
    }
  }
  return out;
}

TEST(PixelOpPass, AgreesWithAPlainModelOnRandomGrids) {
  const GeneralPixelLayout layouts[] = {kLayout555, kLayout565, general_test::kLayoutOdd};
  std::mt19937 rng(124);
  for (const auto& layout : layouts) {
    const OpModel model{layout};
    for (int iter = 0; iter < 1500; ++iter) {
      Scene s = RandomScene(rng, layout);
      uint32_t model_fill = s.fill;
      const auto want = ModelPass(s, model, model_fill);
      // Two runs over different output contents: written pixels agree with the model
      // whatever the output held, the others keep what they held.
      std::vector<uint16_t> other(s.g.frame.size());
      for (auto& p : other) p = static_cast<uint16_t>(rng());
      for (std::vector<uint16_t>* out : {&s.g.frame, &other}) {
        const std::vector<uint16_t> prior = *out;
        FillColour = s.fill;
        PixelOpPass(s.g.table, *out, s.surface, s.reference, s.handler_base);
        for (size_t i = 0; i < out->size(); ++i)
          ASSERT_EQ((*out)[i], want[i].value_or(prior[i]))
              << "layout red shift " << int(layout.red_shift) << " iteration " << iter << " pixel "
              << i;
        EXPECT_EQ(FillColour & 0xFFFF, model_fill & 0xFFFF);
      }
    }
  }
}

// A 2 x 2 movie with a surface over all of it; op bytes written straight into the op
// blocks after the attach.
struct Small {
  General g = MakeGeneral({.width = 16, .height = 16});
  std::vector<uint8_t> surface;
  std::vector<uint16_t> reference;

  explicit Small(uint16_t clean = 0x1234, uint16_t prev = 0x0421) {
    std::fill(g.frame.begin(), g.frame.end(), clean);
    uint32_t w8, h8;
    surface.assign(Dec124_SurfaceSize(16, 16, w8, h8), 0);
    surface[0] = 0x80;  // ops present
    Dec124_AttachSurface(g.table, surface, g.frame, 0, 0, 16, 16, {});
    surface[g.entry(0)[kEntryOpBlock]] = 0;
    reference.assign(g.frame.size(), prev);
  }
  uint8_t* ops(int sb) { return &surface[g.entry(sb)[kEntryOpBlock]]; }
  uint8_t* working(int sb) {
    return &surface[g.table[kTabWorkingOffset] + g.entry(sb)[kEntryWorking]];
  }
  void SetWorking(int sb, int element, uint16_t v) {
    working(sb)[2 * element] = static_cast<uint8_t>(v);
    working(sb)[2 * element + 1] = static_cast<uint8_t>(v >> 8);
  }
  uint16_t& out(int x, int y) { return g.frame[y * 16 + x]; }
  void Pass(int32_t base = 0) { PixelOpPass(g.table, g.frame, surface, reference, base); }
};

TEST(PixelOpPass, SimpleOpsOnAFlatSuperblock) {
  struct Case {
    uint8_t op;
    uint16_t want;
  };
  // Clean 0x1234 (red 4, green 17, blue 20), previous 0x0421 (1, 1, 1).
  const Case cases[] = {
      {0x80, (4 + 31 - 4) / 2 << 10 | (17 + 31 - 17) / 2 << 5 | (20 + 31 - 20) / 2},
      {0x81, (4 + 1) / 2 << 10 | (17 + 1) / 2 << 5 | (20 + 1) / 2},
      {0x82, 0x0421},
      {0x83, 0x1234},  // handler base 0: weight 0
      {0x85, 0x1234},
      {0x86, (31 * 4 + 1) / 32 << 10 | (31 * 17 + 1) / 32 << 5 | (31 * 20 + 1) / 32},
      {0xA4, (4 + 31) / 32 << 10 | (17 + 31) / 32 << 5 | (20 + 31) / 32},
  };
  for (const Case& c : cases) {
    Small s;
    std::fill_n(s.ops(0), 64, c.op);
    s.Pass();
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) ASSERT_EQ(s.out(x, y), c.want) << std::hex << int(c.op);
    EXPECT_EQ(s.out(8, 0), 0x1234);  // a superblock without ops keeps its pixels
  }
}

TEST(PixelOpPass, PixelsWithoutAnOpOrWithAnInvalidOneAreLeftAlone) {
  for (uint8_t op : {0x00, 0x40, 0x7F, 0xA5, 0xBF, 0xC0, 0xC4, 0xFF}) {
    Small s;
    std::fill(s.g.frame.begin(), s.g.frame.end(), 0x5555);
    std::fill_n(s.ops(0), 64, op);
    s.Pass();
    for (uint16_t p : s.g.frame) ASSERT_EQ(p, 0x5555) << std::hex << int(op);
  }
}

TEST(PixelOpPass, HandlerIndicesOutsideTheTableAndAMissingReferenceAreRefused) {
  struct Case {
    uint8_t op;
    int32_t base;
    bool reference;
  };
  for (const Case& c :
       {Case{0x83, 64, true}, Case{0xA4, 33, true}, Case{0x85, -33, true}, Case{0x81, 0, false},
        Case{0x82, 0, false}, Case{0x83, 0, false}, Case{0x90, 0, false}}) {
    Small s;
    if (!c.reference) s.reference.clear();
    std::fill(s.g.frame.begin(), s.g.frame.end(), 0x5555);
    std::fill_n(s.ops(0), 64, c.op);
    s.Pass(c.base);
    for (uint16_t p : s.g.frame) ASSERT_EQ(p, 0x5555) << std::hex << int(c.op);
  }
  // The far ends of the table are reached: base 32 with op 0xA4 is index 63 (weight 1).
  Small s(0x7FFF, 0x0000);
  s.ops(0)[0] = 0xA4;
  s.Pass(32);
  EXPECT_EQ(s.out(0, 0), 0x7BDE);
}

TEST(PixelOpPass, FillIsRefreshedOnlyInTheFirstMacroblock) {
  FillColour = 0;
  Small s;
  for (int e = 0; e < 64; ++e) s.SetWorking(1, e, e < 32 ? 0x7C00 : 0x0000);
  // Superblock 0: Fill outside its first macroblock uses the colour from before (0).
  s.ops(0)[20] = 0x84;
  // Superblock 1: Fill in its first macroblock computes its mean, also for later pixels.
  s.ops(1)[3] = 0x84;
  s.ops(1)[63] = 0x84;
  s.Pass();
  EXPECT_EQ(s.out(2, 2), 0x0000);
  EXPECT_EQ(s.out(9, 1), 15 << 10);
  EXPECT_EQ(s.out(15, 7), 15 << 10);
  EXPECT_EQ(FillColour, 15u << 10);
  // 0xC4 is no Fill and does not refresh.
  Small t;
  FillColour = 0x0042;
  t.ops(0)[0] = 0xC4;
  t.ops(0)[5] = 0x84;
  t.Pass();
  EXPECT_EQ(t.out(3, 0), 0x0042);
}

TEST(PixelOpPass, AveragePartnersInNeighbouringSuperblocks) {
  // Distinct clean pixels in every working copy; Average of pixel p with partner q gives
  // avg(p, ~q), from which q is read back.
  Small s;
  for (int sb = 0; sb < 4; ++sb)
    for (int e = 0; e < 64; ++e) s.SetWorking(sb, e, static_cast<uint16_t>(sb * 64 + e));
  struct Case {
    int x, y;
    int partner_sb, partner_element;
  };
  const Case cases[] = {{7, 0, 1, 2}, {7, 3, 1, 32}, {1, 3, 0, 36}, {0, 7, 2, 1},
                        {7, 7, 3, 0}, {6, 6, 0, 63}, {7, 4, 1, 34}, {5, 7, 2, 12}};
  for (const Case& c : cases) s.ops(0)[PixelElement(c.x, c.y)] = 0x80;
  s.Pass();
  for (const Case& c : cases) {
    const uint32_t p = PixelElement(c.x, c.y);
    const uint32_t q = c.partner_sb * 64 + c.partner_element;
    EXPECT_EQ(s.out(c.x, c.y), PixelAverage(p, q ^ 0x7FFF)) << c.x << "," << c.y;
  }
}

TEST(PixelOpPass, OpsAtTheFarthestPixelsOfTheGridStayInsideIt) {
  // A surface of exactly one superblock, off the grid so that it spans 2 x 2 output
  // superblocks; ops placed on the grid's last column and row (which the attach never
  // does) use the pixel itself as their partner. Exact-size buffers throughout.
  General g = MakeGeneral({.width = 16, .height = 16});
  std::fill(g.frame.begin(), g.frame.end(), 0x1234);
  uint32_t w8, h8;
  std::vector<uint8_t> surface(Dec124_SurfaceSize(8, 8, w8, h8), 0);
  surface[0] = 0x80;
  Dec124_AttachSurface(g.table, surface, g.frame, 4, 4, 8, 8, {});
  for (int sb = 0; sb < 4; ++sb) std::fill_n(&surface[g.entry(sb)[kEntryOpBlock]], 64, 0x80);
  std::vector<uint16_t> reference(g.frame.size(), 0);
  PixelOpPass(g.table, g.frame, surface, reference, 0);
  const uint16_t self = static_cast<uint16_t>(PixelAverage(0x1234, 0x1234 ^ 0x7FFF));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) ASSERT_EQ(g.frame[y * 16 + x], self) << x << "," << y;
}

TEST(PixelOpPass, PassEndsAtTheEndMarkAndSkipsUnmarkedSuperblocks) {
  Small s;
  for (int sb = 0; sb < 4; ++sb) std::fill_n(s.ops(sb), 64, 0x82);
  s.g.entry(1)[kEntryOutput] &= ~kEntryAttached;
  s.g.entry(2)[kEntryOutput] = kEntryEnd;
  s.Pass();
  EXPECT_EQ(s.out(0, 0), 0x0421);
  EXPECT_EQ(s.out(8, 0), 0x1234);
  EXPECT_EQ(s.out(8, 8), 0x1234);  // after the end mark
  // With no ops present nothing runs at all.
  Small t;
  std::fill_n(t.ops(0), 64, 0x82);
  t.g.table[kTabOpsPresent] = 0;
  t.Pass();
  EXPECT_EQ(t.out(0, 0), 0x1234);
}

}  // namespace
