/*
 * Records install and exit calls in one shared status and answers each install with a preset
 * result code, and cuts the directory out of a path.
 */
#include "pc/uvbe_library.h"

#include <cstring>

#include "pc/power_on.h"

namespace pc {
namespace {

struct Uvbe {
  UvbeStatus status;
  int32_t result = 0;
};

Uvbe& U() {
  static Uvbe uvbe;
  return uvbe;
}

}  // namespace

void UvbeDirectoryPart(char* out, size_t capacity, const char* path) {
  if (capacity == 0) return;
  const char* last = std::strrchr(path, '\\');
  // The backslash itself is kept: "C:\DRV\A.DRV" has its last one at index 6, so 7 characters,
  // "C:\DRV\", are copied.
  size_t length = last == nullptr ? 0 : static_cast<size_t>(last - path) + 1;
  if (length > capacity - 1) length = capacity - 1;
  std::memcpy(out, path, length);
  out[length] = '\0';
}

int32_t UvbeInstall(const char* directory, int32_t asStandard, int32_t flags) {
  Uvbe& u = U();
  ++u.status.installs;
  u.status.directory = directory;
  u.status.asStandard = asStandard;
  u.status.flags = flags;
  // Codes 2 to 4 still leave working support behind; the others install nothing.
  u.status.installed = u.result >= 0 && u.result <= 4 && u.result != 1;
  return u.result;
}

void UvbeExit() {
  ++U().status.exits;
  U().status.installed = false;
}

UvbeStatus UvbeState() {
  return U().status;
}

// The code stays in force for every later install until it is set again or ResetUvbeState returns
// it to 0.
void SetUvbeInstallResult(int32_t code) {
  U().result = code;
}

void ResetUvbeState() {
  U() = Uvbe{};
}

}  // namespace pc
