/*
 * Keeps two views of the mouse driver in step: the vector in low memory that a program inspects,
 * and the handler that answers its calls. The `MouseSetup` value decides both. The handler stays
 * registered under every setup and leaves the registers alone while no driver is loaded.
 */
#include "pc/mouse.h"

#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/power_on.h"

namespace pc {
namespace {

constexpr uint32_t kMouseVector = 0x33 * 4;
constexpr uint8_t kIret = 0xCF;
constexpr uint8_t kDriverFirstByte = 0xEB;  // the driver's entry begins with a jump

MouseSetup& Setup() {
  static MouseSetup setup = MouseSetup::IretVector;
  return setup;
}

bool DriverLoaded() {
  return Setup() == MouseSetup::DriverWithoutMouse || Setup() == MouseSetup::DriverWithMouse;
}

void WriteVector(uint32_t linear) {
  // The offset goes first, then the segment. FFF53h is stored as FFF5:0003, the same byte as
  // F000:FF53, and C8000h as C800:0000.
  Write16(kMouseVector, static_cast<uint16_t>(linear & 0xF));
  Write16(kMouseVector + 2, static_cast<uint16_t>(linear >> 4));
}

void Driver(Regs& regs, SRegs&, bool) {
  if (!DriverLoaded()) return;
  switch (regs.eax & 0xFFFF) {
    case 0x0000:
      if (Setup() == MouseSetup::DriverWithMouse) {
        regs.eax = 0xFFFF;
        regs.ebx = 2;
      } else {
        regs.eax = 0;
        regs.ebx = 0;
      }
      break;
    case 0x0003:  // buttons and position
    case 0x000B:  // motion counters since the last call
      regs.ebx = 0;
      regs.ecx = 0;
      regs.edx = 0;
      break;
    default:  // ranges, rates and sensitivity: accepted
      break;
  }
}

}  // namespace

void InstallMouse() {
  Write8(kBiosIret, kIret);
  Write8(kMouseDriverEntry, kDriverFirstByte);
  SetInterruptHandler(0x33, Driver);
  // Writes the vector for the setup in force, since memory does not hold it yet.
  SetMouseSetup(Setup());
}

void SetMouseSetup(MouseSetup setup) {
  Setup() = setup;
  switch (setup) {
    case MouseSetup::NullVector:
      WriteVector(0);
      break;
    case MouseSetup::IretVector:
      WriteVector(kBiosIret);
      break;
    default:
      WriteVector(kMouseDriverEntry);
      break;
  }
}

void ResetMouseState() {
  // Only the stored setup changes here; the vector follows when `InstallMouse` runs again.
  Setup() = MouseSetup::IretVector;
}

}  // namespace pc
