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
#include "pc/vga.h"
#include "pc/video_bios.h"

namespace pc {
namespace {

std::function<void()>& EndHook() {
  static std::function<void()> hook;
  return hook;
}

}  // namespace

void InstallMachine() {
  static bool installed = false;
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

void SetEndHook(std::function<void()> hook) {
  EndHook() = std::move(hook);
}

void EndProgram(int exitCode) {
  if (std::function<void()> hook = std::exchange(EndHook(), nullptr)) hook();
  std::exit(exitCode);
}

}  // namespace pc
