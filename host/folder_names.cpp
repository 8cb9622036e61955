#include "host/folder_names.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <string_view>

namespace host {

bool FolderNames(const std::filesystem::path& dir, std::vector<std::string>* names, int* error) {
  DIR* folder = ::opendir(dir.c_str());
  if (!folder) {
    *error = errno;
    return false;
  }
  names->clear();
  // readdir says an error only through errno, which nothing else may have set meanwhile.
  for (errno = 0; const dirent* entry = ::readdir(folder); errno = 0) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  *error = errno;
  ::closedir(folder);
  return *error == 0;
}

bool SameFolder(const std::filesystem::path& a, const std::filesystem::path& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         S_ISDIR(first.st_mode) && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace host
