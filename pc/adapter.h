// The display adapter: whatever mode is set, it can produce the picture a monitor would
// show. Mode-setting models (video BIOS, VESA BIOS, the VGA registers, the boards' layers)
// describe the mode here; the hosts show or capture exactly this picture.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pc/text_font.h"

namespace pc {

enum class ScanKind {
  Text,      // 80x25 characters at 0xB8000 in conventional memory
  Indexed8,  // one byte a pixel through the DAC (mode 13h, VESA 8-bit modes)
  Planar8,   // unchained 4-plane VGA 8-bit mode (320x240): byte o of plane p is video
             // memory byte o * 4 + p; displayStart and pitch count plane bytes
  Rgb555,    // 15-bit pixels, x:5:5:5
  Rgb565,    // 16-bit pixels, 5:6:5
  Rgb888,    // 24-bit pixels, blue first
  Board,     // a 3D board's own front buffer (5:6:5 in its memory), set by its layer
};

struct AdapterState {
  ScanKind kind = ScanKind::Text;
  int width = 80;  // pixels (characters in text mode)
  int height = 25;
  uint32_t pitch = 160;       // bytes a scan line in video memory
  uint32_t displayStart = 0;  // byte offset in video memory of the top-left pixel
  uint16_t modeNumber = 3;    // BIOS or VESA mode number
  // The VGA DAC: 256 entries of 6-bit red, green, blue.
  std::array<std::array<uint8_t, 3>, 256> dac{};
  // A board layer shows its own memory: it points here while it owns the screen, rows of
  // `pitch` bytes from the first pixel.
  const uint8_t* boardPixels = nullptr;
  // The character generator's font, 16 bytes a glyph; the video BIOS reads and loads it.
  std::array<uint8_t, kTextFontBytes> textFont = DefaultTextFont();
};

AdapterState& Adapter();

// The mode part of the adapter's state (not its palette or font): what a board layer takes
// over while it owns the screen and gives back when it lets go.
struct AdapterMode {
  ScanKind kind = ScanKind::Text;
  int width = 0, height = 0;
  uint32_t pitch = 0, displayStart = 0;
  uint16_t modeNumber = 0;
  const uint8_t* boardPixels = nullptr;
};
AdapterMode CurrentAdapterMode();
void RestoreAdapterMode(const AdapterMode& mode);

// The picture as 8-bit RGB rows, top to bottom. Text mode is drawn with 8 x 16 cells in
// the standard 16 text colours (blinking is not shown); pixel modes read video memory
// from displayStart with pitch, DAC colours scaled from 6 to 8 bits; bytes past the end
// of memory show black.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
};

Picture CapturePicture();

}  // namespace pc
