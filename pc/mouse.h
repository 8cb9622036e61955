// The INT 33h mouse driver and its place in the real-mode vector table. A program finds
// out whether a driver is loaded from the vector itself (INT 21h AX=3533h): null, or
// pointing at an IRET, means no driver. With a driver, AX=0000h (reset) answers AX = 0
// without a mouse, or AX = FFFFh and BX = 2 buttons with one; a mouse never moves and has
// no button down. Calls without a driver come back with the registers as they went in.
#pragma once

#include <cstdint>

namespace pc {

enum class MouseSetup {
  NullVector,          // nothing ever set the vector
  IretVector,          // the BIOS's do-nothing routine: no driver (power-on)
  DriverWithoutMouse,  // a driver loaded, nothing plugged in
  DriverWithMouse,     // a driver and a two-button mouse
};

// Where the vectors point: the BIOS's IRET (F000:FF53) and the driver's entry (C800:0000).
constexpr uint32_t kBiosIret = 0xFFF53;
constexpr uint32_t kMouseDriverEntry = 0xC8000;

void InstallMouse();
// Writes the INT 33h vector for `setup` and makes the driver answer accordingly.
void SetMouseSetup(MouseSetup setup);

}  // namespace pc
