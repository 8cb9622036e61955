#include "pc/dosfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/drives.h"
#include "pc/faults.h"
#include "pc/power_on.h"

namespace pc {
namespace {

// The host's file descriptors behind the DOS handles, -1 where a handle is free. The game
// reads and writes whole blocks, so the host's own calls serve it without a buffer between.
std::vector<int>& Handles() {
  static std::vector<int> handles;
  return handles;
}

int Get(int handle) {
  auto& h = Handles();
  if (handle < 0 || static_cast<size_t>(handle) >= h.size()) return -1;
  return h[handle];
}

// Where a program looked on the lettered drives before it first found a file there.
struct DriveSearch {
  bool found = false;
  std::array<std::string, 26> firstMissed;
};

DriveSearch& Search() {
  static DriveSearch search;
  return search;
}

void NoteDriveLookup(std::string_view dosPath, bool opened) {
  DriveSearch& search = Search();
  if (search.found || dosPath.size() < 2 || dosPath[1] != ':') return;
  const int letter = std::toupper(static_cast<unsigned char>(dosPath[0]));
  if (letter < 'A' || letter > 'Z') return;
  if (opened) {
    search = DriveSearch{true, {}};
  } else if (search.firstMissed[letter - 'A'].empty()) {
    search.firstMissed[letter - 'A'] = dosPath;
  }
}

// The host's descriptor of the file a DOS path names, or -1 with the reason in errno.
// "dos-open" makes every open fail as a failing disc would.
int OpenFile(std::string_view dosPath, DosOpenMode mode, int32_t* length) {
  if (length) *length = -1;
  if (FaultActive("dos-open")) {
    errno = EIO;
    return -1;
  }
  // Only regular files open for reading; asked of the open file itself, a device or pipe
  // in its place is never waited on (O_NONBLOCK does nothing to a regular file).
  // A new file is made only where nothing stands, a link included: O_EXCL follows none.
  const int flags = mode == DosOpenMode::Read        ? O_RDONLY | O_NONBLOCK
                    : mode == DosOpenMode::Write     ? O_WRONLY | O_CREAT | O_TRUNC
                    : mode == DosOpenMode::CreateNew ? O_WRONLY | O_CREAT | O_EXCL
                                                     : O_RDWR | O_NONBLOCK;
  const int fd = OpenDosPath(dosPath, flags);
  if (fd < 0 || mode == DosOpenMode::Write || mode == DosOpenMode::CreateNew) return fd;
  struct stat status;
  const bool known = ::fstat(fd, &status) == 0;
  if (!known || !S_ISREG(status.st_mode)) {
    const int error = !known ? errno : S_ISDIR(status.st_mode) ? EISDIR : ENODEV;
    ::close(fd);
    errno = error;
    return -1;
  }
  if (length) *length = static_cast<int32_t>(status.st_size);
  return fd;
}

int OpenHandle(std::string_view dosPath, DosOpenMode mode, int32_t* length) {
  const int fd = OpenFile(dosPath, mode, length);
  if (fd < 0) return -1;
  auto& h = Handles();
  for (size_t i = 0; i < h.size(); ++i) {
    if (h[i] < 0) {
      h[i] = fd;
      return static_cast<int>(i);
    }
  }
  h.push_back(fd);
  return static_cast<int>(h.size() - 1);
}

// A handle's descriptor for a read, or -1 with the reason in errno. "dos-read" makes every
// read fail as a failing disc would.
int ReadableFd(int handle) {
  const int fd = Get(handle);
  if (fd < 0) {
    errno = EBADF;
    return -1;
  }
  if (FaultActive("dos-read")) {
    errno = EIO;
    return -1;
  }
  return fd;
}

}  // namespace

int DosOpen(std::string_view dosPath, DosOpenMode mode) {
  return DosOpen(dosPath, mode, nullptr);
}

int DosOpen(std::string_view dosPath, DosOpenMode mode, int32_t* length) {
  const int handle = OpenHandle(dosPath, mode, length);
  const int error = errno;  // the open's reason, whatever keeping the path does
  NoteDriveLookup(dosPath, handle >= 0);
  errno = error;
  return handle;
}

int32_t DosRead(int handle, void* buffer, uint32_t count) {
  const int fd = ReadableFd(handle);
  if (fd < 0) return -1;
  auto* out = static_cast<uint8_t*>(buffer);
  uint32_t have = 0;
  while (have < count) {
    const ssize_t got = ::read(fd, out + have, count - have);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;  // the end of the file
    have += static_cast<uint32_t>(got);
  }
  return static_cast<int32_t>(have);
}

int32_t DosReadTwo(int handle, void* first, uint32_t firstCount, void* second,
                   uint32_t secondCount) {
  const int fd = ReadableFd(handle);
  if (fd < 0) return -1;
  const uint64_t count = uint64_t{firstCount} + secondCount;
  uint64_t have = 0;
  while (have < count) {
    // What is still wanted of each part; a read that stopped inside the first goes on there.
    iovec parts[2];
    int n = 0;
    if (have < firstCount) {
      parts[n++] = {static_cast<uint8_t*>(first) + have, firstCount - have};
    }
    const uint64_t inSecond = have > firstCount ? have - firstCount : 0;
    if (inSecond < secondCount) {
      parts[n++] = {static_cast<uint8_t*>(second) + inSecond, secondCount - inSecond};
    }
    const ssize_t got = ::readv(fd, parts, n);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -1;
    if (got == 0) break;  // the end of the file
    have += static_cast<uint64_t>(got);
  }
  return static_cast<int32_t>(have);
}

int32_t DosWrite(int handle, const void* buffer, uint32_t count) {
  const int fd = Get(handle);
  if (fd < 0 || FaultActive("dos-write")) return -1;
  const auto* in = static_cast<const uint8_t*>(buffer);
  uint32_t done = 0;
  while (done < count) {
    const ssize_t put = ::write(fd, in + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;  // a full disc: the caller sees the short count
    done += static_cast<uint32_t>(put);
  }
  return static_cast<int32_t>(done);
}

int32_t DosSeek(int handle, int32_t offset, DosSeekFrom from) {
  const int fd = Get(handle);
  if (fd < 0) return -1;
  const int whence = from == DosSeekFrom::Start     ? SEEK_SET
                     : from == DosSeekFrom::Current ? SEEK_CUR
                                                    : SEEK_END;
  const off_t at = ::lseek(fd, offset, whence);
  return at < 0 ? -1 : static_cast<int32_t>(at);
}

int32_t DosFileLength(int handle) {
  const int fd = Get(handle);
  struct stat status;
  if (fd < 0 || ::fstat(fd, &status) != 0) return -1;
  return static_cast<int32_t>(status.st_size);
}

int DosClose(int handle) {
  const int fd = Get(handle);
  if (fd < 0) return -1;
  Handles()[handle] = -1;
  return ::close(fd) == 0 ? 0 : -1;
}

int DosOpenProblem(std::string_view dosPath) {
  const int fd = OpenFile(dosPath, DosOpenMode::Read, nullptr);
  if (fd < 0) return errno;
  ::close(fd);
  return 0;
}

const char* DosErrorText(int error) {
  switch (error) {
    case ELOOP:
      return "Leads out of its folder through a symbolic link, which the game does not follow";
    case ENODEV:
      return "Is not a regular file";
    default:
      return std::strerror(error);
  }
}

bool DosRemove(std::string_view dosPath) {
  const auto host = ResolveDosPath(dosPath);
  std::error_code ec;
  return host && std::filesystem::remove(*host, ec);
}

bool DosRename(std::string_view fromDosPath, std::string_view toDosPath) {
  const auto from = ResolveDosPath(fromDosPath);
  const auto to = ResolveDosPath(toDosPath);
  if (!from || !to) return false;
  std::error_code ec;
  std::filesystem::rename(*from, *to, ec);
  // The reason stays where the callers look for it, as after the other file calls.
  if (ec) errno = ec.value();
  return !ec;
}

std::vector<std::string> DrivePathsNotFound() {
  std::vector<std::string> paths;
  for (const std::string& path : Search().firstMissed) {
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

void ResetDosFileState() {
  for (const int fd : Handles()) {
    if (fd >= 0) ::close(fd);
  }
  Handles().clear();
  Search() = DriveSearch{};
}

}  // namespace pc
