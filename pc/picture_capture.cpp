/*
 * Turns what the adapter currently shows into an 8-bit RGB picture. The capture first settles
 * pending drawing, then takes either the text path, which paints glyphs from character cells, or
 * the pixel path, which decodes each pixel by its scan kind. Both size the picture and fill it
 * with black before writing, so whatever they skip stays black.
 */
#include <span>

#include "pc/adapter.h"
#include "pc/memory.h"
#include "pc/msi_library.h"
#include "pc/sgl_library.h"

namespace pc {
namespace {

constexpr uint32_t kTextBase = 0xB8000;
constexpr uint32_t kTextAreaSize = 0x8000;
constexpr int kCellWidth = 8;

// The sixteen text colours of a colour adapter, as 8-bit RGB.
constexpr uint8_t kTextColours[16][3] = {
    {0, 0, 0},     {0, 0, 170},     {0, 170, 0},    {0, 170, 170},   {170, 0, 0},   {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},   {85, 85, 255},   {85, 255, 85}, {85, 255, 255},
    {255, 85, 85}, {255, 85, 255},  {255, 255, 85}, {255, 255, 255},
};

// Rounds down, and max itself gives exactly 255: with max 31, 16 becomes 16 * 255 / 31 = 131.
uint8_t Scale(uint32_t value, uint32_t max) {
  return static_cast<uint8_t>(value * 255 / max);
}

// Checks no bounds: x and y must lie inside the picture, whose rgb must already be sized.
void Put(Picture& p, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* out = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
  out[0] = r;
  out[1] = g;
  out[2] = b;
}

void DrawText(const AdapterState& a, Picture& p) {
  p.width = a.width * kCellWidth;
  p.height = a.height * kTextGlyphHeight;
  p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
  const std::span<const uint8_t> text{Linear(kTextBase, kTextAreaSize), kTextAreaSize};
  for (int row = 0; row < a.height; ++row) {
    for (int col = 0; col < a.width; ++col) {
      const size_t at = (static_cast<size_t>(row) * a.width + col) * 2;
      // Cells beyond the 32 KB text area are left black rather than read.
      if (at + 1 >= text.size()) continue;
      const uint8_t ch = text[at];
      const uint8_t attr = text[at + 1];
      const uint8_t* fg = kTextColours[attr & 0x0F];
      // Only three bits choose the background, so attribute bit 7 has no effect: 0x9F gives
      // foreground 15 on background 1.
      const uint8_t* bg = kTextColours[(attr >> 4) & 0x07];
      for (int y = 0; y < kTextGlyphHeight; ++y) {
        const uint8_t bits = a.textFont[ch * kTextGlyphHeight + y];
        for (int x = 0; x < kCellWidth; ++x) {
          const uint8_t* c = (bits & (0x80 >> x)) ? fg : bg;
          Put(p, col * kCellWidth + x, row * kTextGlyphHeight + y, c[0], c[1], c[2]);
        }
      }
    }
  }
}

uint32_t BytesPerPixel(ScanKind kind) {
  switch (kind) {
    case ScanKind::Rgb555:
    case ScanKind::Rgb565:
    case ScanKind::Board:
      return 2;
    case ScanKind::Rgb888:
      return 3;
    default:
      return 1;
  }
}

void Decode(const AdapterState& a, const uint8_t* px, uint8_t rgb[3]) {
  // The second byte is read only for two-byte kinds, since the caller has checked no more than the
  // pixel's own size.
  const uint32_t v = BytesPerPixel(a.kind) == 2 ? uint32_t{px[0]} | (uint32_t{px[1]} << 8) : 0;
  switch (a.kind) {
    case ScanKind::Indexed8:
    case ScanKind::Planar8:
      for (int i = 0; i < 3; ++i) rgb[i] = Scale(a.dac[px[0]][i] & 63, 63);
      break;
    case ScanKind::Rgb555:
      rgb[0] = Scale((v >> 10) & 31, 31);
      rgb[1] = Scale((v >> 5) & 31, 31);
      rgb[2] = Scale(v & 31, 31);
      break;
    case ScanKind::Rgb565:
    case ScanKind::Board:
      rgb[0] = Scale(v >> 11, 31);
      rgb[1] = Scale((v >> 5) & 63, 63);
      rgb[2] = Scale(v & 31, 31);
      break;
    case ScanKind::Rgb888:
      // Memory holds blue first, so the bytes are swapped round.
      rgb[0] = px[2];
      rgb[1] = px[1];
      rgb[2] = px[0];
      break;
    case ScanKind::Text:
      break;
  }
}

void DrawPixels(const AdapterState& a, Picture& p) {
  p.width = a.width;
  p.height = a.height;
  p.rgb.assign(static_cast<size_t>(p.width) * p.height * 3, 0);
  const bool board = a.kind == ScanKind::Board;
  // Without a page the picture keeps its full size, all black.
  if (board && !a.boardPixels) return;
  // The board draws what it was given only when its pixels are looked at.
  if (board) MsiSettle();
  const std::span<const uint8_t> memory =
      board ? std::span<const uint8_t>{a.boardPixels, uint64_t{a.pitch} * a.height}
            : std::span<const uint8_t>{VideoMemory()};
  // The board's span already begins at its page; only video memory needs the display start added.
  const uint64_t start = board ? 0 : a.displayStart;
  const uint32_t size = BytesPerPixel(a.kind);
  for (int y = 0; y < a.height; ++y) {
    const uint64_t line = start + uint64_t{a.pitch} * y;
    for (int x = 0; x < a.width; ++x) {
      const uint64_t at =
          a.kind == ScanKind::Planar8 ? (line + x / 4) * 4 + x % 4 : line + uint64_t{size} * x;
      if (at + size > memory.size()) continue;
      uint8_t rgb[3] = {0, 0, 0};
      Decode(a, memory.data() + at, rgb);
      Put(p, x, y, rgb[0], rgb[1], rgb[2]);
    }
  }
}

}  // namespace

Picture CapturePicture() {
  // So does the PowerVR board, whose pages lie in video memory.
  SglSettle();
  const AdapterState& a = Adapter();
  Picture p;
  // Returns before a negative size could be cast to a huge unsigned one.
  if (a.width <= 0 || a.height <= 0) return p;
  if (a.kind == ScanKind::Text)
    DrawText(a, p);
  else
    DrawPixels(a, p);
  return p;
}

}  // namespace pc
