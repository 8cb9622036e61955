// The real world under the stand-in machine. A program calls Start first: it puts every
// thread the program will have on one heap, reads the KREL_* settings (host/settings.h),
// installs the machine, maps the drives and the current directory, sets the clock and hooks
// the host into the service point and the presented frames. A wrong setting ends the program
// with a message and exit code 1, as does a window KREL_HOST=window asks for that cannot open.
// A window guessed from DISPLAY or WAYLAND_DISPLAY that cannot open ends it with exit code 4,
// before anything runs or is written, saying why and that KREL_HOST=headless runs without
// one: the play command takes 4 to mean "no display to play on" and runs headless instead.
//   Headless: virtual clock; scripted input; PNG captures; the sound output into a WAV
//   file (or dropped); the run limit.
//   Window: real clock; an SDL window showing the adapter's picture at 4:3, keyboard,
//   joystick and sound; closing the window ends the program. Scripted input, captures
//   and the run limit work here too; a WAV file is refused, the sound goes to the speakers.
//   An X display whose connection breaks under the game ends it with 1, after one line
//   that says so.
// The program ends through pc::EndProgram, which lets the host finish its files first. A
// picture or sound of the host's own that could not be written turns the normal end (0)
// into exit code 3, after the first failure and the count of the others have been said.
// SIGTERM, SIGINT, SIGHUP, SIGQUIT and a closed window ask it to quit: the host answers at
// its next service point with the program's quit routine (the game's own quit), then
// EndProgram(0). A run a signal ended that way is a part-run: it ends with 128 + the
// signal's number (130 for SIGINT, 143 for SIGTERM, 129 for SIGHUP, 131 for SIGQUIT), before
// exit code 3, and says at what game time it was cut; a closed window ends with 0. A second
// signal that comes before the host has taken the first (the program is stuck, say on a
// display that stopped answering) ends it at once from the handler, with 128 + that
// signal's number, the WAV file's header made true first (host/quit_signals.h).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace host {

void Start(std::string_view programName);

// Undoes Start without ending the process: the window (and SDL with it) and the WAV file
// are closed, the hooks taken out. The test programs call it after every test, so no
// window thread outlives the test that opened it.
void Stop();

// Where memory ran out and nothing could go on without it: says so in one line
// ("<program>: not enough memory to go on") and ends the program with 1 through
// pc::EndProgram, whose own end, if memory fails it too, is cut short rather than crash.
[[noreturn]] void EndForWantOfMemory();

// Called at every presented frame with its number (from 1), after its capture: a test that
// runs the whole program reads the game's state there. Start and Stop leave it in place.
void SetFrameWatcher(std::function<void(uint64_t frame)> watcher);

// How the program quits when asked to from outside. It runs once, at a service point. It
// returns only when the program is already ending by itself, which then goes on as it was;
// without a routine the ask ends the program at once, as EndProgram(0) does. Start and Stop
// leave it in place.
void SetQuitRoutine(std::function<void()> quit);

}  // namespace host
