#include "host/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "pc/faults.h"

namespace host {
namespace {

Descriptor Refused(std::string* why, std::string words) {
  *why = std::move(words);
  return {};
}

}  // namespace

bool FolderNames(int folder, std::vector<std::string>* names, int* error) {
  // The folder's own descriptor stays the caller's; the listing reads a copy of it.
  const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  DIR* listing = copy >= 0 ? ::fdopendir(copy) : nullptr;
  if (!listing) {
    *error = errno;
    if (copy >= 0) ::close(copy);
    return false;
  }
  // The copy shares its place in the folder with the caller's: from the first name, whatever
  // an earlier listing read.
  ::rewinddir(listing);
  names->clear();
  // readdir says an error only through errno, which nothing else may have set meanwhile.
  for (errno = 0; const dirent* entry = ::readdir(listing); errno = 0) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names->emplace_back(name);
  }
  *error = errno;
  ::closedir(listing);
  return *error == 0;
}

// Tests: "no-proc-fd" is a system without the process file system, where a descriptor cannot
// be opened again through its name there.
Descriptor OpenRegularEntry(int folder, const std::string& name, std::string* why) {
  const Descriptor seen(::openat(folder, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  struct stat looked {};
  if (!seen.valid() || ::fstat(seen.get(), &looked) != 0)
    return Refused(why, std::string("cannot be looked at: ") + std::strerror(errno));
  if (S_ISLNK(looked.st_mode)) return Refused(why, "a link, not a regular file");
  if (!S_ISREG(looked.st_mode)) return Refused(why, "not a regular file");
  char own[32];
  std::snprintf(own, sizeof own, "/proc/self/fd/%d", seen.get());
  const bool noProc = pc::FaultActive("no-proc-fd");
  Descriptor file(noProc ? -1 : ::open(own, O_RDONLY | O_CLOEXEC));
  if (file.valid()) return file;
  if (!noProc && errno != ENOENT)
    return Refused(why, std::string("cannot be opened: ") + std::strerror(errno));
  // Without the process file system the name is opened again: a link there now is refused, a
  // pipe is not waited on, and what was opened must be the file looked at.
  file = Descriptor(
      ::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  struct stat opened {};
  if (!file.valid() || ::fstat(file.get(), &opened) != 0)
    return Refused(why, std::string("cannot be opened: ") + std::strerror(errno));
  if (opened.st_dev != looked.st_dev || opened.st_ino != looked.st_ino)
    return Refused(why, "replaced while it was looked at");
  return file;
}

}  // namespace host
