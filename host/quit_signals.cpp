#include "host/quit_signals.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <iterator>

#include "host/error_output.h"

namespace host {
namespace {

struct QuitSignalKind {
  int number;
  const char* name;
};

// SIGQUIT (Ctrl-\) is one more way to quit, not a request for a core dump.
constexpr QuitSignalKind kSignals[] = {
    {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

// The ask once the host has taken it.
constexpr int kTaken = -1;

// 0, the first signal's number, or kTaken. The handlers run on whatever thread the signal
// meets (SDL has threads of its own), so it changes only by compare-and-swap.
std::atomic<int> ask{0};
std::atomic<void (*)()> lastAct{nullptr};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<void (*)()>::is_always_lock_free);

bool installed = false;
struct sigaction before[std::size(kSignals)];
// The handler may not reach for a std::string; the name is kept in a plain buffer.
char programName[64];

// A line the handler builds without the library's formatting, which may take a lock or
// memory.
class SignalLine {
 public:
  SignalLine& operator<<(const char* words) {
    while (*words && used_ < sizeof text_) text_[used_++] = *words++;
    return *this;
  }
  SignalLine& operator<<(int number) {
    char digits[12];
    int count = 0;
    do {
      digits[count++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number > 0);
    while (count > 0 && used_ < sizeof text_) text_[used_++] = digits[--count];
    return *this;
  }
  std::string_view text() const { return {text_, used_}; }

 private:
  char text_[256];
  size_t used_ = 0;
};

// A second ask before the host took the first: the program may be stuck where it never
// comes back to the host (a display that stopped answering), so it ends here and now.
[[noreturn]] void EndAtOnce(int first, int second) {
  if (void (*act)() = lastAct.load()) act();
  const int code = kSignalExitCodeBase + second;
  SignalLine line;
  line << programName << ": " << QuitSignalName(second);
  if (first == second)
    line << " came again before the game could act on the first";
  else
    line << " came after " << QuitSignalName(first) << ", before the game could act on it";
  line << ": the program ends at once with " << code << "\n";
  SayOnErrorOutput(line.text());
  ::_exit(code);
}

void NoteSignal(int number) {
  int seen = 0;
  if (ask.compare_exchange_strong(seen, number) || seen == kTaken) return;
  EndAtOnce(seen, number);
}

}  // namespace

void InstallQuitSignals(std::string_view name, void (*act)()) {
  RemoveQuitSignals();
  const size_t length = std::min(name.size(), sizeof programName - 1);
  std::copy_n(name.begin(), length, programName);
  programName[length] = '\0';
  lastAct = act;
  ask = 0;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  for (const QuitSignalKind& s : kSignals) sigaddset(&action.sa_mask, s.number);
  action.sa_flags = SA_RESTART;  // the host's file calls go on where the signal met them
  // One its starter ignored (nohup, a shell for a job in the background) stays ignored.
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i].number, nullptr, &before[i]);
    if (before[i].sa_handler != SIG_IGN) sigaction(kSignals[i].number, &action, nullptr);
  }
  installed = true;
  // The play command starts the game with these blocked, so that none is lost before the
  // handlers are in place: one that came meanwhile is taken now.
  pthread_sigmask(SIG_UNBLOCK, &action.sa_mask, nullptr);
}

void RemoveQuitSignals() {
  if (!installed) return;
  for (size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i].number, &before[i], nullptr);
  installed = false;
}

int TakeQuitSignal() {
  int seen = ask.load();
  while (seen > 0 && !ask.compare_exchange_weak(seen, kTaken)) {
  }
  return std::max(seen, 0);
}

const char* QuitSignalName(int signal) {
  for (const QuitSignalKind& s : kSignals)
    if (s.number == signal) return s.name;
  return "a signal";
}

}  // namespace host
