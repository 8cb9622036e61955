#include "host/quit_signals.h"

#include <csignal>
#include <iterator>

namespace host {
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

volatile std::sig_atomic_t signalled = 0;
bool installed = false;
struct sigaction before[std::size(kSignals)];

// Runs at any instruction of the program: it may only set the flag.
void NoteSignal(int) {
  signalled = 1;
}

}  // namespace

void InstallQuitSignals() {
  RemoveQuitSignals();
  signalled = 0;
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // the host's file calls go on where the signal met them
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &action, &before[i]);
  installed = true;
}

void RemoveQuitSignals() {
  if (!installed) return;
  for (size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &before[i], nullptr);
  installed = false;
}

bool QuitSignalled() {
  return signalled != 0;
}

}  // namespace host
