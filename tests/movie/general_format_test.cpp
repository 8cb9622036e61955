/*
 * Checks what setting up a pixel format produces: the superblock table with its header and
 * entries, the optional background fill, and the colour tables derived from the layout. The colour
 * tables (PixelMasks, Channels, LumaTables and SpectrumRamp) are globals, not part of the General
 * that MakeGeneral returns. A test must therefore run a set-up before reading them, and the next
 * set-up replaces their contents. Expected values are mostly literals, so a change in how a table
 * is built shows up here.
 */
#include "movie/decoder/general_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/movie/general_fixture.h"

namespace {

using general_test::General;
using general_test::GeneralSetup;
using general_test::MakeGeneral;

// The 32-bit masks repeat a 16-bit mask in both halves, to work on two pixels at once. HalfMask is
// the colour bits without each channel's lowest bit: 0x7FFF less 0x0421 is 0x7BDE. The X32 fields
// are the single-pixel fields shifted left by 5.
TEST(GeneralFormat, MasksOfTheTwoPlayerLayouts) {
  struct Case {
    GeneralPixelLayout layout;
    PixelMaskSet masks;
    OutputChannels channels;
  };
  const Case cases[] = {
      {kLayout555,
       {0x7C007C00, 0x03E003E0, 0x001F001F, 0x7FE07FE0, 0x7C1F7C1F, 0x03FF03FF, 0x7FFF7FFF,
        0x7BDE7BDE, 0x04210421, 0, 0x7C00, 0x03E0, 0x001F, 0x000F8000, 0x7C00, 0x03E0},
       {10, 5, 5, 5, 0, 5}},
      {kLayout565,
       {0xF800F800, 0x07E007E0, 0x001F001F, 0xFFE0FFE0, 0xF81FF81F, 0x07FF07FF, 0xFFFFFFFF,
        0xF7DEF7DE, 0x08210821, 0, 0xF800, 0x07E0, 0x001F, 0x001F0000, 0xFC00, 0x03E0},
       {11, 5, 5, 6, 0, 5}},
  };
  for (const Case& c : cases) {
    MakeGeneral({.width = 16, .height = 16, .layout = c.layout});
    const PixelMaskSet& m = PixelMasks;
    // got and want must list the fields in the same order, since they are compared by index and a
    // failure names only that index.
    const uint32_t got[] = {m.RedMask,     m.GreenMask,      m.BlueMask,       m.RedGreenMask,
                            m.RedBlueMask, m.GreenBlueMask,  m.ComplementMask, m.HalfMask,
                            m.LowBitMask,  m.ForcedBitsMask, m.RedField,       m.GreenField,
                            m.BlueField,   m.RedFieldX32,    m.GreenFieldX32,  m.BlueFieldX32};
    const uint32_t want[] = {
        c.masks.RedMask,     c.masks.GreenMask,      c.masks.BlueMask,       c.masks.RedGreenMask,
        c.masks.RedBlueMask, c.masks.GreenBlueMask,  c.masks.ComplementMask, c.masks.HalfMask,
        c.masks.LowBitMask,  c.masks.ForcedBitsMask, c.masks.RedField,       c.masks.GreenField,
        c.masks.BlueField,   c.masks.RedFieldX32,    c.masks.GreenFieldX32,  c.masks.BlueFieldX32};
    for (size_t i = 0; i < std::size(got); ++i) EXPECT_EQ(got[i], want[i]) << "mask " << i;
    EXPECT_EQ(Channels.RedShift, c.channels.RedShift);
    EXPECT_EQ(Channels.RedWidth, c.channels.RedWidth);
    EXPECT_EQ(Channels.GreenShift, c.channels.GreenShift);
    EXPECT_EQ(Channels.GreenWidth, c.channels.GreenWidth);
    EXPECT_EQ(Channels.BlueShift, c.channels.BlueShift);
    EXPECT_EQ(Channels.BlueWidth, c.channels.BlueWidth);
  }
}

TEST(GeneralFormat, ForcedBitsAndHalvingOfAnUnusualLayout) {
  // Red takes bits 12 to 15, green 6 to 11 and blue 1 to 5, which leaves bit 0 outside the colour
  // bits. The channels' lowest bits are 0x1000, 0x0040 and 0x0002, together 0x1042, and 0xFFFE
  // without them is 0xEFBC.
  MakeGeneral({.width = 8, .height = 8, .layout = general_test::kLayoutOdd});
  EXPECT_EQ(PixelMasks.ForcedBitsMask, 0x00010001u);
  EXPECT_EQ(PixelMasks.ComplementMask, 0xFFFEFFFEu);
  EXPECT_EQ(PixelMasks.HalfMask, 0xEFBCEFBCu);
  EXPECT_EQ(PixelMasks.LowBitMask, 0x10421042u);
  // No colour built by the set-up carries the forced bit.
  for (uint32_t g : LumaTables.GreyTable) EXPECT_EQ(g & 1, 0u);
  for (uint32_t r : SpectrumRamp) EXPECT_EQ(r & 1, 0u);
}

TEST(GeneralFormat, GreyTableAndLuminanceKnownAnswers) {
  MakeGeneral({.width = 8, .height = 8});
  // The 64 entries hold 32 grey levels, each stored twice. Multiplying by 0x0421 puts level k in
  // all three 5-bit channels.
  for (uint32_t k = 0; k < 32; ++k) {
    EXPECT_EQ(LumaTables.GreyTable[2 * k], k * 0x0421);
    EXPECT_EQ(LumaTables.GreyTable[2 * k + 1], k * 0x0421);
  }
  struct Luma {
    uint32_t pixel, index, grey;
  };
  // The grey level is half the index, rounded down: white has index 61, hence level 30, and 30 *
  // 0x0421 is 0x7BDE. The indices of pure green, red and blue, 36, 18 and 7, add up to white's 61.
  const Luma luma[] = {
      {0x0000, 0, 0x0000},      {0x7FFF, 61, 0x7BDE},    {0x03E0, 36, 18 * 0x0421},
      {0x7C00, 18, 9 * 0x0421}, {0x001F, 7, 3 * 0x0421},
  };
  for (const Luma& l : luma) {
    EXPECT_EQ(PixelLumaIndex(l.pixel), l.index) << std::hex << l.pixel;
    EXPECT_EQ(PixelGrey(l.pixel), l.grey) << std::hex << l.pixel;
  }
  // 0x7F and 0xFF are the high and low bytes of white, 0x7FFF, and 46 + 15 gives its index, 61.
  EXPECT_EQ(LumaTables.LumaHighTable[0x7F], 46u);
  EXPECT_EQ(LumaTables.LumaLowTable[0xFF], 15u);

  MakeGeneral({.width = 8, .height = 8, .layout = kLayout565});
  // The 6-bit green gets twice the level of red and blue: level 1 is 0x0841, and level 31 has
  // green 62, which makes 0xFFDF rather than full white.
  EXPECT_EQ(LumaTables.GreyTable[63], 0xFFDFu);
  EXPECT_EQ(LumaTables.GreyTable[2], 0x0841u);
  // The 6-bit green runs the index past the table; it is held at the last level.
  EXPECT_EQ(PixelLumaIndex(0x07E0), 63u);
  EXPECT_EQ(PixelGrey(0xFFFF), 0xFFDFu);
  EXPECT_EQ(PixelLumaIndex(0x0000), 0u);
}

TEST(GeneralFormat, SpectrumRampRunsFromBlueThroughGreenToRed) {
  struct Case {
    GeneralPixelLayout layout;
    uint32_t e0, e15, e16, e31;
  };
  // In 555 the ends are blue 30 and red 30. Entry 15 has red 14, green 29, blue 16 and entry 16
  // has 15, 29, 15, so green is strong in the middle while red and blue cross over.
  for (const Case& c : {Case{kLayout555, 0x001E, 0x3BB0, 0x3FAF, 0x7800},
                        Case{kLayout565, 0x001E, 0x7770, 0x7F6F, 0xF000}}) {
    MakeGeneral({.width = 8, .height = 8, .layout = c.layout});
    EXPECT_EQ(SpectrumRamp[0], c.e0);
    EXPECT_EQ(SpectrumRamp[15], c.e15);
    EXPECT_EQ(SpectrumRamp[16], c.e16);
    EXPECT_EQ(SpectrumRamp[31], c.e31);
  }
}

TEST(GeneralFormat, InvertingColourOperationsPaintAWhiteBackground) {
  struct Case {
    int32_t op;
    uint16_t fill;
  };
  for (const Case& c :
       {Case{0, 0}, Case{10, 0}, Case{1, 0x7FFF}, Case{11, 0x7FFF}, Case{17, 0x7FFF}}) {
    // The movie fills the whole output and the frame starts as 0x1234, so a pixel the prefill
    // misses differs from both black and white.
    General g = MakeGeneral(
        {.width = 16, .height = 8, .flags = kTableClipInside | kTablePrefill, .colour_op = c.op},
        0x1234);
    EXPECT_EQ(g.table[kTabColourOp], c.op);
    for (size_t i = 0; i < g.frame.size(); ++i) ASSERT_EQ(g.frame[i], c.fill) << c.op << " " << i;
  }
}

TEST(GeneralFormat, PrefillPaintsOnlyDrawnCells) {
  // Output twice the movie's width: the right half has no superblock and keeps its pixels.
  General g = MakeGeneral({.width = 8,
                           .height = 8,
                           .flags = kTableClipInside | kTablePrefill,
                           .out_width = 16,
                           .out_height = 8},
                          0x1234);
  for (int r = 0; r < 8; ++r)
    for (int c = 0; c < 16; ++c) EXPECT_EQ(g.frame[r * 16 + c], c < 8 ? 0 : 0x1234);
}

// Output words of a 4 x 3 movie in a 4 x 3 output, one string a row: D drawn (at its own
// place), '-' not drawn (-1), 'E' end (-2).
std::vector<std::string> DrawnMap(General& g) {
  std::vector<std::string> rows;
  const int32_t cols = g.table[kTabColumns];
  for (int r = 0; r < g.table[kTabRows]; ++r) {
    std::string row;
    for (int c = 0; c < cols; ++c) {
      const int32_t* e = g.entry(r * cols + c);
      // Entries after the last drawn one hold the end mark, while undrawn ones before it are only
      // skipped. That is why the same gap reads '--' in one row and 'EE' in the last.
      if (e[kEntryOutput] == kEntryEnd) {
        row += 'E';
      } else if (e[kEntryOutput] == kEntryNotDrawn) {
        row += '-';
      } else {
        // Offsets are in bytes of 16-bit pixels: a superblock is 8 pixels or 16 bytes wide, and a
        // row of them takes 8 lines of that, 128 bytes per output column.
        EXPECT_EQ(e[kEntryOutput],
                  e[kEntryRow] * g.table[kTabOutColumns] * 128 + e[kEntryColumn] * 16);
        row += 'D';
      }
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(GeneralFormat, PlacementOfSuperblocks) {
  struct Case {
    const char* name;
    GeneralSetup setup;
    std::vector<std::string> map;
  };
  // A clip size of 0 stands for the full size, so with the clip-inside flag off nothing lies
  // outside it and all entries become end marks. In the last case the width of 7 counts as full
  // but clip_x still applies, which leaves columns 1 to 3 of row 1.
  const Case cases[] = {
      {"home", {.width = 32, .height = 24}, {"DDDD", "DDDD", "DDDD"}},
      {"outside of a full window",
       {.width = 32, .height = 24, .flags = 0},
       {"EEEE", "EEEE", "EEEE"}},
      {"right by 16", {.width = 32, .height = 24, .x = 16}, {"DD--", "DD--", "DDEE"}},
      {"left by 8", {.width = 32, .height = 24, .x = -8}, {"-DDD", "-DDD", "-DDD"}},
      {"up by 8", {.width = 32, .height = 24, .y = -8}, {"----", "DDDD", "DDDD"}},
      {"clip column 2",
       {.width = 32, .height = 24, .clip_x = 16, .clip_width = 8},
       {"--D-", "--D-", "--DE"}},
      {"outside clip column 2",
       {.width = 32, .height = 24, .clip_x = 16, .clip_width = 8, .flags = 0},
       {"DD-D", "DD-D", "DD-D"}},
      {"clip narrower than a superblock means the full width",
       {.width = 32, .height = 24, .clip_x = 8, .clip_y = 8, .clip_width = 7, .clip_height = 8},
       {"----", "-DDD", "EEEE"}},
  };
  for (const Case& c : cases) {
    General g = MakeGeneral(c.setup);
    ASSERT_TRUE(g.accepted) << c.name;
    EXPECT_EQ(DrawnMap(g), c.map) << c.name;
  }
  // Drawn superblocks carry their output column and row.
  General g =
      MakeGeneral({.width = 32, .height = 24, .x = -8, .y = 8, .out_width = 32, .out_height = 32});
  // Entry 5 is column 1, row 1 of the movie; moving it by -8 and 8 pixels puts it at column 0, row
  // 2 of the output.
  EXPECT_EQ(g.entry(5)[kEntryColumn], 0);
  EXPECT_EQ(g.entry(5)[kEntryRow], 2);
  EXPECT_EQ(g.entry(5)[kEntryOutput], 2 * 4 * 128);
}

TEST(GeneralFormat, HeaderAndPictureOffset) {
  General g = MakeGeneral({.width = 320,
                           .height = 200,
                           .x = 3,
                           .y = 5,
                           .flags = 5,
                           .out_width = 320,
                           .out_height = 208});
  // Byte offset of the picture's shift: (5 * 320 + 3) * 2 is 3206.
  EXPECT_EQ(g.table[kTabPictureOffset], 3206);
  EXPECT_EQ(g.table[kTabColumns], 40);
  EXPECT_EQ(g.table[kTabRows], 25);
  EXPECT_EQ(g.table[kTabOutColumns], 40);
  EXPECT_EQ(g.table[kTabOutRows], 26);
  EXPECT_EQ(g.table[kTabFlags], 5);
  EXPECT_EQ(g.table[kTabOpsPresent], 0);
  // Off the 8-pixel grid, the frame gets eight spare rows for the last superblock row.
  EXPECT_EQ(Dec124_FramePixels(g.table), 320u * 216);
  g = MakeGeneral({.width = 320, .height = 200, .x = -3, .out_width = 320, .out_height = 200});
  // -3 lies 5 pixels past the grid line at -8, so the offset is 5 * 2 bytes and stays positive.
  EXPECT_EQ(g.table[kTabPictureOffset], 10);
  g = MakeGeneral({.width = 320, .height = 200});
  EXPECT_EQ(Dec124_FramePixels(g.table), 320u * 200);
}

TEST(GeneralFormat, ASecondSetUpGivesTheSameTable) {
  const GeneralSetup s{.width = 40,
                       .height = 24,
                       .x = 8,
                       .clip_x = 8,
                       .clip_width = 16,
                       .flags = 1,
                       .out_width = 48,
                       .out_height = 32,
                       .layout = kLayout565,
                       .colour_op = 12};
  General a = MakeGeneral(s);
  // Copied by value, because the second set-up writes to the same globals.
  const PixelMaskSet masks = PixelMasks;
  const OutputLumaTables luma = LumaTables;
  std::vector<int32_t> again = a.table;
  // These arguments repeat s by hand, so a change to s must be made here too. The table passed in
  // is already filled, not zeroed as in MakeGeneral.
  ASSERT_TRUE(
      Dec124_SetPixelFormat(40, 24, 8, 0, 8, 0, 16, 0, 1, again, 48, 32, a.frame, kLayout565, 12));
  EXPECT_EQ(again, a.table);
  EXPECT_EQ(std::memcmp(&masks, &PixelMasks, sizeof masks), 0);
  EXPECT_EQ(std::memcmp(&luma, &LumaTables, sizeof luma), 0);
}

TEST(GeneralFormat, RefusedSetUpsDecodeNothing) {
  struct Case {
    const char* name;
    GeneralSetup setup;
  };
  // In the two layout cases, red at bit 12 with 5 bits would reach bit 16, and green at bit 6 with
  // 5 bits shares bit 10 with red.
  const Case cases[] = {
      {"narrower than a superblock", {.width = 7, .height = 16}},
      {"lower than a superblock", {.width = 16, .height = 4}},
      {"colour operation 18", {.width = 16, .height = 16, .colour_op = 18}},
      {"negative colour operation", {.width = 16, .height = 16, .colour_op = -1}},
      {"channel past bit 15", {.width = 16, .height = 16, .layout = {0, 0, 12, 5, 5, 5, 0, 5}}},
      {"overlapping channels", {.width = 16, .height = 16, .layout = {0, 0, 10, 5, 6, 5, 0, 5}}},
  };
  for (const Case& c : cases) {
    General g = MakeGeneral(c.setup);
    EXPECT_FALSE(g.accepted) << c.name;
    // A refusal must also leave no entries, so a caller that ignores the result finds nothing to
    // decode.
    EXPECT_EQ(GeneralEntryCount(g.table), 0) << c.name;
  }
  // A table with no room for the movie's superblocks.
  std::vector<int32_t> small(kTabHeaderWords + kEntryWords * 3, 7);
  std::vector<uint16_t> frame(16 * 16);
  EXPECT_FALSE(
      Dec124_SetPixelFormat(16, 16, 0, 0, 0, 0, 0, 0, 1, small, 16, 16, frame, kLayout555, 0));
  EXPECT_EQ(GeneralEntryCount(small), 0);
  // An output whose byte offsets would reach the entries' attach bit.
  std::vector<int32_t> table(kTabHeaderWords + kEntryWords * 4, 0);
  EXPECT_FALSE(Dec124_SetPixelFormat(16, 16, 0, 0, 0, 0, 0, 0, 1, table, 0x10000, 0x2000, frame,
                                     kLayout555, 0));
  EXPECT_EQ(GeneralEntryCount(table), 0);
}

}  // namespace
