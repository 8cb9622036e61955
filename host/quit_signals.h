// Asks from outside to end the program: SIGTERM, SIGINT, SIGHUP and SIGQUIT. The handlers
// only note the ask; the host answers it at its next service point, where the game can end
// through its own quit, never in the middle of whatever the signal interrupted.
#pragma once

namespace host {

// Takes over the four signals (again after a RemoveQuitSignals) and forgets any earlier ask.
void InstallQuitSignals();
// Gives the signals back to whatever handled them before.
void RemoveQuitSignals();
// The first of the signals to arrive since InstallQuitSignals; 0 while none has.
int QuitSignal();
// "SIGTERM", "SIGINT", "SIGHUP" or "SIGQUIT".
const char* QuitSignalName(int signal);

}  // namespace host
