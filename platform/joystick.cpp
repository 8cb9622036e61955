/*
 * Times the game port's axes, scales the counts to stick positions, and keeps a mouse position
 * through the interrupt 0x33 driver. A probe leaves raw counts and buttons in probe_counts and
 * probe_buttons; S_CalibrateJoystick averages them into centres, and S_ReadJoystick turns them
 * into the published results using those centres and the widest travel seen. Calibration should
 * therefore precede reading, with the stick at rest. The mouse reads as zero until S_StartMouse
 * has reset a driver.
 */
#include "platform/joystick.h"

#include <algorithm>

#include "pc/interrupts.h"
#include "pc/memory.h"
#include "pc/ports.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"

uint8_t JoystickAxisMask = 0;
int32_t JoystickPresent = 0;
int32_t JoystickX = 0;
int32_t JoystickY = 0;
int32_t JoystickAxis3 = 0;
int32_t JoystickAxis4 = 4;
uint8_t JoystickButtons = 0;
JoystickAxis JoystickAxes[4];

int32_t MouseButtonCount = 0;
int32_t MouseButtons = 0;
int32_t MouseX = 0;
int32_t MouseY = 0;

namespace {

constexpr uint16_t kGamePort = 0x201;
constexpr int kProbeLimit = 2000;
constexpr uint8_t kIret = 0xCF;

int16_t probe_counts[4];
uint8_t probe_buttons = 0;

bool mouse_reset = false;
int32_t mouse_limit_x = 0;
int32_t mouse_limit_y = 0;

// The stick's axes: (count - centre) scaled by the range seen on that side, so the result
// stays near -32..32 whatever the machine's speed, averaged with the previous reading.
int32_t ScaleAxis(JoystickAxis& a, int32_t count) {
  // The ends widen before they are used, so the present count always lies within them.
  a.lowest = std::min(a.lowest, count);
  a.highest = std::max(a.highest, count);
  // With centre 500 and highest 820 the range is 320 >> 5 = 10, so a count of 660 gives 160 / 10 =
  // 16. After a previous 0 the averaged result is 8.
  const int32_t range = (count > a.centre ? a.highest - a.centre : a.centre - a.lowest) >> 5;
  // With less than 32 counts of travel seen on this side the range is 0; the previous value is
  // reused instead of dividing by zero.
  const int32_t unaveraged = range != 0 ? (count - a.centre) / range : a.unaveraged;
  const int32_t result = (unaveraged + a.unaveraged) / 2;
  a.unaveraged = unaveraged;
  return result;
}

int32_t Mouse(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0,
              pc::Regs* out = nullptr) {
  const pc::Regs r = pc::CallInterrupt(0x33, ax, bx, cx, dx);
  if (out) *out = r;
  return static_cast<int32_t>(r.eax & 0xFFFF);
}

}  // namespace

int32_t S_ProbeJoystick(uint8_t mask) {
  // The counts time the one-shots: nothing may interrupt the loop.
  pc::DisableInterrupts();
  // Any write to the port starts the one-shots; each axis bit then stays high for a time that
  // grows with the stick's position.
  pc::OutPort(kGamePort, 0xFF);
  uint8_t value = 0;
  for (int counter = 0;;) {
    value = pc::InPort(kGamePort);
    for (int k = 0; k < 4; ++k) {
      // The count is overwritten while the bit is high, so what remains is the last pass that saw
      // it high.
      if (value & (1 << k)) probe_counts[k] = static_cast<int16_t>(counter);
    }
    // After 2000 passes the probe gives up and clears counts and buttons, so callers that ignore
    // the result read zeros, not half a measurement.
    if (++counter == kProbeLimit) {
      std::fill(std::begin(probe_counts), std::end(probe_counts), int16_t{0});
      probe_buttons = 0;
      pc::EnableInterrupts();
      return 0;
    }
    // Only masked axes are waited for; an axis with nothing attached may stay high and would
    // otherwise force the timeout.
    if (!(value & mask)) break;
  }
  // Buttons are the upper four bits and read 0 when pressed: 0xE0 inverts to 0x1F, and shifting by
  // 4 leaves 1, button 1.
  probe_buttons = static_cast<uint8_t>((~value & 0xFF) >> 4);
  pc::EnableInterrupts();
  return 1;
}

