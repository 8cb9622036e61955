/*
 * Builds a one-page glyph font once and points the global texture, sprite and object tables at it,
 * after the raster fixture's own tables. The texels and page are static because TexturePageTable
 * keeps only a pointer to them.
 */
#include "tests/render/font_fixture.h"

#include <vector>

#include "render/text_strings.h"
#include "tests/render/raster_fixture.h"
#include "tools/font_writer.h"
#include "world/level_data.h"

namespace fonttest {

void InstallFont() {
  rendertest::InstallLevelTables();
  static const tools::FontPage font = tools::MakeFontPage(1, kInk);
  static std::vector<uint8_t> page = font.texels;
  TexturePageTable[1] = page.data();
  TexturePageCount = 2;
  for (int g = 0; g < kFontGlyphs; ++g) SpriteTextureTable[kFirstGlyphSprite + g] = font.sprites[g];
  SpriteTextureCount = kFirstGlyphSprite + kFontGlyphs;
  ObjectTypeTable[kFontObject].first_mesh = kFirstGlyphSprite;
  // The count is stored negative, marking the object's entries as a run of sprites from first_mesh
  // on.
  ObjectTypeTable[kFontObject].mesh_count = -kFontGlyphs;
}

}  // namespace fonttest
