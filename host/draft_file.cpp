#include "host/draft_file.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The draft being written, for the signal handler, which may not reach for a std::string.
// It is set only while the draft is there and is ours: the signals are held off around the
// create that makes it and the rename that ends it, so that no handler sees one without the
// other.
char draftPath[4096];
volatile sig_atomic_t draftKept = 0;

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
  if (draftKept) ::unlink(draftPath);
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

// Makes the draft beside `path` and records it for the handler, all with the signals held off.
// The descriptor, or -1 with errno set.
int MakeDraft(const std::filesystem::path& path) {
  // A final name that leaves no room for the draft's ending gives the draft only its start.
  const std::string ending = ".XXXXXX.part";
  std::string name = path.filename().string();
  if (name.size() > NAME_MAX - ending.size()) name.resize(NAME_MAX - ending.size());
  const std::string start = (path.parent_path() / name).string() + ".";
  constexpr int kTries = 100;
  for (int i = 0; i < kTries; ++i) {
    const std::string draft = start + RandomPart() + ".part";
    if (draft.size() >= sizeof draftPath) {
      errno = ENAMETOOLONG;
      return -1;
    }
    const QuitSignalsHeld held;
    const int fd = ::open(draft.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      std::memcpy(draftPath, draft.c_str(), draft.size() + 1);
      draftKept = 1;
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

void DropDraft() {
  const QuitSignalsHeld held;
  ::unlink(draftPath);
  draftKept = 0;
}

bool Failed(DraftFailure* failure, DraftFailure::Step step, int error, mode_t found = 0) {
  if (failure) *failure = {step, error, found};
  return false;
}

}  // namespace

bool FinalPath(const std::filesystem::path& path, std::filesystem::path* final,
               DraftFailure* failure) {
  // As many links in a row as the system itself follows.
  constexpr int kMostLinks = 40;
  std::filesystem::path at = path;
  for (int links = 0;; ++links) {
    *final = at;
    if (!at.has_filename()) return Failed(failure, DraftFailure::Step::kLook, EISDIR, S_IFDIR);
    struct stat status {};
    if (::lstat(at.c_str(), &status) != 0) {
      // Words that lead nowhere where the system's own following finds something: one of its
      // own links (/dev/stdout, to a pipe or a terminal), judged by what the system finds.
      struct stat found {};
      if (links == 0 || ::stat(path.c_str(), &found) != 0) return true;
      *final = path;
      if (S_ISREG(found.st_mode)) return Failed(failure, DraftFailure::Step::kLook, ENOENT);
      return Failed(failure, DraftFailure::Step::kLook, S_ISDIR(found.st_mode) ? EISDIR : EEXIST,
                    found.st_mode & S_IFMT);
    }
    if (S_ISREG(status.st_mode)) return true;
    if (!S_ISLNK(status.st_mode)) {
      return Failed(failure, DraftFailure::Step::kLook, S_ISDIR(status.st_mode) ? EISDIR : EEXIST,
                    status.st_mode & S_IFMT);
    }
    if (links == kMostLinks) return Failed(failure, DraftFailure::Step::kLook, ELOOP);
    char target[PATH_MAX];
    const ssize_t length = ::readlink(at.c_str(), target, sizeof target);
    if (length < 0) return Failed(failure, DraftFailure::Step::kLook, errno);
    if (static_cast<size_t>(length) == sizeof target)
      return Failed(failure, DraftFailure::Step::kLook, ENAMETOOLONG);
    at = at.parent_path() / std::string_view(target, static_cast<size_t>(length));
  }
}

bool WriteWhole(const std::filesystem::path& path, std::span<const uint8_t> bytes, bool flush,
                DraftFailure* failure) {
  std::filesystem::path final;
  if (!FinalPath(path, &final, failure)) return false;
  const int fd = MakeDraft(final);
  if (fd < 0) return Failed(failure, DraftFailure::Step::kMake, errno);
  int error = WriteAll(fd, bytes.data(), bytes.size());
  if (error == 0 && flush && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    DropDraft();
    return Failed(failure, DraftFailure::Step::kWrite, error);
  }
  {
    const QuitSignalsHeld held;
    if (::rename(draftPath, final.c_str()) == 0) {
      draftKept = 0;
      return true;
    }
    error = errno;
  }
  DropDraft();
  return Failed(failure, DraftFailure::Step::kPlace, error);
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
