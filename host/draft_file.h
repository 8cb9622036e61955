// Files written whole or not at all. The bytes go first into a draft of their own beside the
// final name ("<path>.XXXXXX.part", the X's a random part, <path>'s last name cut where it
// would leave the draft's name too long), made anew with the mode any new file gets (0666 less
// the umask), and the draft is renamed onto the final name only once whole: whoever looks sees
// the earlier file or the whole new one, never a part. A link at the final name is followed, as
// a copy or an editor follows it: the draft is made beside the file it leads to and takes that
// file's place. Whatever else is there (a folder, a device, a pipe, a socket) is refused and
// left as it is.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <span>

namespace host {

struct DraftFailure {
  enum class Step { kLook, kMake, kWrite, kPlace };
  // Looking at what has the final name, making the draft, writing it, or renaming it into place.
  Step step = Step::kMake;
  // The system's error number; EEXIST where a device, a pipe or a socket is in the way.
  int error = 0;
  // What is in the way where looking refuses it: its kind (S_IFDIR for a name that ends in "/"),
  // 0 where a link cannot be followed.
  mode_t found = 0;
};

// The file a write to `path` replaces or makes: `path`, or where the links at it lead. False,
// with the step kLook in `failure` when given, where that is no regular file or a link cannot
// be followed; `final` is then the name it stopped at (`path` itself where the system's own
// link, /dev/stdout, leads it). A name that cannot be looked at at all (a missing folder) is left
// to the making of the draft to say.
bool FinalPath(const std::filesystem::path& path, std::filesystem::path* final,
               DraftFailure* failure = nullptr);

// Writes `bytes` to `path` through a draft; `flush` has them reach the disk (fsync) before the
// rename, so that a machine that stops just after still holds one file or the other whole.
// False when it cannot, with the step and the reason in `failure` when given: the draft is
// gone and `path` is as it was. One draft at a time: the program writes from one thread.
bool WriteWhole(const std::filesystem::path& path, std::span<const uint8_t> bytes, bool flush,
                DraftFailure* failure = nullptr);

// From here on SIGINT, SIGQUIT, SIGTERM and SIGHUP, whenever they come (blocked before, too),
// take away the draft of a WriteWhole under way and end the program by that signal, as if it
// had no handler of its own (SIGQUIT without a core file): its parent sees it killed by the
// signal. One that was ignored stays ignored: whoever started the program (nohup, a shell for
// a job in the background) set it aside.
void TakeDraftAwayOnSignals();

}  // namespace host
