// The SDL side of the window host.
#pragma once

#include <string>
#include <string_view>

#include "pc/adapter.h"

namespace host {

// Opens the window, the sound device (22050 Hz stereo, draining pc's sound output) and any
// joystick. False, with `error`, when there is no display to open.
bool OpenWindow(std::string_view title, std::string& error);
// Turns pending SDL events into keyboard bytes and joystick state; a closed window ends
// the program.
void PumpWindowEvents();
void ShowPicture(const pc::Picture& picture);
void CloseWindow();

}  // namespace host
