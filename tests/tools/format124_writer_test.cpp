/*
 * Pins down the bits that WriteFrame124 makes of a FrameCode and the pixels that Format124Model
 * paints from one. The stream tests write a record, skip its 8-byte head and compare the bits
 * after it with strings spelled out by hand. Codebook depths pass through a Depths124 that the
 * writer reads and updates, so each record starts from a zeroed one unless a test means to carry
 * depths on. The last test puts one random frame through both model and writer.
 */
#include "tools/format124_writer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tools::EntryRef;
using tools::FrameCode;
using tools::SuperblockCode;

// The stream's bits as a string of '0'/'1', first bit first.
std::string StreamBits(const std::vector<uint8_t>& record, size_t bits) {
  // Bit i of the stream is bit i % 8 of byte 8 + i / 8, so multi-bit fields read lowest bit first
  // in the expected strings. Asking for more bits than the record holds makes at() throw.
  std::string s;
  for (size_t i = 0; i < bits; ++i) s += ((record.at(8 + i / 8) >> (i % 8)) & 1) ? '1' : '0';
  return s;
}

TEST(BitWriter, PutsFieldsLowestBitFirstInLittleEndianWords) {
  tools::BitWriter w;
  w.Put(5, 4);
  w.Put(0x7FFF, 15);
  EXPECT_EQ(w.BitCount(), 19u);
  EXPECT_EQ(w.Bytes(), (std::vector<uint8_t>{0xF5, 0xFF, 0x07, 0x00}));
  // These 12 bits fill 19 to 30 and leave one bit free in the first word: the 2 puts its low 0 at
  // bit 31 and its high 1 at bit 32.
  w.Put(0xABC, 12);
  w.Put(2, 2);  // crosses into the second word
  EXPECT_EQ(w.Bytes().size(), 8u);
  EXPECT_EQ(w.Bytes()[3], 0x55);  // bits 24..31: 0xABC >> 5 = 0x55
  EXPECT_EQ(w.Bytes()[4], 0x01);
}

TEST(Format124Writer, SkipCodesOfEveryLength) {
  struct Case {
    uint32_t skip;
    std::string bits;
  };
  // A field of all ones escapes to the next wider one, and each field counts from the first skip
  // the shorter code cannot hold. So 7 is "1" and 6 in three bits, 8 to 134 add 0 to 126 in seven
  // bits, and 135 to 4230 add 0 to 4095 in twelve.
  const Case cases[] = {
      {0, "0"},
      {1, "1000"},
      {7, "1011"},
      {8,
       "1111"
       "0000000"},
      {134,
       "1111"
       "0111111"},
      {135,
       "1111"
       "1111111"
       "000000000000"},
      {4230,
       "1111"
       "1111111"
       "111111111111"},
  };
  for (const Case& c : cases) {
    FrameCode f;
    f.superblocks.push_back(SuperblockCode{.index = c.skip});
    tools::Depths124 d{};
    const auto rec = tools::WriteFrame124(f, c.skip + 1, d);
    // skip, then "no phase 1", "no phase 2", then the closing skip 0.
    EXPECT_EQ(StreamBits(rec, c.bits.size() + 3), c.bits + "110") << c.skip;
  }
}

TEST(Format124Writer, LongGapsGetEmptyFillerSuperblocks) {
  FrameCode f;
  f.superblocks.push_back(SuperblockCode{.index = 4500});
  tools::Depths124 d{};
  // The filler occupies a superblock itself, which is why the second skip counts from 4231. Its
  // last field holds 134 = 2 + 4 + 128, lowest bit first.
  const auto rec = tools::WriteFrame124(f, 4501, d);
  // 4230, filler "11", then skip 4500 - 4231 = 269 = 135 + 134.
  const std::string expect = std::string(
                                 "1111"
                                 "1111111"
                                 "111111111111") +
                             "11" + "1111" + "1111111" + "011000010000" + "11" + "0";
  EXPECT_EQ(StreamBits(rec, expect.size()), expect);
}

