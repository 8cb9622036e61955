#include "pc/keyboard_controller.h"

#include <deque>

#include "pc/interrupt_controller.h"
#include "pc/ports.h"
#include "pc/power_on.h"

namespace pc {
namespace {

constexpr uint8_t kStatusOutputFull = 0x01;
constexpr uint8_t kStatusSystemFlag = 0x04;
constexpr uint8_t kStatusNotInhibited = 0x10;

struct KeyboardState {
  std::deque<uint8_t> fifo;
  uint8_t output = 0;
  bool outputFull = false;
  uint8_t systemControl = 0;
};

KeyboardState& K() {
  static KeyboardState state;
  return state;
}

void LoadNext() {
  KeyboardState& k = K();
  if (k.outputFull || k.fifo.empty()) return;
  k.output = k.fifo.front();
  k.fifo.pop_front();
  k.outputFull = true;
  RaiseIrq(1);
}

uint8_t Read(uint16_t port) {
  KeyboardState& k = K();
  switch (port) {
    case 0x60: {
      const uint8_t b = k.output;
      k.outputFull = false;
      LoadNext();
      return b;
    }
    case 0x61:
      return k.systemControl;
    case 0x64:
      return kStatusSystemFlag | kStatusNotInhibited | (k.outputFull ? kStatusOutputFull : 0);
    default:
      return 0xFF;
  }
}

void Write(uint16_t port, uint8_t value) {
  // Commands to the keyboard (60h) and the controller (64h) are accepted and ignored: the
  // game sends none that change what it reads. Port 61h keeps its bits; the acknowledge
  // pulse on bit 7 that older handlers send is harmless on this controller.
  if (port == 0x61) K().systemControl = value;
}

// The BIOS's own IRQ 1 routine, in the vector until the game hooks it: it takes the byte
// and ends the interrupt (its key buffer is not modelled; nothing reads it).
void BiosKeyboardRoutine() {
  InPort(0x60);
  OutPort(0x20, 0x20);
}

}  // namespace

void InstallKeyboardController() {
  MapPorts(0x60, 0x60, Read, Write);
  MapPorts(0x61, 0x61, Read, Write);
  MapPorts(0x64, 0x64, Read, Write);
  SetProtectedModeVector(9, BiosKeyboardRoutine);
}

void KeyboardFeed(uint8_t byte) {
  K().fifo.push_back(byte);
  LoadNext();
}

void KeyboardPress(uint8_t scancode, bool extended, bool down) {
  if (scancode == kPauseKey) {
    if (down) {
      for (uint8_t b : {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}) KeyboardFeed(b);
    }
    return;
  }
  if (extended) KeyboardFeed(0xE0);
  KeyboardFeed(static_cast<uint8_t>((scancode & 0x7F) | (down ? 0 : 0x80)));
}

int KeyboardQueued() {
  return static_cast<int>(K().fifo.size());
}
bool KeyboardOutputFull() {
  return K().outputFull;
}

void ResetKeyboardControllerState() {
  K() = KeyboardState{};
}

}  // namespace pc