void S_CalibrateJoystick() {
  for (JoystickAxis& a : JoystickAxes) a.centre = 0;
  if (!JoystickPresent) return;
  int32_t sums[4] = {};
  for (int i = 0; i < 256; ++i) {
    S_ProbeJoystick(JoystickAxisMask);
    for (int k = 0; k < 4; ++k) sums[k] += probe_counts[k];
  }
  // The shift divides by the 256 probes taken.
  for (int k = 0; k < 4; ++k) JoystickAxes[k].centre = sums[k] >> 8;
}

void S_ReadJoystick() {
  // Axes outside the mask keep these resting values, so nothing from an earlier reading lingers.
  JoystickX = JoystickY = JoystickAxis3 = 0;
  JoystickAxis4 = 4;
  JoystickButtons = 0;
  if (JoystickAxisMask == 0) return;
  S_ProbeJoystick(JoystickAxisMask);
  int32_t* results[3] = {&JoystickX, &JoystickY, &JoystickAxis3};
  for (int k = 0; k < 3; ++k) {
    if (JoystickAxisMask & (1 << k)) *results[k] = ScaleAxis(JoystickAxes[k], probe_counts[k]);
  }
  if (JoystickAxisMask & 8) {
    JoystickAxis& a = JoystickAxes[3];
    const int32_t c = probe_counts[3];
    a.lowest = std::min(a.lowest, c);
    a.highest = std::max(a.highest, c);
    if (a.highest != a.lowest) {
      // Scales to 0..8 and then halves with rounding to 0..4. With ends 100 and 500 a count of 350
      // gives 2000 / 400 = 5, then 6 >> 1 = 3.
      const uint32_t scaled =
          static_cast<uint32_t>((c - a.lowest) * 8) / static_cast<uint32_t>(a.highest - a.lowest);
      const int32_t result = static_cast<int32_t>((scaled + 1) >> 1);
      JoystickAxis4 = result >= 0 && result <= 4 ? result : 4;
    }
  }
  JoystickButtons = probe_buttons;
}

void S_StartMouse() {
  // No driver: its vector is null or points at an IRET.
  pc::Regs v;
  pc::SRegs vs;
  // DOS function 0x35 returns the vector of interrupt 0x33 in ES:BX. The null test comes first, so
  // memory is read only through a vector that is set.
  v.eax = 0x3533;
  pc::Int386x(0x21, v, vs);
  const uint16_t offset = static_cast<uint16_t>(v.ebx);
  if ((vs.es == 0 && offset == 0) || pc::Read8(pc::RealToLinear(vs.es, offset)) == kIret) {
    MouseButtonCount = 0;
    return;
  }
  MouseButtons = 0;
  MouseX = MouseY = 0;
  // The driver is reset once; later calls only zero the position and apply the current screen's
  // limits.
  if (!mouse_reset) {
    pc::Regs r;
    if (Mouse(0x0000, 0, 0, 0, &r) == 0) {
      MouseButtonCount = 0;
      return;
    }
    MouseButtonCount = static_cast<int32_t>(r.ebx & 0xFFFF);
    mouse_reset = true;
  }
  const ScreenInfo& s = *ScreenRecordInUse;
  Mouse(0x001C, 2);
  // In modes up to 320 wide the driver counts two units per pixel: width 320 gives 638, width 640
  // gives 639.
  Mouse(0x0007, 0, 0, static_cast<uint16_t>(s.width <= 320 ? (s.width - 1) * 2 : s.width - 1));
  Mouse(0x0008, 0, 0, static_cast<uint16_t>(s.height - 1));
  Mouse(0x001A, s.mouse_x_sensitivity, s.mouse_y_sensitivity, s.mouse_double_speed);
  mouse_limit_x = s.width - 1;
  mouse_limit_y = s.height - 1;
}

void S_ReadMouse() {
  if (!mouse_reset) {
    MouseButtons = 0;
    MouseX = MouseY = 0;
    return;
  }
  pc::Regs r;
  Mouse(0x0003, 0, 0, 0, &r);
  MouseButtons = static_cast<int32_t>(r.ebx & 0xFFFF);
  // This call returns the movement since it was last made, as signed 16-bit values, so 0xFFFF
  // moves by -1. The position is summed from these movements, not taken from the driver's cursor.
  Mouse(0x000B, 0, 0, 0, &r);
  MouseX += static_cast<int16_t>(r.ecx);
  MouseY += static_cast<int16_t>(r.edx);
  MouseX = MouseX < 0 ? 0 : MouseX >= mouse_limit_x ? mouse_limit_x : MouseX;
  MouseY = MouseY < 0 ? 0 : MouseY >= mouse_limit_y ? mouse_limit_y : MouseY;
}
