// The stand-in machine as a whole: installs every core device and service model, and the
// one way a program ends.
#pragma once

#include <functional>

namespace pc {

// DPMI, DOS and BIOS clock services, the mouse driver, the interrupt controller, the
// keyboard controller, the game port, the video and VESA BIOS, the VGA registers and the
// CD-ROM extensions (no CD drive until one is attached). Installing twice changes nothing.
void InstallMachine();

// Puts the whole machine back to power-on: every event, device, service, mapped drive, open
// file, fault switch and hook is forgotten, memory is cleared, and the machine is installed
// afresh. The test programs call it before every test, so a run of one test program in one
// process gives the same results as a run of each test on its own.
void ResetMachine();

// The host's last words before the program ends (flush captures, close the window), told
// the exit code the program asks for; it returns the code the program ends with.
void SetEndHook(std::function<int(int exitCode)> hook);

// Ends the program with `exitCode` after the end hook has run.
[[noreturn]] void EndProgram(int exitCode);

}  // namespace pc
