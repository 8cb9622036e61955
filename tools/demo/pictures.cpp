/*
 * Draws the demo data's 640x480 pictures in memory, one palette index per pixel, and returns each
 * as PCX bytes. DemoPicture picks a layout by name and builds a Picture, whose constructor sets
 * the palette and fills the background. Glow and Text then overwrite pixels, so the order of the
 * calls is the order of the layers and lettering has to come last. The title picture goes its own
 * way: it replaces both palette and background with those of the levels.
 */
#include "tools/demo/pictures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "render/text_strings.h"
#include "tools/demo/art.h"
#include "tools/font_writer.h"
#include "tools/pcx_writer.h"

namespace tools::demo {

// DemoPicture compares against the same literals, so a name added here also needs a branch there,
// or asking for it throws.
const char* const kPictureNames[6] = {"data\\ulmakpc", "data\\titleh", "data\\end",
                                      "data\\cred1",   "data\\cred2",  "data\\cred3"};

namespace {

constexpr int kWidth = 640, kHeight = 480;
constexpr uint8_t kInk = 255;  // the lettering's colour

struct Picture {
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kWidth * kHeight);
  std::array<uint8_t, 768> palette{};

  // Colours 0..191 a vertical ramp between two colours, 192..254 a glow, 255 the ink.
  Picture(std::array<int, 3> top, std::array<int, 3> bottom, std::array<int, 3> ink) {
    // Both ends are exact: colour 0 is top and colour 191 is bottom. With top 10 and bottom 0,
    // colour 95 gives 10 - 950 / 191 = 6.
    for (int c = 0; c < 192; ++c) {
      for (int k = 0; k < 3; ++k)
        palette[c * 3 + k] = static_cast<uint8_t>(top[k] + (bottom[k] - top[k]) * c / 191);
    }
    // The glow starts at 20 in each component. An ink component of 250 reaches 250 * 62 / 70 + 20
    // = 241 at colour 254.
    for (int c = 192; c < 255; ++c) {
      for (int k = 0; k < 3; ++k) {
        palette[c * 3 + k] = static_cast<uint8_t>(std::min(255, ink[k] * (c - 192) / 70 + 20));
      }
    }
    for (int k = 0; k < 3; ++k) palette[kInk * 3 + k] = static_cast<uint8_t>(ink[k]);
    // Rows are spread over the ramp: row 0 gets colour 0, row 240 colour 95 and row 479 colour
    // 191.
    for (int y = 0; y < kHeight; ++y) {
      std::fill_n(pixels.begin() + y * kWidth, kWidth,
                  static_cast<uint8_t>(y * 191 / (kHeight - 1)));
    }
  }

  // A soft round glow behind the lettering.
  void Glow(int cx, int cy, int radius) {
    // The bounds are cut to the picture, so a glow may hang over an edge.
    for (int y = std::max(0, cy - radius); y < std::min(kHeight, cy + radius); ++y) {
      for (int x = std::max(0, cx - radius); x < std::min(kWidth, cx + radius); ++x) {
        const double d = std::hypot(x - cx, y - cy) / radius;
        // The centre gets 254 and the rim nears 192, so a glow never takes the ink's index 255.
        if (d < 1.0) pixels[y * kWidth + x] = static_cast<uint8_t>(192 + 62 * (1.0 - d));
      }
    }
  }

