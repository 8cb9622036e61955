#include "tools/font_writer.h"

#include <gtest/gtest.h>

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

}  // namespace
