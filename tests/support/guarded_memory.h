// Bytes between two inaccessible memory pages: a read one byte past their end stops the
// program, and so does one before their start when their size is a whole number of memory
// pages (otherwise the start lies that many bytes short of the first page's end).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>

namespace testsupport {

class GuardedBytes {
 public:
  explicit GuardedBytes(size_t size) {
    const size_t system_page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t inside = (size + system_page - 1) / system_page * system_page;
    mapped_ = system_page + inside + system_page;
    void* at = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (at == MAP_FAILED) return;
    base_ = static_cast<uint8_t*>(at);
    uint8_t* const end = base_ + system_page + inside;
    if (mprotect(base_, system_page, PROT_NONE) == 0 && mprotect(end, system_page, PROT_NONE) == 0) {
      data_ = end - size;
    }
  }
  ~GuardedBytes() {
    if (base_ != nullptr) munmap(base_, mapped_);
  }
  GuardedBytes(const GuardedBytes&) = delete;
  GuardedBytes& operator=(const GuardedBytes&) = delete;

  // Null when the memory could not be had.
  uint8_t* data() const { return data_; }

 private:
  uint8_t* base_ = nullptr;
  uint8_t* data_ = nullptr;
  size_t mapped_ = 0;
};

}  // namespace testsupport