  // A line of text in the game font, each font pixel `scale` picture pixels, centred on x.
  void Text(const std::string& text, int cx, int top, int scale, uint8_t ink = kInk) {
    // The page is made once and shared by later calls. Only zero or non-zero texels matter below,
    // so its ink of 1 is just a mark.
    static const FontPage font = MakeFontPage(0, 1);
    constexpr int kSpace = 8;
    const auto advance = [](char c) {
      return c == ' ' ? kSpace : FontGlyphWidths[GlyphOfCharacter(static_cast<uint8_t>(c))];
    };
    int width = 0;
    for (const char c : text) width += advance(c);
    // Text 60 font pixels wide at scale 4 takes 240 pixels, so around 320 it starts at 200.
    int x = cx - width * scale / 2;
    for (const char c : text) {
      if (c == ' ') {
        x += kSpace * scale;
        continue;
      }
      const int glyph = GlyphOfCharacter(static_cast<uint8_t>(c));
      const SpriteTexture& s = font.sprites[static_cast<size_t>(glyph)];
      const int w = FontGlyphWidths[glyph];
      for (int v = 0; v < kFontCellHeight; ++v) {
        for (int u = 0; u < w; ++u) {
          if (!font.texels[static_cast<size_t>((s.y + v) * 256 + s.x + u)]) continue;
          for (int dy = 0; dy < scale; ++dy) {
            for (int dx = 0; dx < scale; ++dx) {
              const int px = x + u * scale + dx, py = top + v * scale + dy;
              // Clipped pixel by pixel: without the x test, a line that is too wide would run on
              // into the neighbouring row.
              if (px >= 0 && px < kWidth && py >= 0 && py < kHeight)
                pixels[py * kWidth + px] = ink;
            }
          }
        }
      }
      x += w * scale;
    }
  }

  std::vector<uint8_t> Pcx() const { return WritePcx(kWidth, kHeight, pixels, palette); }
};

// The title background is shown behind the ring while the title level is loaded, whose
// palette then holds the screen: it is drawn in the levels' palette.
std::vector<uint8_t> TitlePicture() {
  // These colours don't last: the palette and all the pixels are replaced below.
  Picture p({0, 0, 0}, {0, 0, 0}, {0, 0, 0});
  const Palette level = DemoPalette();
  for (int c = 0; c < kPaletteColours; ++c) {
    for (int k = 0; k < 3; ++k) p.palette[c * 3 + k] = static_cast<uint8_t>(level[c][k] * 4);
  }
  for (int y = 0; y < kHeight; ++y) {
    // The wood shade falls from 10 in the top row to 2 in the last.
    const uint8_t c = Colour(kWood, 10 - y * 9 / kHeight);
    std::fill_n(p.pixels.begin() + y * kWidth, kWidth, c);
  }
  for (int y = 0; y < 240; ++y) {
    for (int x = 60; x < 580; ++x) {
      // Doubling the y distance makes an ellipse, 260 pixels to each side but 130 up and down, cut
      // off by the picture's top. Gold runs from shade 18 in the middle to 4 at the rim.
      const double d = std::hypot(x - 320, (y - 90) * 2.0) / 260.0;
      if (d < 1.0) p.pixels[y * kWidth + x] = Colour(kGold, static_cast<int>(4 + 14 * (1.0 - d)));
    }
  }
  // The ink is passed because the default index 255 has no lettering colour set aside in the
  // levels' palette.
  p.Text("KREL ZANDOR", 320, 40, 4, Colour(kGold, 31));
  return p.Pcx();
}

}  // namespace

std::vector<uint8_t> DemoPicture(const std::string& name) {
  if (name == "data\\ulmakpc") {
    Picture p({10, 10, 30}, {0, 0, 0}, {250, 220, 120});
    p.Glow(320, 220, 200);
    p.Text("ULMAK", 320, 150, 8);
    p.Text("PRESENTS", 320, 330, 4);
    return p.Pcx();
  }
  if (name == "data\\titleh") return TitlePicture();
  if (name == "data\\end") {
    Picture p({0, 0, 0}, {40, 10, 10}, {240, 240, 240});
    p.Glow(320, 240, 180);
    p.Text("THE END", 320, 180, 6);
    return p.Pcx();
  }
  static const std::array<std::array<const char*, 3>, 3> kCredits = {{
      {"KREL ZANDOR", "A GAME MADE", "FROM SCRATCH"},
      {"LEVELS, PICTURES", "MOVIES AND MUSIC", "DRAWN BY CODE"},
      {"THANK YOU", "FOR PLAYING", ""},
  }};
  for (int i = 0; i < 3; ++i) {
    if (name == "data\\cred" + std::to_string(i + 1)) {
      Picture p({5, 5, 25}, {0, 0, 0}, {200, 220, 255});
      for (int line = 0; line < 3; ++line) p.Text(kCredits[i][line], 320, 130 + line * 80, 3);
      return p.Pcx();
    }
  }
  throw std::invalid_argument("the demo data has no picture " + name);
}

}  // namespace tools::demo
