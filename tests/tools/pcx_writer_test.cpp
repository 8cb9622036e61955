/*
 * Checks the PCX writer byte by byte, from the bare run-length code up to whole files. Small
 * pictures with hand-worked codes cover the header fields, line padding, runs over line ends and
 * the trailing palette. Input whose sizes contradict each other must throw.
 */
#include "tools/pcx_writer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

std::vector<uint8_t> Palette() {
  Bytes p(768);
  // The cast wraps at 256, so byte 86 is 258 - 256 = 2. Neighbouring bytes differ, which makes a
  // shifted palette show up.
  for (size_t i = 0; i < p.size(); ++i) p[i] = static_cast<uint8_t>(i * 3);
  return p;
}

TEST(PcxWriter, RunLengthCode) {
  struct Case {
    const char* name;
    Bytes in, out;
  };
  // A run byte is 0xC0 plus the count, so 0xFF, a run of 63, is the longest; the 64th byte follows
  // as a literal.
  Bytes sixty_four(64, 9);
  const Case cases[] = {
      {"nothing", {}, {}},
      {"a literal", {5}, {5}},
      {"0xC0 and above only as runs", {0xC0, 0xBF, 0xFF}, {0xC1, 0xC0, 0xBF, 0xC1, 0xFF}},
      {"a run of three", {7, 7, 7}, {0xC3, 7}},
      {"a pair", {1, 2, 2}, {1, 0xC2, 2}},
      {"64 equal bytes: a run of 63 and one more", sixty_four, {0xFF, 9, 9}},
      {"63 bytes of 0xC5", Bytes(63, 0xC5), {0xFF, 0xC5}},
  };
  for (const Case& c : cases) {
    Bytes out;
    tools::EncodePcxBytes(c.in, out);
    EXPECT_EQ(out, c.out) << c.name;
  }
}

TEST(PcxWriter, HeaderPixelsAndPalette) {
  const Bytes pixels = {7, 7, 1, 7, 7, 1};  // 3 x 2
  const Bytes file = tools::WritePcx(3, 2, pixels, Palette(), {.version = 6});
  ASSERT_EQ(file.size(), 128u + 6 + 1 + 768);
  EXPECT_EQ(file[0], 10);
  EXPECT_EQ(file[1], 6);
  EXPECT_EQ(file[2], 1);
  EXPECT_EQ(file[3], 8);
  // The header stores the last column and row, not the size: 3 x 2 gives 2 and 1.
  EXPECT_EQ(file[8] | file[9] << 8, 2);    // x max
  EXPECT_EQ(file[10] | file[11] << 8, 1);  // y max
  EXPECT_EQ(file[65], 1);
  EXPECT_EQ(file[66] | file[67] << 8, 3);
  EXPECT_EQ(Bytes(file.begin() + 128, file.begin() + 134), (Bytes{0xC2, 7, 1, 0xC2, 7, 1}));
  EXPECT_EQ(file[134], 12);
  EXPECT_EQ(Bytes(file.begin() + 135, file.end()), Palette());
}

TEST(PcxWriter, LinesRunsAndPadding) {
  struct Case {
    const char* name;
    tools::PcxOptions options;
    Bytes code;
  };
  const Case cases[] = {
      {"each line on its own", {}, {0xC2, 7, 0xC2, 7}},
      {"runs carry on over line ends", {.runs_across_lines = true}, {0xC4, 7}},
      {"padded lines", {.bytes_per_line = 4}, {0xC2, 7, 0xC2, 0, 0xC2, 7, 0xC2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tools::PcxOptions options = c.options;
    // Leaves out the marker byte and the 768 colour bytes, so everything after the header is pixel
    // code.
    options.palette = false;
    const Bytes file = tools::WritePcx(2, 2, Bytes{7, 7, 7, 7}, {}, options);
    ASSERT_EQ(file.size(), 128 + c.code.size());
    EXPECT_EQ(Bytes(file.begin() + 128, file.end()), c.code);
    // Zero bytes per line means the picture's width, here 2.
    EXPECT_EQ(file[66] | file[67] << 8, c.options.bytes_per_line ? c.options.bytes_per_line : 2);
  }
}

TEST(PcxWriter, RefusesPicturesThatDoNotAgree) {
  EXPECT_THROW(tools::WritePcx(2, 2, Bytes(3), Palette()), std::invalid_argument);
  // The empty pixel list agrees with 0 * 2, so the zero width alone is refused.
  EXPECT_THROW(tools::WritePcx(0, 2, Bytes(), Palette()), std::invalid_argument);
  EXPECT_THROW(tools::WritePcx(2, 1, Bytes(2), Bytes(767)), std::invalid_argument);
  EXPECT_THROW(tools::WritePcx(4, 1, Bytes(4), Palette(), {.bytes_per_line = 3}),
               std::invalid_argument);
}

}  // namespace
