#include "pc/mouse.h"

#include "pc/faults.h"
#include "pc/interrupts.h"

namespace pc {
namespace {

void Driver(Regs& regs, SRegs&, bool) {
  switch (regs.eax & 0xFFFF) {
    case 0x0000:
      if (FaultActive("mouse-present")) {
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
  SetInterruptHandler(0x33, Driver);
}

}  // namespace pc