TEST(Format124Writer, RecordHeadCarriesFlagsAndLength) {
  FrameCode f;
  // Present but empty: the codebook still sends its 20-bit entry count.
  f.codebook2 = std::vector<tools::Entry124>{};
  f.phase3 = true;
  f.otherFlags = 0x100;
  tools::Depths124 d{};
  const auto rec = tools::WriteFrame124(f, 3, d);
  const uint32_t flags = rec[0] | rec[1] << 8 | rec[2] << 16 | rec[3] << 24;
  EXPECT_EQ(flags, 0x800000u | 0x80000u | 0x10000u | 0x100u);
  EXPECT_EQ(rec[4] | rec[5] << 8, static_cast<int>(rec.size()));
  EXPECT_EQ(rec.size() % 4, 0u);
  // 20-bit count 0, then skip 3 leaves the table: "1" "010".
  EXPECT_EQ(StreamBits(rec, 24), std::string(20, '0') + "1010");
}

TEST(Format124Writer, ChoiceCodesFollowTheRememberedCodebook) {
  FrameCode f;
  f.codebook0 = {{1, std::vector<tools::Entry124>(2)}};
  f.codebook2 = std::vector<tools::Entry124>(1);
  SuperblockCode sb;
  sb.tail = SuperblockCode::Tail::kPhase2;
  sb.phase2Mask = 0x000F;  // macroblocks 0, 1, 4, 5
  sb.selectorHint = 0;
  // One entry for each set mask bit, in order. The repeated codebook 1 at the end tests the
  // one-bit "same codebook" code.
  sb.phase2 = {EntryRef{0, 1}, EntryRef{2, 0}, EntryRef{1, 0}, EntryRef{1, 0}};
  f.superblocks.push_back(sb);
  tools::Depths124 d{};
  const auto rec = tools::WriteFrame124(f, 1, d);
  EXPECT_EQ(d, (tools::Depths124{1, 0, 1}));
  // Codebook 0 sends a 4-bit depth and two 34-bit entries, codebook 2 a 20-bit count and one
  // entry. Codebook 1 is not sent and keeps depth 0, so its choices below carry no index bits.
  const size_t head = 4 + 34 * 2 + 20 + 34;
  // skip 0, no phase 1, phase 2, selector 0 and v = 0x000F, then codebook 0 index 1
  // ("10" "1"), codebook 2 index 0 ("10" "0"), codebook 1 ("10"), codebook 1 again ("0").
  const std::string expect =
      "0"
      "1"
      "0"
      "0000"
      "1111"
      "0000"
      "0000"
      "0000"
      "101"
      "100"
      "10"
      "0";
  EXPECT_EQ(StreamBits(rec, head + expect.size()).substr(head), expect);
}

TEST(Format124Writer, RefusesWhatTheFormatCannotCarry) {
  auto write = [](FrameCode f) {
    tools::Depths124 d{};
    return tools::WriteFrame124(f, 10, d);
  };
  FrameCode descending;
  // Equal indices are refused as well: the order must be strictly ascending.
  descending.superblocks = {SuperblockCode{.index = 3}, SuperblockCode{.index = 3}};
  EXPECT_THROW(write(descending), std::invalid_argument);
  FrameCode pastDepth;
  // With no codebook sent and depth 0 remembered, index 0 is the only one that fits.
  pastDepth.superblocks = {SuperblockCode{.index = 0, .phase1 = {{EntryRef{0, 1}, 1}}}};
  EXPECT_THROW(write(pastDepth), std::invalid_argument);
  FrameCode noFlag;
  noFlag.superblocks = {SuperblockCode{.index = 0, .tail = SuperblockCode::Tail::kPhase3}};
  EXPECT_THROW(write(noFlag), std::invalid_argument);
  FrameCode shortBook;
  // Depth 1 with two entries passes for codebook 0 above, but not for codebook 1 in a table of ten
  // superblocks.
  shortBook.codebook1 = {{1, std::vector<tools::Entry124>(2)}};
  EXPECT_THROW(write(shortBook), std::invalid_argument);
  FrameCode pastTable;
  pastTable.superblocks = {SuperblockCode{.index = 10}};
  EXPECT_THROW(write(pastTable), std::invalid_argument);
}

