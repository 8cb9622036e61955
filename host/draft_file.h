// Files written whole or not at all. The bytes go first into a draft of their own beside the
// final name ("<name>.XXXXXX.part", the X's a random part, the name cut where it would leave
// the draft's name too long), and the draft is renamed onto the final name only once whole:
// whoever looks sees the earlier file or the whole new one, never a part. Where the write lands
// is found first (FindWritePlace), and the draft is made and renamed in the folder found, held
// open from the look to the rename. A link at the final name is followed where the rule for
// links in shared folders lets us follow it: the draft is made beside the file it leads to and
// takes that file's place, the link left a link. The file replaced is replaced, not written
// over: the new one takes its permission bits and, where we may give them (as root, or as its
// owner for its group), its owner and group; another name of it (a hard link) keeps the earlier
// bytes. A new file gets the mode any new file gets (0666 less the umask). Whatever else is at
// the name (a folder, a device, a pipe, a socket, the system's own name of an open descriptor
// such as /dev/stdout) is refused and left as it is.
#pragma once

#include <cstdint>
#include <span>

#include "host/write_place.h"

namespace host {

// A draft beside a place's name, made, then renamed onto the name or dropped. While it is
// there it is known to TakeDraftsAway. Two may be there at once: a whole file's and the sound
// file's (WavFile).
class Draft {
 public:
  Draft() = default;
  Draft(const Draft&) = delete;
  Draft& operator=(const Draft&) = delete;
  ~Draft() { Drop(); }

  // Makes the draft beside `place`'s name (which must stay as it is until the draft is placed
  // or dropped), with the mode of the file it replaces, and its owner and group where we may
  // give them, or the mode of any new file. Its descriptor, open for writing, or -1 with errno
  // set.
  int Make(const WritePlace& place);
  // Renames the draft onto the name; false, with errno set, where it cannot (it is still there).
  bool Place();
  // Removes the draft, if it is still there.
  void Drop();
  // A draft is there, made and neither placed nor dropped.
  bool IsMade() const { return slot_ >= 0; }

 private:
  int slot_ = -1;
  int folder_ = -1;
  std::string name_;
};

// Writes `bytes` to the place found for a name through a draft; `flush` has them reach the disk
// (fsync) before the rename, so that a machine that stops just after still holds one file or
// the other whole. False when it cannot, with the step and the reason in `failure` when given:
// the draft is gone and the place is as it was.
bool WriteWhole(const WritePlace& place, std::span<const uint8_t> bytes, bool flush,
                DraftFailure* failure = nullptr);

// Removes every draft that is there. Safe in a signal handler: for a program about to end at
// once.
void TakeDraftsAway();

// From here on SIGINT, SIGQUIT, SIGTERM and SIGHUP, whenever they come (blocked before, too),
// take away the drafts that are there and end the program by that signal, as if it had no
// handler of its own (SIGQUIT without a core file): its parent sees it killed by the signal.
// One that was ignored stays ignored: whoever started the program (nohup, a shell for a job in
// the background) set it aside.
void TakeDraftAwayOnSignals();

}  // namespace host
