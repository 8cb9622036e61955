// The VESA driver library: it installs device support for the VESA modes the board library
// uses. Its install result is settable so tests can reach every code the game answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc {

// The directory part of `path`: up to and including its last backslash, or empty. At most
// capacity - 1 characters are written; the result is always terminated.
void UvbeDirectoryPart(char* out, size_t capacity, const char* path);

// Installs driver support from the driver file in `directory`; `asStandard` makes this
// driver the standard one. Returns the result code set for tests (0 at power-on: installed).
int32_t UvbeInstall(const char* directory, int32_t asStandard, int32_t flags);
// Removes the installed support.
void UvbeExit();

struct UvbeStatus {
  int installs = 0;
  int exits = 0;
  bool installed = false;
  std::string directory;  // of the last install
  int32_t asStandard = 0;
  int32_t flags = 0;
};
UvbeStatus UvbeState();
void SetUvbeInstallResult(int32_t code);

}  // namespace pc
