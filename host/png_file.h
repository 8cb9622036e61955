// PNG captures of the adapter's picture.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/adapter.h"

namespace host {

// The picture as the bytes of an 8-bit RGB PNG file, compressed at zlib's `level` (1, the
// fastest, to 9); empty when the picture's pixels do not fill its size or there is no memory
// for it.
std::vector<uint8_t> EncodePng(const pc::Picture& picture, int level);

// Writes the picture as an 8-bit RGB PNG, whole or not at all (WriteWhole), renamed to `path`
// (or where a link at it leads) once whole; false when it cannot, with the reason in `why` when
// given, and then neither the draft nor an earlier picture where `path` leads is left. A link
// at `path` is never removed.
bool WritePng(const std::filesystem::path& path, const pc::Picture& picture,
              std::string* why = nullptr);

}  // namespace host
