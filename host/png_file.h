// PNG captures of the adapter's picture.
#pragma once

#include <filesystem>

#include "pc/adapter.h"

namespace host {

// Writes an 8-bit RGB PNG; false (and no file left behind) when it cannot.
bool WritePng(const std::filesystem::path& path, const pc::Picture& picture);

}  // namespace host
