#include "pc/drives.h"

#include <fcntl.h>
#if defined(__linux__)
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <string>
#include <vector>

#include "pc/power_on.h"
#include "pc/text.h"

namespace pc {
namespace {

struct DriveState {
  std::array<std::optional<std::filesystem::path>, 26> drives;
  std::optional<std::filesystem::path> currentDirectory;
};

DriveState& D() {
  static DriveState state;
  return state;
}

int DriveIndex(char letter) {
  const int c = std::toupper(static_cast<unsigned char>(letter));
  return (c >= 'A' && c <= 'Z') ? c - 'A' : -1;
}

// An entry of a folder, and whether it is a symbolic link (which could lead out of it).
struct FoundEntry {
  std::filesystem::path path;
  bool link;
};

// The entry of `dir` whose name matches `name` ignoring case, exact spelling first.
std::optional<FoundEntry> FindEntry(const std::filesystem::path& dir, const std::string& name) {
  std::error_code ec;
  const std::filesystem::path exact = dir / name;
  const std::filesystem::file_status status = std::filesystem::symlink_status(exact, ec);
  if (!ec && std::filesystem::exists(status))
    return FoundEntry{exact, std::filesystem::is_symlink(status)};
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (SameIgnoringCase(entry.path().filename().string(), name)) {
      std::error_code linkError;
      return FoundEntry{entry.path(), entry.is_symlink(linkError) || linkError};
    }
  }
  return std::nullopt;
}

}  // namespace

void MapDrive(char letter, const std::filesystem::path& folder) {
  const int i = DriveIndex(letter);
  if (i >= 0) D().drives[i] = folder;
}

void UnmapDrive(char letter) {
  const int i = DriveIndex(letter);
  if (i >= 0) D().drives[i].reset();
}

bool IsDriveMapped(char letter) {
  const int i = DriveIndex(letter);
  return i >= 0 && D().drives[i].has_value();
}

void SetCurrentDirectoryFolder(const std::filesystem::path& folder) {
  D().currentDirectory = folder;
}

namespace {

// A DOS path taken apart: the host folder it starts from and its components.
struct DosPathParts {
  std::filesystem::path root;
  std::vector<std::string> parts;
};

std::optional<DosPathParts> SplitDosPath(std::string_view dosPath) {
  std::optional<std::filesystem::path> root;
  std::string_view rest = dosPath;
  if (rest.size() >= 2 && rest[1] == ':') {
    const int i = DriveIndex(rest[0]);
    if (i < 0 || !D().drives[i]) return std::nullopt;
    root = D().drives[i];
    rest.remove_prefix(2);
  } else {
    root = D().currentDirectory;
  }
  if (!root) return std::nullopt;

  DosPathParts split{*root, {}};
  std::string part;
  for (char c : rest) {
    if (c == '\\' || c == '/') {
      if (!part.empty()) split.parts.push_back(part);
      part.clear();
    } else if (c == '\0') {
      return std::nullopt;
    } else {
      part += c;
    }
  }
  if (!part.empty()) split.parts.push_back(part);
  if (split.parts.empty()) return std::nullopt;
  for (const std::string& p : split.parts) {
    if (p == "." || p == "..") return std::nullopt;
  }
  return split;
}

// Follows `parts` [0, count) from `host` on, matching each ignoring case; `links` is set
// when a symbolic link was met.
void WalkParts(std::filesystem::path& host, const std::vector<std::string>& parts, size_t from,
               size_t count, bool& links) {
  for (size_t k = from; k < count; ++k) {
    if (auto found = FindEntry(host, parts[k])) {
      host = found->path;
      links = links || found->link;
    } else {
      host /= parts[k];
    }
  }
}

// Without a link on the way the path stays inside the folder; a symbolic link inside it
// could still point out of it.
bool StaysInside(const std::filesystem::path& root, const std::filesystem::path& host,
                 bool links) {
  if (!links) return true;
  std::error_code ec;
  const auto canonicalRoot = std::filesystem::weakly_canonical(root, ec);
  const auto canonicalHost = std::filesystem::weakly_canonical(host, ec);
  if (ec) return false;
  auto [rootEnd, unused] = std::mismatch(canonicalRoot.begin(), canonicalRoot.end(),
                                         canonicalHost.begin(), canonicalHost.end());
  (void)unused;
  return rootEnd == canonicalRoot.end();
}

// Opens `host` in one call when no component of it is a symbolic link, or gives -1. Where
// the host cannot say so in one call it always gives -1, and the caller looks at each part.
int OpenWithoutLinks(const std::filesystem::path& host, int flags) {
#if defined(__linux__) && defined(SYS_openat2)
  static bool available = true;
  if (!available) return -1;
  open_how how{};
  how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_NO_SYMLINKS;
  const long fd = ::syscall(SYS_openat2, AT_FDCWD, host.c_str(), &how, sizeof how);
  if (fd < 0 && errno == ENOSYS) available = false;  // a host too old for it
  return static_cast<int>(fd);
#else
  (void)host;
  (void)flags;
  return -1;
#endif
}

}  // namespace

std::optional<std::filesystem::path> ResolveDosPath(std::string_view dosPath) {
  auto split = SplitDosPath(dosPath);
  if (!split) return std::nullopt;
  std::filesystem::path host = split->root;
  bool links = false;
  WalkParts(host, split->parts, 0, split->parts.size(), links);
  if (!StaysInside(split->root, host, links)) return std::nullopt;
  return host;
}

int OpenDosPath(std::string_view dosPath, int flags) {
  auto split = SplitDosPath(dosPath);
  if (!split) {
    errno = ENOENT;
    return -1;
  }
  // A path spelt as it stands on the host, with no link on the way, needs no look before
  // it is opened; anything else (another spelling, a link, a new file) is searched for.
  if (!(flags & O_CREAT)) {
    std::filesystem::path spelt = split->root;
    for (const std::string& part : split->parts) spelt /= part;
    const int fd = OpenWithoutLinks(spelt, flags);
    if (fd >= 0) return fd;
  }
  std::filesystem::path host = split->root;
  bool links = false;
  const size_t last = split->parts.size() - 1;
  WalkParts(host, split->parts, 0, last, links);
  // A name spelt as it stands on the host that is not a link needs no look before it is
  // opened: O_NOFOLLOW refuses a link, and a missing name falls back to the search.
  if (!links && !(flags & O_CREAT)) {
    const int fd = ::open((host / split->parts[last]).c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0 || (errno != ENOENT && errno != ELOOP)) return fd;
  }
  WalkParts(host, split->parts, last, last + 1, links);
  // A link that leads out of the drive's folder is refused as the host refuses a file.
  if (!StaysInside(split->root, host, links)) {
    errno = EACCES;
    return -1;
  }
  return ::open(host.c_str(), flags | O_CLOEXEC, 0666);
}

void ResetDriveState() {
  D() = DriveState{};
}

}  // namespace pc
