// The benchmarks' files on disk: a folder made anew for this run under the machine's temporary
// folder, never one of a fixed name that another user's run may have left (and that this user
// could not write into), taken away when the program ends; and files written whole or not at
// all, a failure said and the program stopped rather than timed on a file that is not there.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

// Stop: says what could not be done and why, once, and stops the program.
[[noreturn]] inline void Stop(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "krel_bench: %s: %s\n", what.c_str(), why.c_str());
  std::exit(1);
}

// StopForErrno: Stop for a C library call that has just failed, with the reason it left in errno.
[[noreturn]] inline void StopForErrno(const std::string& what) {
  Stop(what, std::strerror(errno));
}

inline std::filesystem::path ScratchFolder(const std::string& name) {
  struct Made {
    std::vector<std::filesystem::path> folders;
    ~Made() {
      std::error_code ignored;
      for (const auto& folder : folders) std::filesystem::remove_all(folder, ignored);
    }
  };
  static Made made;
  std::error_code error;
  const auto temp = std::filesystem::temp_directory_path(error);
  if (error) Stop("no temporary folder", error.message());
  std::string pattern = (temp / ("krel-" + name + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) StopForErrno("cannot make a folder " + pattern);
  made.folders.emplace_back(pattern);
  return made.folders.back();
}

// WriteFile: `data` as a file made new under `file`. A file already there, or a link in its
// place, is refused (O_EXCL, which follows no link), never truncated or written through: the
// folder is ours, so either is not a file of this run.
inline void WriteFile(const std::filesystem::path& file, const void* data, size_t size) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) StopForErrno("cannot write " + file.string());
  const auto* bytes = static_cast<const char*>(data);
  for (size_t done = 0; done < size;) {
    const ssize_t wrote = ::write(fd, bytes + done, size - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote < 0) StopForErrno("cannot write " + file.string());
    if (wrote == 0) Stop("cannot write " + file.string(), "the system took none of the bytes");
    done += static_cast<size_t>(wrote);
  }
  if (::close(fd) != 0) StopForErrno("cannot write " + file.string());
}

}  // namespace bench
