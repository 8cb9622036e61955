// Asks from outside to end the program: SIGTERM, SIGINT, SIGHUP and SIGQUIT. The handlers
// only note the first ask; the host takes it at its next service point, where the game can
// end through its own quit, never in the middle of whatever the signal interrupted. A
// program stuck where it never comes to a service point (a display that stopped answering)
// would never end that way: a second ask that comes before the first was taken ends it at
// once, from the handler, with 128 + that signal's number and one line that says so. Once
// the first is taken, later asks are passed by.
#pragma once

#include <string_view>

namespace host {

// An ask ends the program as an interrupted command ends: 128 and the signal's number.
constexpr int kSignalExitCodeBase = 128;

// Takes over the four signals (again after a RemoveQuitSignals) and forgets any earlier ask;
// one that was ignored when the program started stays ignored.
// The program's name begins the line said when a second ask ends it at once; `lastAct`, when
// not null, runs just before: what must be done first, such as making a file's header true.
// It runs inside a signal handler, so it may only do what a handler may.
void InstallQuitSignals(std::string_view programName, void (*lastAct)());
// Gives the signals back to whatever handled them before.
void RemoveQuitSignals();
// The first of the signals to arrive since InstallQuitSignals, taken for the answer: it is
// given once, and every signal after it is passed by. 0 while none has come or once taken.
int TakeQuitSignal();
// "SIGTERM", "SIGINT", "SIGHUP" or "SIGQUIT".
const char* QuitSignalName(int signal);

}  // namespace host
