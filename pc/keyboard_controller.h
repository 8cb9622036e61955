// The keyboard controller: ports 60h (data), 61h (system control) and 64h (status).
// The host feeds set-1 scan-code bytes; they wait in a FIFO and move one at a time into
// the output buffer, each raising IRQ 1 as it arrives there. Reading port 60h empties the
// buffer and lets the next byte in. The BIOS flags at 0:0417h are not kept here: the
// game's own handler owns the keyboard while it runs.
#pragma once

#include <cstdint>

namespace pc {

// Claims the ports and puts the BIOS's keyboard routine in vector 9.
void InstallKeyboardController();

// One byte from the keyboard, as it sends it.
void KeyboardFeed(uint8_t byte);

// A key going down or up: its set-1 bytes (E0-prefixed for extended keys; the break code
// is the make code + 80h). Pause, named by kPauseKey, sends its six-byte E1 sequence on
// press and nothing on release, as the real key does.
void KeyboardPress(uint8_t scancode, bool extended, bool down);

constexpr uint8_t kPauseKey = 0xC5;

// Bytes still waiting behind the output buffer, and whether the buffer holds one.
int KeyboardQueued();
bool KeyboardOutputFull();

}  // namespace pc
