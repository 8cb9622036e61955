#include "host/draft_file.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <string>

#include "host/write_all.h"

namespace host {
namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};

// The drafts there, for the signal handlers, which may not reach for a std::string: the held
// folder of each, or -1, and its name. A slot is taken and given back only with the signals
// held off, around the create that makes its draft and the rename or removal that ends it,
// so that no handler sees one without the other.
struct DraftSlot {
  std::atomic<int> folder{-1};
  char name[NAME_MAX + 1];
};
static_assert(std::atomic<int>::is_always_lock_free);
DraftSlot slots[2];

sigset_t QuitSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kQuitSignals) sigaddset(&set, signal);
  return set;
}

// Holds the quit signals off for as long as it lives; one that comes meanwhile is handled
// once it goes.
class QuitSignalsHeld {
 public:
  QuitSignalsHeld() {
    const sigset_t set = QuitSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, &before_);
  }
  ~QuitSignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  QuitSignalsHeld(const QuitSignalsHeld&) = delete;
  QuitSignalsHeld& operator=(const QuitSignalsHeld&) = delete;

 private:
  sigset_t before_;
};

// Runs with every quit signal held off (the action's mask), so that a second one cannot cut
// in before the first has ended the program.
void TakeDraftAwayAndEnd(int signal) {
  TakeDraftsAway();
  // SIGQUIT (Ctrl-\) is one more way to stop, not a request for a core file, in the user's
  // folder or handed to a program the system names for them: a process that may not be dumped
  // leaves none anywhere, whatever the user's core limit.
  if (signal == SIGQUIT) ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  struct sigaction plain {};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(signal, &plain, nullptr);
  ::raise(signal);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
}

// Six letters or digits that no earlier draft is likely to have had: from the kernel's random
// numbers, or from the clock and the process number where it has none to give.
std::string RandomPart() {
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    bits = static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
           (static_cast<uint64_t>(::getpid()) << 40);
  }
  std::string part;
  for (int i = 0; i < 6; ++i, bits /= sizeof kLetters - 1) {
    part += kLetters[bits % (sizeof kLetters - 1)];
  }
  return part;
}

// Gives the new file what the replaced one had: its permission bits, and its owner and group
// where we may (root may give any; an owner may give his file another of his groups). Never
// the set-user or set-group bits, which would make our bytes run as someone. Not being let
// give the owner is no failure: the file is written all the same, as ours.
int TakeOnFrom(int fd, const struct stat& replaced) {
  const uid_t us = ::geteuid();
  if (us == 0 || us == replaced.st_uid) {
    [[maybe_unused]] const int given =
        ::fchown(fd, us == 0 ? replaced.st_uid : static_cast<uid_t>(-1), replaced.st_gid);
  }
  return ::fchmod(fd, replaced.st_mode & 0777) == 0 ? 0 : errno;
}

bool Failed(DraftFailure* failure, DraftFailure::Step step, int error) {
  if (failure) *failure = {step, error};
  return false;
}

}  // namespace

int Draft::Make(const WritePlace& place) {
  Drop();
  const bool replaces = S_ISREG(place.found.st_mode);
  // Never more open than the file it replaces, even while it is written.
  const mode_t mode = replaces ? place.found.st_mode & 0777 : 0666;
  // A final name that leaves no room for the draft's ending gives the draft only its start.
  const std::string ending = ".XXXXXX.part";
  const std::string start =
      place.name.substr(0, std::min(place.name.size(), NAME_MAX - ending.size())) + ".";
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    const std::string name = start + RandomPart() + ".part";
    const QuitSignalsHeld held;
    int slot = 0;
    while (slot < 2 && slots[slot].folder.load() >= 0) ++slot;
    if (slot == 2) {
      errno = EBUSY;
      return -1;
    }
    const int fd =
        ::openat(place.folder.get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    std::memcpy(slots[slot].name, name.c_str(), name.size() + 1);
    slots[slot].folder = place.folder.get();
    slot_ = slot;
    folder_ = place.folder.get();
    name_ = place.name;
    if (const int error = replaces ? TakeOnFrom(fd, place.found) : 0) {
      ::close(fd);
      Drop();
      errno = error;
      return -1;
    }
    return fd;
  }
  return -1;
}

bool Draft::Place() {
  const QuitSignalsHeld held;
  if (::renameat(folder_, slots[slot_].name, folder_, name_.c_str()) != 0) return false;
  slots[slot_].folder = -1;
  slot_ = -1;
  return true;
}

void Draft::Drop() {
  if (slot_ < 0) return;
  const QuitSignalsHeld held;
  ::unlinkat(folder_, slots[slot_].name, 0);
  slots[slot_].folder = -1;
  slot_ = -1;
}

bool WriteWhole(const WritePlace& place, std::span<const uint8_t> bytes, bool flush,
                DraftFailure* failure) {
  Draft draft;
  const int fd = draft.Make(place);
  if (fd < 0) return Failed(failure, DraftFailure::Step::kMake, errno);
  int error = WriteAll(fd, bytes.data(), bytes.size());
  if (error == 0 && flush && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) return Failed(failure, DraftFailure::Step::kWrite, error);
  if (!draft.Place()) return Failed(failure, DraftFailure::Step::kPlace, errno);
  return true;
}

void TakeDraftsAway() {
  for (DraftSlot& slot : slots) {
    const int folder = slot.folder.load();
    if (folder >= 0) ::unlinkat(folder, slot.name, 0);
  }
}

void TakeDraftAwayOnSignals() {
  struct sigaction action {};
  action.sa_handler = TakeDraftAwayAndEnd;
  action.sa_mask = QuitSignalSet();
  action.sa_flags = SA_RESTART;
  for (const int signal : kQuitSignals) {
    struct sigaction before {};
    if (sigaction(signal, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    sigaction(signal, &action, nullptr);
  }
  // One that came while they were blocked is taken now; an ignored one is dropped.
  pthread_sigmask(SIG_UNBLOCK, &action.sa_mask, nullptr);
}

}  // namespace host
