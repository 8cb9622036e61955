// The descriptors this process has open, for tests that a writer gives back its own.
#pragma once

#include <filesystem>

namespace testsupport {

inline int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

}  // namespace testsupport
