/*
 * Installs the modelled PC once, takes it back to power-on and ends the program. A reset clears
 * the modules' state first and then runs the same installation as the first start. The end hook is
 * kept here and is part of what a reset forgets.
 */
#include "pc/machine.h"

#include <cstdlib>
#include <utility>

#include "pc/cd_rom.h"
#include "pc/dos_services.h"
#include "pc/dpmi.h"
#include "pc/game_port.h"
#include "pc/interrupt_controller.h"
#include "pc/keyboard_controller.h"
#include "pc/mouse.h"
#include "pc/power_on.h"
#include "pc/vga.h"
#include "pc/video_bios.h"

namespace pc {
namespace {

std::function<int(int)>& EndHook() {
  static std::function<int(int)> hook;
  return hook;
}

bool installed = false;

}  // namespace

void InstallMachine() {
  if (installed) return;
  installed = true;
  InstallDpmi();
  InstallDosServices();
  InstallMouse();
  InstallInterruptController();
  InstallKeyboardController();
  InstallGamePort();
  InstallVideoBios();
  InstallVga();
  InstallCdRom();
}

void ResetMachine() {
  // The installed devices in the reverse of their install order, then the services under
  // them, down to the clock and memory.
  ResetSglState();
  ResetCdRomState();
  ResetVgaState();
  ResetVesaState();
  ResetVideoBiosState();
  ResetGamePortState();
  ResetKeyboardControllerState();
  ResetInterruptControllerState();
  ResetMouseState();
  ResetLocalClockState();
  ResetDpmiState();
  ResetUvbeState();
  ResetHostMemoryState();
  ResetPciState();
  ResetSoundKitState();
  ResetSoundKitTimerState();
  ResetAudioMixState();
  ResetAudioOutState();
  ResetDosFileState();
  ResetDriveState();
  ResetPortState();
  ResetInterruptState();
  ResetAdapterState();
  ResetCallLogState();
  ResetFaultState();
  ResetSchedulerState();
  ResetMemoryState();
  // A hook still waiting is dropped without being called.
  EndHook() = nullptr;
  // With the flag still set, `InstallMachine` would return at once and leave the cleared handlers
  // missing.
  installed = false;
  // Has to follow the resets: installing writes the mouse vector into memory and registers
  // interrupt handlers, which they would wipe out.
  InstallMachine();
}

void SetEndHook(std::function<int(int exitCode)> hook) {
  EndHook() = std::move(hook);
}

void EndProgram(int exitCode) {
  // The slot is emptied before the hook runs, so a hook that calls `EndProgram` itself is not
  // entered again. Without a hook the exit code passes unchanged.
  if (std::function<int(int)> hook = std::exchange(EndHook(), nullptr)) exitCode = hook(exitCode);
  std::exit(exitCode);
}

}  // namespace pc
