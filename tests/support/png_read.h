// Reads a PNG back as RGB rows, so tests can check the pictures the hosts write.
#pragma once

#include <filesystem>
#include <optional>

#include "pc/adapter.h"

namespace testsupport {

std::optional<pc::Picture> ReadPng(const std::filesystem::path& path);

}  // namespace testsupport
