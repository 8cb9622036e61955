// The INT 33h mouse driver. The game never starts it, so it stays minimal: AX=0000h
// (reset) answers AX = 0, no mouse, unless fault switch "mouse-present" is on, then
// AX = FFFFh and BX = 2 buttons. A present mouse never moves and has no button down.
#pragma once

namespace pc {

void InstallMouse();

}  // namespace pc
