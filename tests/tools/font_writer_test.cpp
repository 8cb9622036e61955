#include "tools/font_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