TEST(Format124Writer, ConvertsColoursAsEachBuildStoresThem) {
  struct Case {
    uint16_t colour;
    bool is565, is2x, single;
    uint16_t pixel;
  };
  // For 565, red and green move up one bit. In most rows blue's top bit moves along into green's
  // lowest: 0x0010 gives 0x0020 | 0x0010 = 0x0030. The 2x single rows leave that bit clear, so
  // 0x001F stays as it is.
  const Case cases[] = {
      {0x7FFF, false, true, true, 0x7FFF},  {0x7FFF, true, false, false, 0xFFFF},
      {0x001F, true, false, false, 0x003F}, {0x0010, true, true, false, 0x0030},
      {0x7C00, true, false, true, 0xF800},  {0x7FFF, true, true, true, 0xFFDF},
      {0x001F, true, true, true, 0x001F},   {0x001F, true, false, true, 0x003F},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tools::ExpectedPixel(c.colour, c.is565, c.is2x, c.single), c.pixel) << c.colour;
  }
  // Mask 6 has bits 1 and 2 set: those pixels take the second colour, the other two the first.
  EXPECT_EQ(tools::EntryPixels({6, 1, 2}, false, true), (std::array<uint16_t, 4>{1, 2, 2, 1}));
}

TEST(Format124Model, PaintsMaskBitsInQuadrantOrderOverThePreset) {
  tools::Format124Model model(1, 1);
  FrameCode f;
  f.codebook0 = {{0, {tools::Entry124{0, 0x1234, 0}}}};
  f.superblocks = {SuperblockCode{.index = 0, .phase1 = {{EntryRef{0, 0}, 0x0004}}}};
  model.Apply(f);
  EXPECT_EQ(model.Pixel(0, 2, false, true), 0x1234);  // mask bit 2 = macroblock 4
  // Macroblock 2, which the mask left out, has no value until a frame paints it.
  EXPECT_EQ(model.Pixel(4, 0, false, true), std::nullopt);
  FrameCode g;
  g.superblocks = {SuperblockCode{.index = 0,
                                  .tail = SuperblockCode::Tail::kPhase2,
                                  .phase2Mask = tools::MaskBitOf(2),
                                  .phase2 = {EntryRef{1, 0}}}};
  model.Apply(g);
  EXPECT_EQ(model.Pixel(4, 0, false, true), 0xFFFF);  // codebook 1 never replaced: preset
  EXPECT_EQ(model.Pixel(5, 0, false, true), 0x0000);
}

TEST(Format124Writer, ExactImageFramesPaintTheImage) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    std::mt19937 rng(seed);
    const uint32_t w = 32, h = 24;
    std::vector<uint16_t> image(w * h);
    for (uint32_t y = 0; y < h; y += 2) {
      for (uint32_t x = 0; x < w; x += 2) {
        // A block of 2 x 2 pixels gets at most two 15-bit colours, as many as one entry holds;
        // about a third of the blocks get one colour only.
        const uint16_t a = rng() & 0x7FFF, b = (rng() % 3 == 0) ? a : rng() & 0x7FFF;
        for (unsigned k = 0; k < 4; ++k) image[(y + k / 2) * w + x + k % 2] = rng() % 2 ? a : b;
      }
    }
    const FrameCode f = tools::ExactImageFrame(image, w, h, seed);
    tools::Format124Model model(w / 8, h / 8);
    model.Apply(f);
    tools::Depths124 d{};
    EXPECT_NO_THROW(tools::WriteFrame124(f, (w / 8) * (h / 8), d));
    for (uint32_t y = 0; y < h; ++y) {
      for (uint32_t x = 0; x < w; ++x) {
        ASSERT_EQ(model.Pixel(x, y, false, false), image[y * w + x])
            << seed << " " << x << "," << y;
      }
    }
  }
}

}  // namespace
