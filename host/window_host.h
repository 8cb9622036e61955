// The SDL side of the window host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "pc/adapter.h"

namespace host {

// Opens the window, the sound device (22050 Hz stereo, draining pc's sound output) and any
// joystick. False, with `error`, when there is no display to open; what Xlib says of why
// is part of it. A display that keeps the window from opening for a few seconds is named,
// once, with the way to end the program. Without a sound device it says so in one line,
// with SDL's reason, and the window opens silent. Throws std::bad_alloc when SDL has no
// memory for the window.
bool OpenWindow(std::string_view title, std::string& error);
// Turns pending SDL events into keyboard bytes (through the key release hold, which needs
// the frames presented so far) and joystick state. True when the player closed the window.
bool PumpWindowEvents(uint64_t framesPresented);
// The window is gone: its X display's connection broke, which has been said. The calls on
// it return at once from then on.
bool WindowLost();
void ShowPicture(const pc::Picture& picture);
void CloseWindow();

}  // namespace host
