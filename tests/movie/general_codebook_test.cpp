#include "movie/decoder/general_codebook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "movie/decoder/wide_entries.h"

#include "tests/movie/general_fixture.h"

namespace {

using general_test::MakeGeneral;

// One stream entry, 34 bits: pattern, then F and S as one 30-bit field.
uint64_t EntryBits(uint32_t pattern, uint32_t f, uint32_t s) {
  return pattern | uint64_t{f} << 4 | uint64_t{s} << 19;
}

// Entries laid end to end least significant bit first, as little-endian bytes.
std::vector<uint8_t> EntryBytes(const std::vector<uint64_t>& entries) {
  std::vector<uint8_t> bytes((entries.size() * 34 + 7) / 8, 0);
  size_t pos = 0;
  for (uint64_t e : entries)
    for (int i = 0; i < 34; ++i, ++pos) bytes[pos / 8] |= ((e >> i) & 1) << (pos % 8);
  return bytes;
}

TEST(GeneralCodebook, LuminanceTablesOfTheCodec) {
  struct Case {
    uint32_t colour, high, low, grey;
  };
  const Case cases[] = {
      {0x7C00, 18, 0, 0x2529},       // red: level 9
      {0x03E0, 28, 8, 18 * 0x0421},  // green
      {0x001F, 0, 7, 3 * 0x0421},    // blue
      {0x7FFF, 46, 15, 0x7BDE},      // white is level 30, not 31
      {0xFFFF, 46, 15, 0x7BDE},      // bit 15 is ignored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Luma555Tables.high[c.colour >> 8], c.high) << std::hex << c.colour;
    EXPECT_EQ(Luma555Tables.low[c.colour & 0xFF], c.low) << std::hex << c.colour;
    EXPECT_EQ(Grey555(c.colour), c.grey) << std::hex << c.colour;
  }
}

TEST(GeneralCodebook, ColourOperations) {
  // Pure red, whose grey is level 9 (0x2529); the pair holds it in both halves.
  const uint32_t red = 0x7C00;
  const uint32_t grey = 0x2529;
  const uint32_t want[18] = {
      red,
      red ^ 0x7FFF,
      (red & 0x7BDE) >> 1,
      grey,
      grey & 0x7C00,
      grey & 0x03E0,
      grey & 0x001F,
      grey & 0x7FE0,
      grey & 0x7C1F,
      grey & 0x03FF,
      (grey & 0x7BDE) >> 1,
      grey ^ 0x7FFF,
      ~grey & 0x7C00,
      ~grey & 0x03E0,
      ~grey & 0x001F,
      ~grey & 0x7FE0,
      ~grey & 0x7C1F,
      ~grey & 0x03FF,
  };
  for (int op = 0; op < 18; ++op) {
    const uint32_t pair = ApplyColourOp(op, red | 0x001F << 16);
    EXPECT_EQ(pair & 0xFFFF, want[op]) << "op " << op;
  }
  // The high half is worked on by itself: blue's grey is level 3.
  EXPECT_EQ(ApplyColourOp(3, 0x001F << 16) >> 16, 3u * 0x0421);
  EXPECT_EQ(ApplyColourOp(1, 0), 0x7FFF7FFFu);
}

TEST(GeneralCodebook, ConversionToTheOutputLayout) {
  struct Case {
    GeneralPixelLayout layout;
    uint32_t in, out;
  };
  const Case cases[] = {
      {kLayout555, 0x7FFF, 0x7FFF},
      {kLayout555, 0x1234, 0x1234},
      {kLayout565, 0x7FFF, 0xFFDF},
      {kLayout565, 0x7C00, 0xF800},
      {kLayout565, 0x03E0, 0x07C0},
      {kLayout565, 0x0021, 0x0041},
      // 4-bit red drops its lowest bit, 6-bit green doubles, forced bit 0 always set.
      {general_test::kLayoutOdd, 0x7FFF, 0xFFBF},
      {general_test::kLayoutOdd, 0x0000, 0x0001},
      {general_test::kLayoutOdd, 0x0400, 0x0001},
      {general_test::kLayoutOdd, 0x0020, 0x0081},
  };
  for (const Case& c : cases) {
    MakeGeneral({.width = 8, .height = 8, .layout = c.layout});
    EXPECT_EQ(ConvertColour555(c.in), c.out) << std::hex << c.in;
  }
}

TEST(GeneralCodebook, PatternsPlaceTheTwoColours) {
  MakeGeneral({.width = 8, .height = 8});
  const uint32_t f = 0x7C00, s = 0x001F;
  const std::vector<uint8_t> bytes =
      EntryBytes({EntryBits(0, f, s), EntryBits(15, f, s), EntryBits(6, f, s), EntryBits(9, f, s)});
  std::vector<uint32_t> book(8, 0xFFFF);
  dec124::BitReader bits(bytes.data(), bytes.size());
  ASSERT_TRUE(Dec124_ReadCodebook(bits, book, 4, 0));
  EXPECT_EQ(bits.Save().word * 32 + bits.Save().bit, 4u * 34);
  const uint32_t want[8] = {f | f << 16, f | f << 16,   // pattern 0: all F
                            s | s << 16, s | s << 16,   // pattern 15: all S
                            f | s << 16, s | f << 16,   // pattern 6: F S / S F
                            s | f << 16, f | s << 16};  // pattern 9: S F / F S
  for (int i = 0; i < 8; ++i) EXPECT_EQ(book[i], want[i]) << i;
}

TEST(GeneralCodebook, ColourOperationAndConversionApplyToBothColours) {
  MakeGeneral({.width = 8, .height = 8, .layout = kLayout565});
  const std::vector<uint8_t> bytes = EntryBytes({EntryBits(6, 0x0000, 0x7FFF)});
  std::vector<uint32_t> book(2);
  dec124::BitReader bits(bytes.data(), bytes.size());
  ASSERT_TRUE(Dec124_ReadCodebook(bits, book, 1, 1));
  // Complemented: black becomes white and white black, then 5:6:5.
  EXPECT_EQ(book[0], 0xFFDFu | 0x0000u << 16);
  EXPECT_EQ(book[1], 0x0000u | 0xFFDFu << 16);
  // Operation 10 halves the grey before conversion: the same shade in either layout.
  dec124::BitReader again(bytes.data(), bytes.size());
  ASSERT_TRUE(Dec124_ReadCodebook(again, book, 1, 10));
  // White's grey 0x7BDE halved is 15 in every channel: 5:6:5 green 30 of 63.
  EXPECT_EQ(book[0] >> 16, 0x7BCFu);
}

TEST(GeneralCodebook, CountsBeyondTheBufferReadNothing) {
  MakeGeneral({.width = 8, .height = 8});
  const std::vector<uint8_t> bytes = EntryBytes({EntryBits(0, 1, 2), EntryBits(0, 3, 4)});
  std::vector<uint32_t> book(2, 0xFFFF);
  dec124::BitReader bits(bytes.data(), bytes.size());
  EXPECT_FALSE(Dec124_ReadCodebook(bits, book, 2, 0));
  EXPECT_FALSE(Dec124_ReadCodebook(bits, book, 0, 0));
  EXPECT_EQ(bits.Save().word * 32 + bits.Save().bit, 0u);
  EXPECT_EQ(book[0], 0xFFFFu);
}

// Entries read four at a time where the processor can, against the same records read one
// by one: the same entries and the same reader state after them, in every layout, from
// every starting bit, for runs cut short by the record's end and runs that outlast it.
TEST(GeneralCodebook, FourAtATimeReadsAsOneByOne) {
  const GeneralPixelLayout layouts[] = {kLayout555, kLayout565, general_test::kLayoutOdd};
  std::mt19937 rng(39);
  for (const GeneralPixelLayout& layout : layouts) {
    MakeGeneral({.width = 8, .height = 8, .layout = layout});
    for (size_t size : {0, 9, 25, 40, 77, 160}) {
      std::vector<uint8_t> bytes(size);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
      for (unsigned start = 0; start < 70; start += 3) {
        const uint32_t count = 1 + rng() % 40;
        std::vector<uint32_t> plain(2 * count + 2, 0xABCD), wide = plain;
        dec124::BitReader one(bytes.data(), size), four(bytes.data(), size);
        for (dec124::BitReader* r : {&one, &four}) {
          for (unsigned left = start; left > 0; left -= std::min(left, 32u)) {
            r->Read(std::min(left, 32u));
          }
        }
        dec124::SetWideEntries(false);
        ASSERT_TRUE(Dec124_ReadCodebook(one, plain, count, 0));
        dec124::SetWideEntries(true);
        ASSERT_TRUE(Dec124_ReadCodebook(four, wide, count, 0));
        SCOPED_TRACE("size " + std::to_string(size) + " start " + std::to_string(start));
        EXPECT_EQ(wide, plain);
        EXPECT_EQ(four.Save().word, one.Save().word);
        EXPECT_EQ(four.Save().bit, one.Save().bit);
        EXPECT_EQ(four.Overrun(), one.Overrun());
        EXPECT_EQ(four.Read(9), one.Read(9));
      }
    }
  }
}

}  // namespace
