#include "host/error_output.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdio>

#include "host/write_all.h"

namespace host {
namespace {

// Read by signal handlers, on whatever thread the signal meets.
std::atomic<int> realErrorOutput{STDERR_FILENO};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

int ErrorOutput() {
  return realErrorOutput.load();
}

void SayOnErrorOutput(std::string_view text) {
  WriteAll(ErrorOutput(), text.data(), text.size());
}

ErrorOutputTurnedAside::ErrorOutputTurnedAside() {
  std::fflush(stderr);
  memory_ = ::memfd_create("error-output", MFD_CLOEXEC);
  if (memory_ < 0) return;
  real_ = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  // The copy is named the real one before fd 2 turns aside, so no moment lacks one.
  if (real_ >= 0) realErrorOutput = real_;
  if (real_ < 0 || ::dup2(memory_, STDERR_FILENO) < 0) PutBack();
}

std::string ErrorOutputTurnedAside::PutBack() {
  std::string said;
  if (real_ >= 0) {
    std::fflush(stderr);
    ::dup2(real_, STDERR_FILENO);
    realErrorOutput = STDERR_FILENO;
    ::close(real_);
    real_ = -1;
  }
  if (memory_ >= 0) {
    std::array<char, 4096> block;
    off_t at = 0;
    ssize_t n;
    while ((n = ::pread(memory_, block.data(), block.size(), at)) > 0) {
      said.append(block.data(), static_cast<size_t>(n));
      at += n;
    }
    ::close(memory_);
    memory_ = -1;
  }
  return said;
}

}  // namespace host
