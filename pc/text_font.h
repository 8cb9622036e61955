// The adapter's power-on text font: 256 glyphs of 8 x 16 pixels, one byte a row, the
// leftmost pixel in bit 7. Our own drawing: printable ASCII and the block characters.
#pragma once

#include <array>
#include <cstdint>

namespace pc {

constexpr int kTextGlyphHeight = 16;
constexpr int kTextFontBytes = 256 * kTextGlyphHeight;

const std::array<uint8_t, kTextFontBytes>& DefaultTextFont();

}  // namespace pc
