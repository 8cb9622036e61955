// PNG captures of the adapter's picture.
#pragma once

#include <filesystem>
#include <string>

#include "pc/adapter.h"

namespace host {

// Writes an 8-bit RGB PNG; false (and no file left behind) when it cannot, with the reason
// in `why` when given.
bool WritePng(const std::filesystem::path& path, const pc::Picture& picture,
              std::string* why = nullptr);

}  // namespace host
