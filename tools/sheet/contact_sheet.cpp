/*
 * Picks and orders a folder's picture names, then draws the chosen pictures with their labels on
 * one white sheet. SheetOrder filters and sorts the names, and ChooseTiles thins them by index
 * into that order. The constructor sizes the sheet through LayOut, so the number of tiles must be
 * settled before the first PlaceTile. PlaceTile then shrinks a picture straight into the sheet's
 * pixels and has DrawText write the label beneath it.
 */
#include "tools/sheet/contact_sheet.h"

#include <algorithm>

#include "tools/sheet/picture_shrink.h"

namespace tools {
namespace {

constexpr std::string_view kPng = ".png";
constexpr std::string_view kFramePrefix = "frame_";
constexpr std::string_view kCutMark = "...";
constexpr std::string_view kLeftOut = " (left out)";

bool IsPicture(const std::string& name, const std::vector<std::string>& own) {
  return name.ends_with(kPng) && !name.starts_with('.') &&
         std::ranges::find(own, name) == own.end();
}

// Keeps both ends of a long name: a run's pictures differ most at their ends (their numbers).
std::string CutToFit(std::string_view text, size_t most) {
  // `most` must be at least the mark's three characters, or the unsigned subtraction below wraps.
  // With 40, 37 characters are kept: 18 from the head and 19 from the tail.
  if (text.size() <= most) return std::string(text);
  const size_t kept = most - kCutMark.size(), head = kept / 2, tail = kept - head;
  return std::string(text.substr(0, head)) + std::string(kCutMark) +
         std::string(text.substr(text.size() - tail));
}

}  // namespace

std::vector<std::string> SheetOrder(std::vector<std::string> names,
                                    const std::vector<std::string>& own) {
  std::erase_if(names, [&](const std::string& name) { return !IsPicture(name, own); });
  std::ranges::sort(names, [](const std::string& a, const std::string& b) {
    // Names compare byte by byte, so frame_10.png comes before frame_9.png unless the numbers are
    // padded with zeros.
    const bool aFrame = a.starts_with(kFramePrefix), bFrame = b.starts_with(kFramePrefix);
    return aFrame != bFrame ? aFrame : a < b;
  });
  return names;
}

std::vector<size_t> ChooseTiles(size_t count) {
  // Division rounded up: 48 pictures give a step of 1, 49 give 2 and so 25 tiles. A count of 0
  // gives a step of 0, but then the loop never runs.
  const size_t every = (count + kSheetMostTiles - 1) / kSheetMostTiles;
  std::vector<size_t> chosen;
  for (size_t i = 0; i < count; i += every) chosen.push_back(i);
  return chosen;
}

std::string OneLine(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so that bytes from 0x80 up pass through unchanged instead of comparing as negative
    // where char is signed.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte != 0x7F) {
      line += c;
    } else if (c == '\n') {
      line += "\\n";
    } else if (c == '\t') {
      line += "\\t";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
    }
  }
  return line;
}

SheetLayout LayOut(int tiles) {
  // At least one column even for 0 tiles, which keeps the division below from dividing by zero. 8
  // tiles give 6 columns and 2 rows.
  const int columns = std::clamp(tiles, 1, kSheetColumns);
  const int rows = std::max(1, (tiles + columns - 1) / columns);
  return {columns, rows, columns * kTileWidth, rows * kTileHeight};
}

std::string TileLabel(std::string_view fileName, bool leftOut) {
  if (fileName.ends_with(kPng)) fileName.remove_suffix(kPng.size());
  if (!leftOut) return CutToFit(fileName, kLabelMostCharacters);
  return CutToFit(fileName, kLabelMostCharacters - kLeftOut.size()) + std::string(kLeftOut);
}

ContactSheet::ContactSheet(int tiles) : layout_(LayOut(tiles)) {
  sheet_.width = layout_.width;
  sheet_.height = layout_.height;
  sheet_.rgb.assign(static_cast<size_t>(sheet_.width) * sheet_.height * 3, 255);
}

void ContactSheet::PlaceTile(int index, std::string_view fileName, const pc::Picture* picture) {
  const int tileX = index % layout_.columns * kTileWidth;
  const int tileY = index / layout_.columns * kTileHeight;
  if (picture) {
    const PictureSize size = FittedSize(picture->width, picture->height, kCellWidth, kCellHeight);
    DrawShrunk(*picture, size, sheet_, tileX + kTileMargin + (kCellWidth - size.width) / 2,
               tileY + kTileMargin + (kCellHeight - size.height) / 2);
  }
  const std::string label = TileLabel(fileName, picture == nullptr);
  // A label has at most 40 characters of 8 pixels, just the cell's 320, so the centring offset is
  // never negative.
  const int labelWidth = static_cast<int>(label.size()) * kGlyphWidth;
  DrawText(tileX + kTileMargin + (kCellWidth - labelWidth) / 2, tileY + kTileMargin + kCellHeight,
           label);
}

// Characters the font has no glyph for (control characters, bytes of other encodings) are
// drawn as '?'.
void ContactSheet::DrawText(int x, int y, std::string_view text) {
  const auto& font = pc::DefaultTextFont();
  for (const char character : text) {
    const auto code = static_cast<unsigned char>(character);
    const int glyph = code >= 0x20 && code < 0x7F ? code : '?';
    for (int row = 0; row < pc::kTextGlyphHeight; ++row) {
      const uint8_t bits = font[glyph * pc::kTextGlyphHeight + row];
      uint8_t* pixel = sheet_.rgb.data() + (static_cast<size_t>(y + row) * sheet_.width + x) * 3;
      for (int column = 0; column < kGlyphWidth; ++column, pixel += 3) {
        // The highest bit is the leftmost pixel; clear bits leave the sheet as it was.
        if (bits & (0x80 >> column)) std::fill(pixel, pixel + 3, 0);
      }
    }
    x += kGlyphWidth;
  }
}

}  // namespace tools
