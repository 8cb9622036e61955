/*
 * Builds one 256 by 256 texel page holding the game font, together with a sprite for each glyph.
 * MakeFontPage walks the glyph numbers in order, gives each a cell from the width table and packs
 * the cells left to right in rows of equal height. For each cell the character mapping is searched
 * backwards to find a character that shows the glyph, and that character's 5 by 7 shape is
 * enlarged into the cell. A glyph with no character or no shape gets a hollow box instead, so it
 * still has a visible cell and a sprite. The sprites are appended in glyph order, so a sprite's
 * index in the list equals its glyph number.
 */
#include "tools/font_writer.h"

#include <array>
#include <stdexcept>
#include <string_view>

#include "render/text_strings.h"

namespace tools {

namespace {

constexpr int kPageSize = 256;
// Each row is drawn two texels tall from cell row 1 on, so seven rows fill cell rows 1 to 14.
// Adding a row here needs a taller cell as well as longer shapes.
constexpr int kShapeRows = 7;

// One drawable character; the rows run from top to bottom and are views of string literals, so
// they stay valid for the whole run.
struct Shape {
  char c;
  std::array<std::string_view, kShapeRows> rows;
};

// 5 x 7 shapes, '#' set.
constexpr Shape kShapes[] = {
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#####", "   # ", "  #  ", "   # ", "    #", "#   #", " ### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'6', {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}},
    {'7', {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "}},
    {'8', {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}},
    {'9', {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "}},
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ### ", "#   #", "#    ", "#    ", "#    ", "#   #", " ### "}},
    {'D', {"###  ", "#  # ", "#   #", "#   #", "#   #", "#  # ", "###  "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ### ", "#   #", "#    ", "# ###", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {" ### ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'J', {"  ###", "   # ", "   # ", "   # ", "   # ", "#  # ", " ##  "}},
    {'K', {"#   #", "#  # ", "# #  ", "##   ", "# #  ", "#  # ", "#   #"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'M', {"#   #", "## ##", "# # #", "# # #", "#   #", "#   #", "#   #"}},
    {'N', {"#   #", "#   #", "##  #", "# # #", "#  ##", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'P', {"#### ", "#   #", "#   #", "#### ", "#    ", "#    ", "#    "}},
    {'Q', {" ### ", "#   #", "#   #", "#   #", "# # #", "#  # ", " ## #"}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "# # #", " # # "}},
    {'X', {"#   #", "#   #", " # # ", "  #  ", " # # ", "#   #", "#   #"}},
    {'Y', {"#   #", "#   #", " # # ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'Z', {"#####", "    #", "   # ", "  #  ", " #   ", "#    ", "#####"}},
    // Lower case sits in the bottom five rows, ascenders above and tails folded in, so an
    // action name reads apart from the key name in capitals beside it.
    {'a', {"     ", "     ", " ### ", "    #", " ####", "#   #", " ####"}},
    {'b', {"#    ", "#    ", "# ## ", "##  #", "#   #", "#   #", "#### "}},
    {'c', {"     ", "     ", " ### ", "#    ", "#    ", "#   #", " ### "}},
    {'d', {"    #", "    #", " ## #", "#  ##", "#   #", "#   #", " ####"}},
    {'e', {"     ", "     ", " ### ", "#   #", "#####", "#    ", " ### "}},
    {'f', {"  ## ", " #  #", " #   ", "###  ", " #   ", " #   ", " #   "}},
    {'g', {"     ", "     ", " ####", "#   #", " ####", "    #", " ### "}},
    {'h', {"#    ", "#    ", "# ## ", "##  #", "#   #", "#   #", "#   #"}},
    {'i', {"  #  ", "     ", " ##  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'j', {"   # ", "     ", "  ## ", "   # ", "   # ", "#  # ", " ##  "}},
    {'k', {"#    ", "#    ", "#  # ", "# #  ", "##   ", "# #  ", "#  # "}},
    {'l', {" ##  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'m', {"     ", "     ", "## # ", "# # #", "# # #", "#   #", "#   #"}},
    {'n', {"     ", "     ", "# ## ", "##  #", "#   #", "#   #", "#   #"}},
    {'o', {"     ", "     ", " ### ", "#   #", "#   #", "#   #", " ### "}},
    {'p', {"     ", "     ", "#### ", "#   #", "#### ", "#    ", "#    "}},
    {'q', {"     ", "     ", " ####", "#   #", " ####", "    #", "    #"}},
    {'r', {"     ", "     ", "# ## ", "##  #", "#    ", "#    ", "#    "}},
    {'s', {"     ", "     ", " ####", "#    ", " ### ", "    #", "#### "}},
    {'t', {" #   ", " #   ", "###  ", " #   ", " #   ", " #  #", "  ## "}},
    {'u', {"     ", "     ", "#   #", "#   #", "#   #", "#  ##", " ## #"}},
    {'v', {"     ", "     ", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'w', {"     ", "     ", "#   #", "#   #", "# # #", "# # #", " # # "}},
    {'x', {"     ", "     ", "#   #", " # # ", "  #  ", " # # ", "#   #"}},
    {'y', {"     ", "     ", "#   #", "#   #", " ####", "    #", " ### "}},
    {'z', {"     ", "     ", "#####", "   # ", "  #  ", " #   ", "#####"}},
    {'.', {"     ", "     ", "     ", "     ", "     ", " ##  ", " ##  "}},
    {',', {"     ", "     ", "     ", "     ", " ##  ", "  #  ", " #   "}},
    {':', {"     ", " ##  ", " ##  ", "     ", " ##  ", " ##  ", "     "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
    {'?', {" ### ", "#   #", "    #", "   # ", "  #  ", "     ", "  #  "}},
    {'-', {"     ", "     ", "     ", "#####", "     ", "     ", "     "}},
    {'/', {"    #", "    #", "   # ", "  #  ", " #   ", "#    ", "#    "}},
    {'(', {"   # ", "  #  ", " #   ", " #   ", " #   ", "  #  ", "   # "}},
    {')', {" #   ", "  #  ", "   # ", "   # ", "   # ", "  #  ", " #   "}},
    {'\'', {"  #  ", "  #  ", " #   ", "     ", "     ", "     ", "     "}},
    // The font has no brackets: these two codes are the ring's up and down arrows.
    {'[', {"  #  ", " ### ", "# # #", "  #  ", "  #  ", "  #  ", "  #  "}},
    {']', {"  #  ", "  #  ", "  #  ", "  #  ", "# # #", " ### ", "  #  "}},
    // The sound page's music and sound-effect symbols: a note and a loudspeaker.
    {'|', {"  ## ", "  # #", "  #  ", "  #  ", " ##  ", "###  ", " ##  "}},
    {'}', {"  #  ", " ##  ", "### #", "### #", "### #", " ##  ", "  #  "}},
    // No text of ours uses this code; it shows the brace itself rather than a box.
    {'{', {"  ## ", " #   ", " #   ", "#    ", " #   ", " #   ", "  ## "}},
};

// DrawGlyph reads columns 0 to 4 of every row without a bounds check, so a row of another length
// has to stop the build. A shape given fewer than seven rows fails too, because the missing ones
// become empty views of size 0.
constexpr bool EveryShapeIsFiveWide() {
  for (const Shape& s : kShapes) {
    for (std::string_view row : s.rows) {
      if (row.size() != 5) return false;
    }
  }
  return true;
}
static_assert(EveryShapeIsFiveWide());

// Linear search in which the first entry wins, so a second shape for the same character would
// never be drawn. Null is a normal result and makes DrawGlyph fall back to the box; the 0 from
// CharacterOfGlyph ends there too.
const Shape* ShapeOf(char c) {
  for (const Shape& s : kShapes) {
    if (s.c == c) return &s;
  }
  return nullptr;
}

// The character a glyph shows: a letter or digit that maps to it if there is one, else
// the first code that does, the counter codes as the digits and letters they stand for.
// 0 when no code reaches the glyph.
char CharacterOfGlyph(int glyph) {
  auto reaches = [glyph](int code) {
    return GlyphOfCharacter(static_cast<uint8_t>(code)) == glyph;
  };
  // The order of the groups settles ties: if a capital and a small letter share a glyph, the
  // capital is drawn.
  for (const char* group :
       {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz", "0123456789"}) {
    for (const char* c = group; *c != 0; ++c) {
      if (reaches(*c)) return *c;
    }
  }
  // Letters and digits have already failed by now, so only punctuation can match here. Space (32)
  // is left out. The first match is returned even if it has no shape, which then gives the box.
  for (int code = 33; code < 127; ++code) {
    if (reaches(code)) return static_cast<char>(code);
  }
  // Code 1 gives '0' and code 10 gives '9'; code 11 gives '@', which has no shape and so becomes a
  // box, and code 12 gives 'A'.
  for (int code = 1; code <= 15; ++code) {
    if (!reaches(code)) continue;
    // The counter's codes stand for the digits and the letters "@" to "C".
    return static_cast<char>(code <= 10 ? '0' + code - 1 : 'A' + code - 12);
  }
  return 0;
}

// Sets only the inked texels and leaves the rest as they were, so the page must already hold the
// background. Nothing is clipped: the caller must make sure the whole cell lies on the page.
void DrawGlyph(std::vector<uint8_t>& texels, int x0, int y0, int width, char c, uint8_t ink) {
  auto put = [&](int x, int y) {
    // Texels are stored row by row, so one step down is kPageSize entries.
    texels[static_cast<size_t>((y0 + y) * kPageSize + x0 + x)] = ink;
  };
  const Shape* shape = ShapeOf(c);
  if (shape == nullptr) {
    // A hollow box one texel inside the cell.
    for (int x = 1; x < width - 1; ++x) {
      put(x, 4);
      put(x, 14);
    }
    for (int y = 4; y <= 14; ++y) {
      put(1, y);
      put(width - 2, y);
    }
    return;
  }
  // Doubled columns take 10 texels, so they are used from width 11 up. Width 11 gives left = 0 and
  // inks columns 0 to 9 at most; width 10 stays single with left = 2 and uses columns 2 to 6.
  const int sx = width >= 11 ? 2 : 1;
  const int left = (width - 5 * sx) / 2;
  for (int row = 0; row < kShapeRows; ++row) {
    for (int col = 0; col < 5; ++col) {
      if (shape->rows[row][col] != '#') continue;
      for (int dx = 0; dx < sx; ++dx) {
        // Height is doubled whatever the width, so narrow glyphs stay as tall as wide ones. Shape
        // row 6 lands on cell rows 13 and 14.
        for (int dy = 0; dy < 2; ++dy) put(left + col * sx + dx, 1 + row * 2 + dy);
      }
    }
  }
}

}  // namespace

// `page` is only stored in the sprites, so it must be the index at which the caller places these
// texels. An `ink` of 0 would equal the background.
FontPage MakeFontPage(uint16_t page, uint8_t ink) {
  FontPage font;
  font.texels.assign(kPageSize * kPageSize, 0);
  int x = 0, y = 0;
  for (int glyph = 0; glyph < kFontGlyphs; ++glyph) {
    const int width = FontGlyphWidths[glyph];
    // A cell may end exactly at the page edge: x = 250 with width 6 stays, width 7 starts a new
    // row.
    if (x + width > kPageSize) {
      x = 0;
      y += kFontCellHeight;
    }
    // Tested after the row change and before drawing, because DrawGlyph would otherwise write past
    // the end of the texels.
    if (y + kFontCellHeight > kPageSize) throw std::logic_error("font does not fit its page");
    DrawGlyph(font.texels, x, y, width, CharacterOfGlyph(glyph), ink);
    // The cell's corner fits in a byte because both fit tests have passed. Width and height are
    // stored times 256, so a 10 texel cell becomes 2560. The last four values span exactly the
    // cell's width and height, from 0 to width and from 1 - kFontCellHeight to 1.
    font.sprites.push_back(SpriteTexture{
        page, static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint16_t>(width * 256),
        static_cast<uint16_t>(kFontCellHeight * 256), 0, static_cast<int16_t>(1 - kFontCellHeight),
        static_cast<int16_t>(width), 1});
    x += width;
  }
  return font;
}

}  // namespace tools
