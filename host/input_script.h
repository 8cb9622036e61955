// Scripted input for headless runs (KREL_INPUT names the file). One event a line, times
// in milliseconds of machine time since start, never going backwards:
//
//   # a comment; blank lines are ignored
//   500 down Enter          key goes down (sent again while down: a typematic repeat)
//   600 up Enter            key comes up
//   1000 joy -32768 0 1     joystick: x, y from -32768 to 32767, buttons 0-15 (bit k =
//                           button k + 1); the first joy line plugs the stick in
//   1500 nojoy              unplugs the joystick
//
// Key names are those of host/key_names.cpp ("Esc", "Enter", "Up", "A", "F1", "RightCtrl",
// "Space", ...), matched ignoring case. Each event happens at the first service point at
// or after its time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/key_names.h"

namespace host {

struct InputEvent {
  enum class Kind { KeyDown, KeyUp, Joystick, NoJoystick };
  uint64_t timeMs = 0;
  Kind kind = Kind::KeyDown;
  std::optional<KeyInfo> key;
  int x = 0, y = 0;
  uint8_t buttons = 0;
};

// The events, or nothing with `error` saying which line is wrong and why.
std::optional<std::vector<InputEvent>> ParseInputScript(std::string_view text, std::string& error);

// Plays a parsed script into the keyboard controller and the game port.
class InputScriptPlayer {
 public:
  explicit InputScriptPlayer(std::vector<InputEvent> events) : events_(std::move(events)) {}
  // Applies every event due at or before `nowMs`.
  void PlayUntil(uint64_t nowMs);

 private:
  std::vector<InputEvent> events_;
  size_t next_ = 0;
};

}  // namespace host
