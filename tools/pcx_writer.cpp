/*
 * Turns an 8-bit picture into the bytes of a PCX file. WritePcx checks the sizes, writes the
 * header, lays the padded rows out in one buffer and hands it to EncodePcxBytes whole or line by
 * line. The encoder appends to its output, so separate calls join into one stream.
 */
#include "tools/pcx_writer.h"

#include <algorithm>
#include <stdexcept>

#include "base/byte_writer.h"

namespace tools {

namespace {

constexpr size_t kHeaderBytes = 128;
constexpr size_t kPaletteBytes = 768;
constexpr uint8_t kRunMarker = 0xC0;
constexpr size_t kLongestRun = 63;
constexpr uint8_t kPaletteMarker = 12;

}  // namespace

void EncodePcxBytes(std::span<const uint8_t> bytes, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < bytes.size();) {
    const uint8_t value = bytes[i];
    size_t run = 1;
    while (run < kLongestRun && i + run < bytes.size() && bytes[i + run] == value) ++run;
    // A run of at most 63 fits the six bits below the marker. Five bytes of 7 become C5 07, a lone
    // C8 becomes C1 C8, and a lone 7 stays 07.
    if (run > 1 || value >= kRunMarker) out.push_back(static_cast<uint8_t>(kRunMarker | run));
    out.push_back(value);
    i += run;
  }
}

std::vector<uint8_t> WritePcx(int width, int height, std::span<const uint8_t> pixels,
                              std::span<const uint8_t> palette, const PcxOptions& options) {
  if (width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) ||
      (options.palette && palette.size() != kPaletteBytes) ||
      (options.bytes_per_line != 0 && options.bytes_per_line < width)) {
    throw std::invalid_argument("WritePcx: picture and options do not agree");
  }
  const size_t line = options.bytes_per_line != 0 ? options.bytes_per_line : width;
  ByteWriter w;
  w.U8(10);  // manufacturer
  w.U8(options.version);
  w.U8(1);  // run-length
  w.U8(8);  // bits per pixel
  w.U16(0);
  w.U16(0);
  // The corners are inclusive, so a width of 320 is stored as 319.
  w.U16(static_cast<uint16_t>(width - 1));
  w.U16(static_cast<uint16_t>(height - 1));
  w.U16(72);  // dots per inch, across and down
  w.U16(72);
  w.Zeros(48);  // 16-colour palette, unused
  w.U8(0);
  w.U8(1);  // planes
  w.U16(static_cast<uint16_t>(line));
  w.U16(1);  // colour palette
  // 70 bytes are out by now, so 58 zeros fill the header.
  w.Zeros(kHeaderBytes - w.size());

  std::vector<uint8_t> stream;
  stream.reserve(line * static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) {
    const auto row = pixels.subspan(static_cast<size_t>(y) * width, static_cast<size_t>(width));
    stream.insert(stream.end(), row.begin(), row.end());
    stream.insert(stream.end(), line - static_cast<size_t>(width), 0);
  }
  std::vector<uint8_t> code;
  if (options.runs_across_lines) {
    EncodePcxBytes(stream, code);
  } else {
    // Each line is encoded by itself, so a run stops at the line's end even when the next line
    // begins with the same byte.
    for (size_t at = 0; at < stream.size(); at += line) {
      EncodePcxBytes(std::span(stream).subspan(at, line), code);
    }
  }
  w.Bytes(code);
  if (options.palette) {
    w.U8(kPaletteMarker);
    w.Bytes(palette);
  }
  return w.bytes();
}

}  // namespace tools
