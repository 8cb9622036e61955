#include "host/quit_signals.h"

#include <csignal>
#include <iterator>

namespace host {
namespace {

struct QuitSignalKind {
  int number;
  const char* name;
};

// SIGQUIT (Ctrl-\) is one more way to quit, not a request for a core dump.
constexpr QuitSignalKind kSignals[] = {
    {SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}, {SIGQUIT, "SIGQUIT"}};

volatile std::sig_atomic_t signalled = 0;
bool installed = false;
struct sigaction before[std::size(kSignals)];

// Runs at any instruction of the program: it may only note the signal. The first one is
// the one the run ends by; the others are blocked while it runs, so none overwrites it.
void NoteSignal(int number) {
  if (signalled == 0) signalled = number;
}

}  // namespace

void InstallQuitSignals() {
  RemoveQuitSignals();
  signalled = 0;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  for (const QuitSignalKind& s : kSignals) sigaddset(&action.sa_mask, s.number);
  action.sa_flags = SA_RESTART;  // the host's file calls go on where the signal met them
  for (size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i].number, &action, &before[i]);
  installed = true;
}

void RemoveQuitSignals() {
  if (!installed) return;
  for (size_t i = 0; i < std::size(kSignals); ++i)
    sigaction(kSignals[i].number, &before[i], nullptr);
  installed = false;
}

int QuitSignal() {
  return signalled;
}

const char* QuitSignalName(int signal) {
  for (const QuitSignalKind& s : kSignals)
    if (s.number == signal) return s.name;
  return "a signal";
}

}  // namespace host
