// A contact sheet: a run's pictures on one labelled sheet, so that a headless run can be
// judged at a glance. Which pictures, in what order, and how the sheet is laid out and drawn;
// the files themselves are the caller's.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "pc/adapter.h"
#include "pc/text_font.h"

namespace tools {

constexpr int kSheetColumns = 6;
constexpr int kSheetMostTiles = 48;
// Each tile: a 320 x 240 cell for the picture, its label beneath, and a margin all round.
constexpr int kCellWidth = 320;
constexpr int kCellHeight = 240;
constexpr int kTileMargin = 2;
constexpr int kLabelHeight = pc::kTextGlyphHeight;
constexpr int kGlyphWidth = 8;
constexpr int kTileWidth = kTileMargin + kCellWidth + kTileMargin;
constexpr int kTileHeight = kTileMargin + kCellHeight + kLabelHeight + kTileMargin;
constexpr int kLabelMostCharacters = kCellWidth / kGlyphWidth;

// The pictures of a folder, from the names of its entries, in the sheet's order: frame_*.png by
// name (byte order), then the other *.png by name. Hidden names (".x.png") are left out, as a
// shell's *.png leaves them, and so are the sheet's own names in this folder (`own`): the
// sheet's file name where it is written into this folder, and any link it is written through
// that is here. Its drafts end in ".part".
std::vector<std::string> SheetOrder(std::vector<std::string> names,
                                    const std::vector<std::string>& own);

// Which of `count` pictures in sheet order become tiles: every k-th from the first, k the
// smallest that keeps them to kSheetMostTiles.
std::vector<size_t> ChooseTiles(size_t count);

// `text` as one line of the program's output: each control character (a new line in a file's
// name) written as its C escape: \n, \t, \r, or \x and two hex digits.
std::string OneLine(std::string_view text);

struct SheetLayout {
  int columns;
  int rows;
  int width;
  int height;
};
// Six tiles across, fewer when there are fewer; as many rows as they need.
SheetLayout LayOut(int tiles);

// A tile's label: its file name without ".png", and " (left out)" after it for a picture that
// could not be read; cut in the middle, the cut marked "...", to kLabelMostCharacters.
std::string TileLabel(std::string_view fileName, bool leftOut);

class ContactSheet {
 public:
  // A white sheet for `tiles` tiles (at least one).
  explicit ContactSheet(int tiles);

  // Puts a picture in tile `index` (counted across, then down; below the sheet's tiles), made to
  // fit its cell without growing and centred there, and its label centred beneath it in the
  // adapter's text font, black. No picture: the cell is left blank and the label says the picture
  // was left out.
  void PlaceTile(int index, std::string_view fileName, const pc::Picture* picture);

  const pc::Picture& picture() const { return sheet_; }

 private:
  void DrawText(int x, int y, std::string_view text);

  SheetLayout layout_;
  pc::Picture sheet_;
};

}  // namespace tools
