// Our own game font: every glyph of the font's width table in a cell of one 256 x 256
// texture page, with the sprite records that pick the cells out. Letters, digits, the
// common signs, the ring's arrows and the sound page's note and loudspeaker get a 5 x 7
// pixel shape; the rest a hollow box, so every glyph shows.
#pragma once

#include <cstdint>
#include <vector>

#include "world/level_types.h"

namespace tools {

// Cell rows; a glyph sits on its base line one row above the cell's bottom.
constexpr int kFontCellHeight = 16;

struct FontPage {
  std::vector<uint8_t> texels;         // 256 x 256, 0 where nothing is drawn
  std::vector<SpriteTexture> sprites;  // one per glyph, in glyph order
};

// Glyphs drawn in `ink` on texture page number `page`.
FontPage MakeFontPage(uint16_t page, uint8_t ink);

}  // namespace tools
