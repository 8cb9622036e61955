/*
 * Checks the general decoder's pixel arithmetic channel by channel against plain integer formulas,
 * over several 16-bit layouts. The handlers take no layout argument, so MakeGeneral has to run
 * with the layout under test before they are called; PixelMasks is shared state that the checks
 * read too. CallPixelHandler returns whether it accepted the index and changes its colours in
 * place. Negative indices select a PixelMaskOp operation, while 0 to 63 blend the first colour
 * with the second.
 */
#include "movie/decoder/general_handlers.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/movie/general_channels.h"
#include "tests/movie/general_fixture.h"

namespace {

using general_test::Channel;
using general_test::ChannelsOf;
using general_test::MakeGeneral;

// 555 leaves bit 15 outside the channels while 565 uses all 16 bits, so the checks on bits outside
// the channels have nothing to catch on 565.
const GeneralPixelLayout kLayouts[] = {kLayout555, kLayout565, general_test::kLayoutOdd};

// Every pair of values of every channel, the other channels random: the channel of the
// result depends only on that channel's two values.
template <typename Check>
void ForEveryChannelPair(const GeneralPixelLayout& layout, Check check) {
  std::mt19937 rng(7);
  const auto ch = ChannelsOf(layout);
  for (int c = 0; c < 3; ++c) {
    for (uint32_t a = 0; a <= ch[c].max(); ++a) {
      for (uint32_t b = 0; b <= ch[c].max(); ++b) {
        // max() << shift is the mask of the channel under test, so the noise fills the other
        // channels and any spare bits without disturbing a or b. A carry from a neighbour would
        // then show in the result.
        const uint32_t noise_a = rng() & 0xFFFF & ~(ch[c].max() << ch[c].shift);
        const uint32_t noise_b = rng() & 0xFFFF & ~(ch[c].max() << ch[c].shift);
        check(ch[c], a, b, noise_a | ch[c].put(a), noise_b | ch[c].put(b));
      }
    }
  }
}

TEST(PixelHandlers, AverageIsTheFloorOfEachChannelsMean) {
  for (const auto& layout : kLayouts) {
    MakeGeneral({.width = 8, .height = 8, .layout = layout});
    ForEveryChannelPair(layout,
                        [](const Channel& ch, uint32_t a, uint32_t b, uint32_t pa, uint32_t pb) {
                          const uint32_t r = PixelAverage(pa, pb) & 0xFFFF;
                          ASSERT_EQ(ch.get(r), (a + b) / 2) << a << " " << b;
                          // Bits outside the channels come out clear.
                          ASSERT_EQ(r & ~PixelMasks.ComplementMask & 0xFFFF, 0u);
                          // Two pixels in one word are averaged apart from each other.
                          const uint32_t pair = PixelAverage(pa | pb << 16, pb | pa << 16);
                          // The low half averages pa with pb and the high half pb with pa, so both
                          // must equal r; a carry out of the low pixel would spoil the high one.
                          ASSERT_EQ(pair & 0xFFFF, r);
                          ASSERT_EQ(pair >> 16, r);
                        });
  }
}

TEST(PixelHandlers, ComplementTurnsEachChannelAroundAndKeepsOtherBits) {
  for (const auto& layout : kLayouts) {
    MakeGeneral({.width = 8, .height = 8, .layout = layout});
    ForEveryChannelPair(layout, [](const Channel& ch, uint32_t a, uint32_t, uint32_t pa, uint32_t) {
      const uint32_t r = PixelMaskOp(8, pa) & 0xFFFF;
      ASSERT_EQ(ch.get(r), ch.max() - a);
      ASSERT_EQ(r & ~PixelMasks.ComplementMask & 0xFFFF, pa & ~PixelMasks.ComplementMask & 0xFFFF);
    });
  }
}

TEST(PixelHandlers, EveryBlendWeightMovesEachChannelTowardTheSecond) {
  for (const auto& layout : kLayouts) {
    MakeGeneral({.width = 8, .height = 8, .layout = layout});
    // Weights 0 and 32 are left out because they return a whole pixel, spare bits included, which
    // the check for clear spare bits would reject.
    for (int k = 1; k < 32; ++k) {
      ForEveryChannelPair(
          layout, [k](const Channel& ch, uint32_t a, uint32_t b, uint32_t pa, uint32_t pb) {
            uint32_t first = pa, second = pb;
            ASSERT_TRUE(CallPixelHandler(k, first, second));
            // The weighted sum is rounded down once, at the end: weight 1 with a = 31 and b = 0
            // gives 961 / 32 = 30.
            ASSERT_EQ(ch.get(first), ((32 - k) * a + k * b) / 32) << "weight " << k;
            ASSERT_EQ(first & ~PixelMasks.ComplementMask & 0xFFFF, 0u) << "weight " << k;
            // Indices above 32 are the same weights taken from the other end.
            uint32_t mirror = pa, mirror_second = pb;
            ASSERT_TRUE(CallPixelHandler(64 - k, mirror, mirror_second));
            ASSERT_EQ(mirror & 0xFFFF, first & 0xFFFF) << "weight " << k;
          });
    }
  }
}

TEST(PixelHandlers, WeightsZeroAndThirtyTwoKeepWholePixels) {
  MakeGeneral({.width = 8, .height = 8});
  uint32_t first = 0x8123, second = 0xFFFF;
  ASSERT_TRUE(CallPixelHandler(0, first, second));
  EXPECT_EQ(first, 0x8123u);
  ASSERT_TRUE(CallPixelHandler(32, first, second));
  EXPECT_EQ(first, 0xFFFFu);
}

TEST(PixelHandlers, KnownAnswers) {
  struct Case {
    GeneralPixelLayout layout;
    int index;
    uint32_t first, second, want;
  };
  // From -32 to -17 the operation is index + 32: -23 is operation 9, which inverts red and drops
  // the rest, so 0x0C00 (red 3) becomes 28 << 10 = 0x7000. Index 48 has weight 64 - 48 = 16, so 31
  // becomes 15 in each channel, 0x3DEF.
  const Case cases[] = {
      {kLayout555, 1, 0x7FFF, 0, 0x7BDE},   {kLayout555, 31, 0x7FFF, 0, 0},
      {kLayout555, 48, 0x7FFF, 0, 0x3DEF},  {kLayout555, 16, 0x7FFF, 0, 0x3DEF},
      {kLayout555, 33, 0x7FFF, 0, 0},       {kLayout555, -24, 0x7C00, 0, 0x03FF},
      {kLayout565, -24, 0xF800, 0, 0x07FF}, {kLayout555, -17, 0x0000, 0, 0x001E},
      {kLayout555, -17, 0x000F, 0, 0x3BB0}, {kLayout555, -17, 0x001F, 0, 0x7800},
      {kLayout555, -25, 0x7FFF, 0, 0x3DEF}, {kLayout555, -31, 0x7FFF, 0, 0x7C00},
      {kLayout555, -28, 0x7FFF, 0, 0x7FE0}, {kLayout555, -26, 0x7FFF, 0, 0x03FF},
      {kLayout555, -23, 0x0C00, 0, 0x7000}, {kLayout555, -18, 0x7C00, 0, 0x03FF},
      {kLayout565, -21, 0xFFE1, 0, 0x001E}, {kLayout555, -32, 0x8123, 0, 0x8123},
  };
  for (const Case& c : cases) {
    MakeGeneral({.width = 8, .height = 8, .layout = c.layout});
    uint32_t first = c.first, second = c.second;
    ASSERT_TRUE(CallPixelHandler(c.index, first, second));
    EXPECT_EQ(first & 0xFFFF, c.want) << "index " << c.index << " on " << std::hex << c.first;
  }
}

TEST(PixelHandlers, SecondColourHandlersLeaveTheFirstAndWorkOnTheSecond) {
  MakeGeneral({.width = 8, .height = 8});
  for (int op = 0; op < 16; ++op) {
    uint32_t first = 0x1234, second = 0x7C1F;
    // op - 16 covers -16 to -1 and op - 32 covers -32 to -17: operation 1 is index -15 for the
    // second colour and -31 for the first.
    ASSERT_TRUE(CallPixelHandler(op - 16, first, second));
    EXPECT_EQ(first, 0x1234u);
    EXPECT_EQ(second, PixelMaskOp(op, 0x7C1F)) << op;
    // The first-colour half applies the same operation to the first colour.
    uint32_t f2 = 0x7C1F, s2 = 0;
    ASSERT_TRUE(CallPixelHandler(op - 32, f2, s2));
    EXPECT_EQ(f2, second) << op;
  }
}

TEST(PixelHandlers, IndicesOutsideTheTableAreRefused) {
  MakeGeneral({.width = 8, .height = 8});
  // -33 and 64 are the first indices past either end of the table.
  for (int index : {-33, 64, -1000, 1000}) {
    uint32_t first = 0x1111, second = 0x2222;
    EXPECT_FALSE(CallPixelHandler(index, first, second));
    EXPECT_EQ(first, 0x1111u);
    EXPECT_EQ(second, 0x2222u);
  }
}

}  // namespace
