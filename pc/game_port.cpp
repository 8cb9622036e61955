/*
 * Models a port whose write starts a timed pulse per axis and whose reads show which pulses still
 * run. Position is thus read as a duration: the low four bits drop to 0 one by one as time passes,
 * and the high four bits give the buttons.
 */
#include "pc/game_port.h"

#include <algorithm>
#include <array>

#include "pc/ports.h"
#include "pc/power_on.h"
#include "pc/scheduler.h"

namespace pc {
namespace {

constexpr uint64_t kBaseNanos = 24'000;
constexpr uint64_t kSpanNanos = 1'100'000;

struct GamePortState {
  std::array<std::optional<int>, 4> axes;
  uint8_t buttons = 0;
  bool fired = false;
  Nanos firedAt = 0;
  uint64_t readsSinceFire = 0;
};

GamePortState& G() {
  static GamePortState state;
  return state;
}

uint8_t Read(uint16_t) {
  GamePortState& g = G();
  uint8_t running = 0;
  if (g.fired) {
    ++g.readsSinceFire;
    // Each read counts for a minimum time, so a polling loop makes progress even if Now() stands
    // still.
    const uint64_t elapsed =
        std::max<uint64_t>(g.readsSinceFire * kGamePortReadNanos, Now() - g.firedAt);
    for (int axis = 0; axis < 4; ++axis) {
      const auto length = GamePortOneShotNanos(axis);
      // An axis that is not present never times out, so its bit stays 1.
      if (!length || elapsed < *length) running |= static_cast<uint8_t>(1u << axis);
    }
  } else {
    for (int axis = 0; axis < 4; ++axis) {
      if (!g.axes[axis]) running |= static_cast<uint8_t>(1u << axis);
    }
  }
  // Buttons read inverted: with just button bit 0 held, the high nibble is 0xE.
  return static_cast<uint8_t>(running | ((~g.buttons & 0x0F) << 4));
}

void Write(uint16_t, uint8_t) {
  GamePortState& g = G();
  g.fired = true;
  g.firedAt = Now();
  g.readsSinceFire = 0;
}

}  // namespace

void InstallGamePort() {
  MapPorts(0x201, 0x201, Read, Write);
}

void SetJoystick(int axisX, int axisY, uint8_t buttons) {
  SetJoystickAxis(0, axisX);
  SetJoystickAxis(1, axisY);
  G().buttons = buttons & 0x0F;
}

void SetJoystickAxis(int axis, std::optional<int> position) {
  if (axis < 0 || axis > 3) return;
  // The clamp keeps the sum in GamePortOneShotNanos from going negative before its unsigned cast.
  if (position) position = std::clamp(*position, -32768, 32767);
  G().axes[axis] = position;
}

void RemoveJoystick() {
  G().axes = {};
  G().buttons = 0;
}

std::optional<uint64_t> GamePortOneShotNanos(int axis) {
  if (axis < 0 || axis > 3 || !G().axes[axis]) return std::nullopt;
  // Multiplies before dividing to keep precision: -32768 gives 24,000 ns, 0 gives 574,008 and
  // 32767 gives 1,124,000.
  return kBaseNanos + static_cast<uint64_t>(*G().axes[axis] + 32768) * kSpanNanos / 65535;
}

void ResetGamePortState() {
  G() = GamePortState{};
}

}  // namespace pc
