// The game port (201h). Writing fires the four one-shots; reading gives bits 0-3 set while
// an axis's one-shot still runs and bits 4-7 the buttons, active low. A one-shot runs for
// 24 us plus up to 1100 us by the stick's position, as the usual 100 kOhm stick gives.
// The port keeps its own time: each read costs the 1 us of an ISA bus read, and machine
// time that passes between reads counts too, so a polling loop sees the same counts in a
// headless run on any host. An axis with nothing attached never finishes: its bit stays
// set and a probe that waits for it times out.
#pragma once

#include <cstdint>
#include <optional>

namespace pc {

void InstallGamePort();

// Positions run from -32768 (left, up) to 32767; buttons bit k = button k + 1 pressed.
// SetJoystick attaches a two-axis stick and its buttons, leaving axes 3 and 4 as they are.
void SetJoystick(int axisX, int axisY, uint8_t buttons);
// Axis 0-3; nothing = no input on that axis.
void SetJoystickAxis(int axis, std::optional<int> position);
// Unplugs everything: no axes, no buttons.
void RemoveJoystick();

constexpr uint64_t kGamePortReadNanos = 1000;

// How long axis `axis` runs after a fire, or nothing when it has no input.
std::optional<uint64_t> GamePortOneShotNanos(int axis);

}  // namespace pc
