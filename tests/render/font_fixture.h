// Our font (tools/font_writer) installed as the level's font object: glyph sprites from
// kFirstGlyphSprite on, on texture page 1 next to the raster fixture's coded page 0.
#pragma once

#include <cstdint>

namespace fonttest {

constexpr int kFirstGlyphSprite = 2;
constexpr uint8_t kInk = 0xF3;

// The raster fixture's tables and sprites, then the font.
void InstallFont();

}  // namespace fonttest
