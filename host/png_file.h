// PNG captures of the adapter's picture.
#pragma once

#include <filesystem>
#include <string>

#include "pc/adapter.h"

namespace host {

// Writes an 8-bit RGB PNG under a temporary name beside `path` ("<path>.<pid>-<n>.part"),
// renamed to `path` once whole; false when it cannot, with the reason in `why` when given,
// and then neither the temporary nor any file under `path` is left.
bool WritePng(const std::filesystem::path& path, const pc::Picture& picture,
              std::string* why = nullptr);

}  // namespace host
