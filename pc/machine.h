// The stand-in machine as a whole: installs every core device and service model, and the
// one way a program ends.
#pragma once

#include <functional>

namespace pc {

// DPMI, DOS and BIOS clock services, the mouse driver, the interrupt controller, the
// keyboard controller, the game port, the video and VESA BIOS, the VGA registers and the
// CD-ROM extensions (no CD drive until one is attached). Installing twice changes nothing.
void InstallMachine();

// The host's last words before the program ends (flush captures, close the window).
void SetEndHook(std::function<void()> hook);

// Ends the program with `exitCode` after the end hook has run.
[[noreturn]] void EndProgram(int exitCode);

}  // namespace pc
