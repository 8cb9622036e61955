// Our own PCX pictures: 8-bit, one plane, run-length encoded, with the 256-colour palette
// at the end. Pictures of the demo data and test fixtures are written with it; options
// make the files the picture reader must cope with (padded lines, runs across lines, no
// palette, other versions).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tools {

struct PcxOptions {
  uint8_t version = 5;
  // Bytes each line holds in the file; 0 means exactly the width. Extra bytes are zeros.
  uint16_t bytes_per_line = 0;
  // Encode the picture as one stream, so runs may carry on over a line end.
  bool runs_across_lines = false;
  // Write the palette marker and the palette after the pixels.
  bool palette = true;
};

// The run-length code of `bytes`: equal bytes in runs of up to 63, and a single byte of
// 0xC0 or more as a run of one (it would otherwise read as a run).
void EncodePcxBytes(std::span<const uint8_t> bytes, std::vector<uint8_t>& out);

// `pixels` holds width x height bytes, rows in order; `palette` 256 x (r, g, b), 8 bits.
std::vector<uint8_t> WritePcx(int width, int height, std::span<const uint8_t> pixels,
                              std::span<const uint8_t> palette, const PcxOptions& options = {});

}  // namespace tools
