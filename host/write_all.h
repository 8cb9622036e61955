// Writing a whole buffer to a descriptor through short writes and interruptions.
#pragma once

#include <cstddef>

namespace host {

// Writes all `size` bytes; 0, or the system's error number for the write that failed. Safe in
// a signal handler.
int WriteAll(int fd, const void* data, size_t size);

}  // namespace host
