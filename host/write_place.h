// Where a write to a name lands. The name is walked one part at a time from a folder held
// open, as the system walks it, so that what is looked at is what is written, however long
// after: the result is the last folder, held, and the last name in it. Every link on the way
// is followed only where the system's rule for links in shared folders (/tmp) would let us
// follow it, whatever the machine's own setting of that rule says: in a folder with the sticky
// bit that others may write, a link is followed only when it is ours or the folder owner's.
// Otherwise anyone who may write there could lead our write onto any file we may write. A link
// of the system's own to an open descriptor (/dev/stdout, /proc/self/fd/N) names no place
// where a new file can be put beside it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/descriptor.h"

namespace host {

struct DraftFailure {
  enum class Step { kLook, kMake, kWrite, kPlace };
  // Looking at what has the final name, making the draft, writing it, or renaming it into place.
  Step step = Step::kMake;
  // The system's error number; EEXIST where a device, a pipe or a socket is in the way, EACCES
  // for a link refused for whose it is.
  int error = 0;
  // What is in the way where looking refuses it: its kind (S_IFDIR for a name that ends in "/"),
  // 0 where a link cannot be followed.
  mode_t found = 0;
  // A link that looking stopped at for what it is rather than for where it leads: another
  // user's in a shared folder, or the system's own to an open descriptor (a regular file; one
  // to anything else is said by its kind in `found`).
  enum class Link { kNone, kOthers, kDescriptor };
  Link link = Link::kNone;
};

// The rule for a link in a shared folder: one in a folder with the sticky bit and write for
// others is followed only where it is the follower's or the folder owner's; any other is.
bool LinkMayBeFollowed(mode_t folderMode, uid_t folderOwner, uid_t linkOwner, uid_t follower);

// A name in a folder, the folder known by its device and inode: the same however it is spelt.
struct FolderName {
  dev_t device = 0;
  ino_t folder = 0;
  std::string name;
  bool operator==(const FolderName&) const = default;
};

struct WritePlace {
  Descriptor folder;  // the last folder, held (O_PATH)
  std::string name;   // the last name, in it
  // What has that name: st_mode 0 where nothing has.
  struct stat found {};
  // The last name is the system's own link to an open descriptor, in `folder`.
  bool descriptor = false;
  // The name as the user would spell it: the path given, with a link at its end replaced by
  // where it leads, again for each link at the end after it. Where looking stopped at a link
  // it does not follow, that link.
  std::filesystem::path shown;
  // Each link followed on the way and the last name: whatever spells them, the write lands
  // through these.
  std::vector<FolderName> passed;
};

// Finds where a write to `path` lands: true where that is a regular file or nothing yet. False,
// with the step in `failure` when given, where it is anything else (kLook: `found`, `error`
// and `link` say what), where a link cannot be followed (kLook), or where a folder on the way
// cannot be reached (kMake: the making of a file there would fail the same way). `place` is
// filled as far as the walk went; where it stopped at the last name, its folder is held.
bool FindWritePlace(const std::filesystem::path& path, WritePlace* place,
                    DraftFailure* failure = nullptr);

// Removes `name` from `folder` where it is still the file `file` describes (device and inode),
// never anything put there since, nor a link to it: true when removed.
bool RemoveIfStill(int folder, const std::string& name, const struct stat& file);

// Words for a link looking stopped at for what it is (DraftFailure::Link), named `at`:
// "... is another user's link in a sticky folder that others may write, which is not followed".
std::string RefusedLinkWords(DraftFailure::Link link, const std::filesystem::path& at);

}  // namespace host
