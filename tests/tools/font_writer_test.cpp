#include "tools/font_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

#include "render/text_strings.h"

namespace {

TEST(FontWriter, EveryGlyphInItsOwnCellWithInk) {
  const tools::FontPage font = tools::MakeFontPage(3, 0x9A);
  ASSERT_EQ(font.texels.size(), 256u * 256u);
  ASSERT_EQ(font.sprites.size(), static_cast<size_t>(kFontGlyphs));
  std::vector<int> owner(256 * 256, -1);
  for (int g = 0; g < kFontGlyphs; ++g) {
    SCOPED_TRACE(g);
    const SpriteTexture& s = font.sprites[g];
    const int w = FontGlyphWidths[g];
    EXPECT_EQ(s.texture_page, 3);
    EXPECT_EQ(s.width, w * 256);
    EXPECT_EQ(s.height, tools::kFontCellHeight * 256);
    // Drawn from the base line up, one pixel below it.
    EXPECT_EQ(s.left, 0);
    EXPECT_EQ(s.right, w);
    EXPECT_EQ(s.top, 1 - tools::kFontCellHeight);
    EXPECT_EQ(s.bottom, 1);
    ASSERT_LE(s.x + w, 256);
    ASSERT_LE(s.y + tools::kFontCellHeight, 256);
    int ink = 0;
    for (int y = 0; y < tools::kFontCellHeight; ++y) {
      for (int x = 0; x < w; ++x) {
        const int at = (s.y + y) * 256 + s.x + x;
        ASSERT_EQ(owner[at], -1) << "cells overlap";
        owner[at] = g;
        if (font.texels[at] != 0) ++ink;
      }
    }
    EXPECT_GT(ink, 0);
  }
  // Texels outside the cells stay clear, and only ink is drawn.
  for (size_t i = 0; i < font.texels.size(); ++i) {
    if (owner[i] == -1) {
      ASSERT_EQ(font.texels[i], 0);
    }
    ASSERT_TRUE(font.texels[i] == 0 || font.texels[i] == 0x9A);
  }
  // The letters and digits are told apart: cells of "A" to "Z" and "0" to "9" all differ.
  std::set<std::vector<uint8_t>> letters;
  for (const char* c = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"; *c; ++c) {
    const int g = GlyphOfCharacter(static_cast<uint8_t>(*c));
    const SpriteTexture& s = font.sprites[g];
    std::vector<uint8_t> cell;
    for (int y = 0; y < tools::kFontCellHeight; ++y) {
      for (int x = 0; x < FontGlyphWidths[g]; ++x) {
        cell.push_back(font.texels[(s.y + y) * 256 + s.x + x]);
      }
    }
    letters.insert(cell);
  }
  EXPECT_EQ(letters.size(), 36u);
}

// Inked texels per row of a glyph's cell, top row first.
std::vector<int> InkPerRow(const tools::FontPage& font, int glyph) {
  const SpriteTexture& s = font.sprites[glyph];
  std::vector<int> rows(tools::kFontCellHeight, 0);
  for (int y = 0; y < tools::kFontCellHeight; ++y) {
    for (int x = 0; x < FontGlyphWidths[glyph]; ++x) {
      if (font.texels[(s.y + y) * 256 + s.x + x] != 0) ++rows[y];
    }
  }
  return rows;
}

// The ring shows "[" above and "]" below its objects: arrows, pointing up and down, not the
// hollow box of a glyph without a shape.
TEST(FontWriter, TheRingsArrowsPointUpAndDown) {
  const tools::FontPage font = tools::MakeFontPage(0, 1);
  struct Case {
    char code;
    bool up;
  };
  for (const Case c : {Case{'[', true}, Case{']', false}}) {
    SCOPED_TRACE(c.code);
    std::vector<int> rows = InkPerRow(font, GlyphOfCharacter(static_cast<uint8_t>(c.code)));
    std::erase(rows, 0);
    if (!c.up) std::reverse(rows.begin(), rows.end());
    ASSERT_GE(rows.size(), 3u);
    // The point is narrower than the head under it, and the head wider than the shaft.
    EXPECT_LT(rows[0], rows[2]);
    EXPECT_GT(rows[2], rows.back());
    EXPECT_LT(rows.back(), FontGlyphWidths[GlyphOfCharacter(static_cast<uint8_t>(c.code))] / 2);
  }
}

// Inked texels per column of a glyph's cell within rows [from, to), left column first.
std::vector<int> InkPerColumn(const tools::FontPage& font, int glyph, int from, int to) {
  const SpriteTexture& s = font.sprites[glyph];
  std::vector<int> columns(FontGlyphWidths[glyph], 0);
  for (int y = from; y < to; ++y) {
    for (int x = 0; x < FontGlyphWidths[glyph]; ++x) {
      if (font.texels[(s.y + y) * 256 + s.x + x] != 0) ++columns[x];
    }
  }
  return columns;
}

int FirstInked(const std::vector<int>& ink) {
  return static_cast<int>(std::find_if(ink.begin(), ink.end(), [](int n) { return n != 0; }) -
                          ink.begin());
}

// The sound page shows "|" before the music step and "}" before the sound-effect step: a
// note and a loudspeaker. "{" is a brace. None of them is the hollow box of a glyph without
// a shape, and none is another's picture.
TEST(FontWriter, TheSoundPagesSymbolsShowANoteALoudspeakerAndABrace) {
  const tools::FontPage font = tools::MakeFontPage(0, 1);
  const int note = GlyphOfCharacter('|');
  const int speaker = GlyphOfCharacter('}');
  const int brace = GlyphOfCharacter('{');
  {
    SCOPED_TRACE("note");
    std::vector<int> rows = InkPerRow(font, note);
    std::erase(rows, 0);
    ASSERT_GE(rows.size(), 5u);
    // A round head at the foot, wider than the stem above it; the flag at the top leans
    // right of the stem, so the note is not the same upside down.
    const int widest = static_cast<int>(std::max_element(rows.begin(), rows.end()) - rows.begin());
    EXPECT_GE(widest, static_cast<int>(rows.size()) / 2);
    EXPECT_GT(rows[widest], rows[rows.size() / 2 - 1]);
    std::vector<int> reversed(rows.rbegin(), rows.rend());
    EXPECT_NE(rows, reversed);
    const std::vector<int> top = InkPerColumn(font, note, 0, tools::kFontCellHeight / 2);
    const std::vector<int> foot =
        InkPerColumn(font, note, tools::kFontCellHeight / 2, tools::kFontCellHeight);
    EXPECT_GT(FirstInked(top), FirstInked(foot));
  }
  {
    SCOPED_TRACE("loudspeaker");
    std::vector<int> rows = InkPerRow(font, speaker);
    std::erase(rows, 0);
    ASSERT_GE(rows.size(), 5u);
    // The cone opens to the middle: the first and last rows are narrower than the middle.
    EXPECT_LT(rows.front(), rows[rows.size() / 2]);
    EXPECT_LT(rows.back(), rows[rows.size() / 2]);
    // The body sits on the left, the sound it gives off on the right.
    const std::vector<int> columns = InkPerColumn(font, speaker, 0, tools::kFontCellHeight);
    const int half = static_cast<int>(columns.size()) / 2;
    int left = 0, right = 0;
    for (int x = 0; x < static_cast<int>(columns.size()); ++x)
      (x < half ? left : right) += columns[x];
    EXPECT_GT(left, right);
    EXPECT_GT(right, 0);
  }
  {
    SCOPED_TRACE("brace");
    std::vector<int> rows = InkPerRow(font, brace);
    const int first = FirstInked(rows);
    const int last = static_cast<int>(rows.size()) - 1 -
                     FirstInked(std::vector<int>(rows.rbegin(), rows.rend()));
    ASSERT_LT(first + 4, last);
    const int middle = (first + last) / 2;
    // The point in the middle stands out left of the ends.
    EXPECT_LT(FirstInked(InkPerColumn(font, brace, middle, middle + 1)),
              FirstInked(InkPerColumn(font, brace, first, first + 1)));
    EXPECT_LT(FirstInked(InkPerColumn(font, brace, middle, middle + 1)),
              FirstInked(InkPerColumn(font, brace, last, last + 1)));
  }
}

}  // namespace

namespace {

// Lower case is not small capitals: the letters without ascenders leave the top of the cell
// clear where their capitals are inked, so "Right" beside the key name "RIGHT" reads apart.
TEST(FontWriter, LowerCaseLettersSitBelowTheCapitalsHeight) {
  const tools::FontPage font = tools::MakeFontPage(0, 1);
  for (const char* c = "acegmnopqrsuvwxyz"; *c; ++c) {
    SCOPED_TRACE(*c);
    const std::vector<int> lower = InkPerRow(font, GlyphOfCharacter(static_cast<uint8_t>(*c)));
    const std::vector<int> upper = InkPerRow(font, GlyphOfCharacter(static_cast<uint8_t>(*c - 32)));
    int lower_top = 0, upper_top = 0;
    for (int y = 0; y < 5; ++y) {
      lower_top += lower[y];
      upper_top += upper[y];
    }
    EXPECT_EQ(lower_top, 0);
    EXPECT_GT(upper_top, 0);
    EXPECT_GT(std::accumulate(lower.begin(), lower.end(), 0), 0);
  }
}

}  // namespace
