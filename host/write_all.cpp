/*
 * Repeats write from where the last one stopped until the whole buffer has gone out.
 */
#include "host/write_all.h"

#include <unistd.h>

#include <cerrno>

namespace host {

int WriteAll(int fd, const void* data, size_t size) {
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t wrote = ::write(fd, bytes, size);
    if (wrote < 0 && errno == EINTR) continue;
    // A zero return sets no errno, so EIO ends the loop.
    if (wrote <= 0) return wrote < 0 ? errno : EIO;
    bytes += wrote;
    size -= static_cast<size_t>(wrote);
  }
  return 0;
}

}  // namespace host
