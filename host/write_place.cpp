#include "host/write_place.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string_view>

namespace host {
namespace {

// As many links on one walk as the system itself follows.
constexpr int kMostLinks = 40;
// The inode of the process file system's top folder.
constexpr ino_t kProcTopInode = 1;

// A name still to walk, and the path it is spelt by.
struct Part {
  std::string name;
  std::filesystem::path shown;
};

// Puts the names of `words` (a path, or a link's words) ahead of those still to walk, each
// spelt as `base` (the folder the words are read from, as spelt) and the words up to it.
void WalkFirst(std::deque<Part>& parts, std::string_view words, const std::filesystem::path& base) {
  std::deque<Part> ahead;
  for (size_t start = 0; start < words.size();) {
    size_t end = words.find('/', start);
    if (end == std::string_view::npos) end = words.size();
    if (end > start) {
      const std::string_view spelt = words.substr(0, end);
      ahead.push_back({std::string(words.substr(start, end - start)),
                       words.front() == '/' ? std::filesystem::path(spelt) : base / spelt});
    }
    start = end + 1;
  }
  parts.insert(parts.begin(), ahead.begin(), ahead.end());
}

bool Failed(DraftFailure* failure, DraftFailure::Step step, int error, mode_t found = 0,
            DraftFailure::Link link = DraftFailure::Link::kNone) {
  if (failure) *failure = {step, error, found, link};
  return false;
}

// What is at the last name and is no regular file, refused by its kind.
bool InTheWay(DraftFailure* failure, mode_t mode) {
  return Failed(failure, DraftFailure::Step::kLook, S_ISDIR(mode) ? EISDIR : EEXIST, mode & S_IFMT);
}

// The process file system's own links (a descriptor, a current folder, a root, a program) lie
// below its top folder; the links in the top folder itself (self, thread-self, mounts) are
// words like any other link's.
bool HoldsDescriptorLinks(int folder, const struct stat& status) {
  struct statfs system {};
  return ::fstatfs(folder, &system) == 0 && system.f_type == PROC_SUPER_MAGIC &&
         status.st_ino != kProcTopInode;
}

Descriptor OpenPath(int folder, const char* name, int flags) {
  return Descriptor(::openat(folder, name, O_PATH | O_CLOEXEC | flags));
}

}  // namespace

bool LinkMayBeFollowed(mode_t folderMode, uid_t folderOwner, uid_t linkOwner, uid_t follower) {
  const bool shared = (folderMode & S_ISVTX) && (folderMode & S_IWOTH);
  return !shared || linkOwner == follower || linkOwner == folderOwner;
}

bool FindWritePlace(const std::filesystem::path& path, WritePlace* place, DraftFailure* failure) {
  using Step = DraftFailure::Step;
  *place = WritePlace{};
  place->shown = path;
  const std::string& text = path.native();
  if (text.empty()) return Failed(failure, Step::kMake, ENOENT);
  if (text.back() == '/') return Failed(failure, Step::kLook, EISDIR, S_IFDIR);
  Descriptor at = OpenPath(AT_FDCWD, text.front() == '/' ? "/" : ".", O_DIRECTORY);
  if (!at.valid()) return Failed(failure, Step::kMake, errno);
  std::deque<Part> parts;
  WalkFirst(parts, text, {});
  const uid_t follower = ::geteuid();
  int links = 0;
  // Each pass takes one name; the last one given ends the walk, so names are always left.
  for (;;) {
    place->shown = parts.back().shown;
    const Part part = std::move(parts.front());
    parts.pop_front();
    const bool last = parts.empty();
    if (part.name == "." || part.name == "..") {
      if (last) return Failed(failure, Step::kLook, EISDIR, S_IFDIR);
      if (part.name == ".") continue;
      // As the system takes it: the folder above the one reached, whatever led there.
      at = OpenPath(at.get(), "..", O_DIRECTORY);
      if (!at.valid()) return Failed(failure, Step::kMake, errno);
      continue;
    }
    struct stat folder {};
    if (::fstat(at.get(), &folder) != 0) return Failed(failure, Step::kMake, errno);
    Descriptor entry = OpenPath(at.get(), part.name.c_str(), O_NOFOLLOW);
    struct stat status {};
    if (!entry.valid() && !(last && errno == ENOENT)) return Failed(failure, Step::kMake, errno);
    if (entry.valid() && ::fstat(entry.get(), &status) != 0)
      return Failed(failure, Step::kMake, errno);
    if (S_ISLNK(status.st_mode)) {
      if (!LinkMayBeFollowed(folder.st_mode, folder.st_uid, status.st_uid, follower)) {
        place->shown = part.shown;
        return Failed(failure, Step::kLook, EACCES, 0, DraftFailure::Link::kOthers);
      }
      if (++links > kMostLinks) return Failed(failure, Step::kLook, ELOOP);
      if (HoldsDescriptorLinks(at.get(), folder)) {
        if (!last) {
          // On the way, such a link leads to a folder the system knows, as it follows it.
          at = OpenPath(at.get(), part.name.c_str(), O_DIRECTORY);
          if (!at.valid()) return Failed(failure, Step::kMake, errno);
          continue;
        }
        // At the end it is judged by what the system finds there, as it is opened.
        place->shown = path;
        place->descriptor = true;
        place->name = part.name;
        place->folder = std::move(at);
        if (::fstatat(place->folder.get(), part.name.c_str(), &place->found, 0) != 0)
          return Failed(failure, Step::kLook, errno);
        if (!S_ISREG(place->found.st_mode)) return InTheWay(failure, place->found.st_mode);
        return Failed(failure, Step::kLook, EEXIST, 0, DraftFailure::Link::kDescriptor);
      }
      char words[PATH_MAX];
      const ssize_t length = ::readlinkat(entry.get(), "", words, sizeof words);
      if (length < 0) return Failed(failure, Step::kLook, errno);
      if (static_cast<size_t>(length) == sizeof words)
        return Failed(failure, Step::kLook, ENAMETOOLONG);
      const std::string_view said(words, static_cast<size_t>(length));
      place->passed.push_back({folder.st_dev, folder.st_ino, part.name});
      if (last && said.ends_with('/')) {
        place->shown = part.shown.parent_path() / said;
        return Failed(failure, Step::kLook, EISDIR, S_IFDIR);
      }
      if (said.starts_with('/')) {
        at = OpenPath(AT_FDCWD, "/", O_DIRECTORY);
        if (!at.valid()) return Failed(failure, Step::kMake, errno);
      }
      WalkFirst(parts, said, part.shown.parent_path());
      continue;
    }
    if (!last) {
      if (!S_ISDIR(status.st_mode)) return Failed(failure, Step::kMake, ENOTDIR);
      at = std::move(entry);
      continue;
    }
    place->passed.push_back({folder.st_dev, folder.st_ino, part.name});
    place->name = part.name;
    place->found = status;
    place->folder = std::move(at);
    if (status.st_mode == 0 || S_ISREG(status.st_mode)) return true;
    return InTheWay(failure, status.st_mode);
  }
}

bool RemoveIfStill(int folder, const std::string& name, const struct stat& file) {
  struct stat now {};
  return ::fstatat(folder, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
         now.st_dev == file.st_dev && now.st_ino == file.st_ino &&
         ::unlinkat(folder, name.c_str(), 0) == 0;
}

std::string RefusedLinkWords(DraftFailure::Link link, const std::filesystem::path& at) {
  switch (link) {
    case DraftFailure::Link::kOthers:
      return at.string() +
             " is another user's link in a sticky folder that others may write, which is not "
             "followed";
    case DraftFailure::Link::kDescriptor:
      return at.string() + " names an open descriptor, not a file";
    case DraftFailure::Link::kNone:
      break;
  }
  return "";
}

}  // namespace host
