// PNG files laid out chunk by chunk in a test, for what no writer makes: hand-checked layouts,
// damage, and pictures too large to draw.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace testsupport {

// The eight bytes every PNG file starts with.
std::vector<uint8_t> PngSignature();

// Appends a chunk: its length, type, data and CRC.
void PutChunk(std::vector<uint8_t>& file, std::string_view type, const std::vector<uint8_t>& data);

}  // namespace testsupport
