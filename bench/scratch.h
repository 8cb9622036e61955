// The benchmarks' files on disk: a folder made anew for this run under the machine's temporary
// folder, never one of a fixed name that another user's run may have left (and that this user
// could not write into), taken away when the program ends; and files written whole or not at
// all, a failure said and the program stopped rather than timed on a file that is not there.
#pragma once

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace bench {

[[noreturn]] inline void Stop(const std::string& what) {
  std::fprintf(stderr, "krel_bench: %s: %s\n", what.c_str(), std::strerror(errno));
  std::exit(1);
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
  if (error) Stop("no temporary folder (" + error.message() + ")");
  std::string pattern = (temp / ("krel-" + name + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) Stop("cannot make a folder " + pattern);
  made.folders.emplace_back(pattern);
  return made.folders.back();
}

inline void WriteFile(const std::filesystem::path& file, const void* data, size_t size) {
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (f == nullptr) Stop("cannot write " + file.string());
  const bool whole = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !whole) Stop("cannot write " + file.string());
}

}  // namespace bench
