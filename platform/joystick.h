// The joystick on the game port, and the dormant mouse.
#pragma once

#include <cstdint>

extern uint8_t JoystickAxisMask;  // bit k: axis k + 1 answers
extern int32_t JoystickPresent;   // axes 1 and 2 both answer
// Results of the last S_ReadJoystick: the stick's two axes about -32..32, axis 3, axis 4
// (0..4, 4 when unknown) and the buttons (bit k = button k + 1).
extern int32_t JoystickX;
extern int32_t JoystickY;
extern int32_t JoystickAxis3;
extern int32_t JoystickAxis4;
extern uint8_t JoystickButtons;

// What each axis has shown since the program started: the counts seen at either end, the
// calibrated centre and the last reading before averaging.
struct JoystickAxis {
  int32_t lowest = 1024;
  int32_t highest = 0;
  int32_t centre = 0;
  int32_t unaveraged = 0;
};
extern JoystickAxis JoystickAxes[4];

// 1 with fresh readings, 0 when the masked axes did not settle within 2000 loops.
int32_t S_ProbeJoystick(uint8_t mask);
void S_CalibrateJoystick();
void S_ReadJoystick();

// The mouse: started only without kDosNoMouse, which the game always passes.
extern int32_t MouseButtonCount;
extern int32_t MouseButtons;
extern int32_t MouseX;
extern int32_t MouseY;
void S_StartMouse();
void S_ReadMouse();
