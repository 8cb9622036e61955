/*
 * Turns key states and joystick readings into one word of action bits. ReadInputWord takes a fresh
 * joystick reading first, because IsActionDown tests joystick codes against the stored results,
 * then merges stick directions and actions and finally settles opposite directions. An action
 * answers to the user's layout and, unless a conflict is marked, to the default layout too. Key
 * states come from KeyboardState, which the keyboard interrupt handler changes in the background.
 */
#include "platform/input.h"

#include "pc/scheduler.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "render/view.h"
#include "world/camera.h"

int32_t InputFlags = 0;
int32_t DetailLevel = 2;

// Both layouts follow the order of kActionBits in ReadInputWord. Codes from 0x80 up are keys sent
// after an 0xE0 prefix: 0xC8 is 0x48 with 0x80 added, distinct from the plain 0x48.
const int16_t DefaultKeyLayout[kKeyActions] = {0xC8, 0xD0, 0xCB, 0xCD, 0xD3, 0xD1, 0x36,
                                               0xB8, 0x9D, 0x39, 0x52, 0xCF, 0x01};
int16_t UserKeyLayout[kKeyActions] = {0x48, 0x50, 0x4B, 0x4D, 0x47, 0x49, 0x4F,
                                      0x4E, 0x9C, 0x51, 0x52, 0x4C, 0x53};
int32_t KeyConflicts[kKeyActions] = {};

namespace {

constexpr uint8_t kKeyEnter = 0x1C;
constexpr uint8_t kKeyEsc = 0x01;
constexpr uint8_t kKeyF5 = 0x3F;
constexpr uint8_t kKeyF6 = 0x40;

// Left and right Ctrl, Shift and Alt count as one key; 0 when the code has no twin.
int TwinOf(int code) {
  switch (code) {
    case 0x1D:
      return 0x9D;
    case 0x9D:
      return 0x1D;
    case 0x2A:
      return 0x36;
    case 0x36:
      return 0x2A;
    case 0x38:
      return 0xB8;
    case 0xB8:
      return 0x38;
    default:
      return 0;
  }
}

// The axis codes go first because the button mask cannot express them: 0x100 has no low bits at
// all. For the rest the low byte is the button bit, so 0x104 tests bit 2, button 3.
bool JoystickInputDown(int code) {
  if (code == kJoystickAxis4Code) return JoystickAxis4 != 0;
  if (code == kJoystickAxis3Code) return JoystickAxis3 != 0;
  return ((code & 0xFF) & JoystickButtons) != 0;
}

}  // namespace

bool IsKeyDown(int code) {
  // The mask keeps the index inside the table but drops the joystick bit, so joystick codes have
  // to be sorted out before this call.
  return KeyboardState->keys[code & 0xFF] != 0;
}

void WaitForKeyRelease(int code) {
  while (IsKeyDown(code)) pc::WaitForInterrupt();
}

int32_t IsActionDown(int32_t action) {
  const int code = UserKeyLayout[action];
  if (code & 0x100) {
    if (JoystickInputDown(code)) return 1;
  } else {
    if (IsKeyDown(code)) return 1;
    // A user key that has a twin settles the answer here, and the default layout is not consulted.
    if (const int twin = TwinOf(code)) return IsKeyDown(twin) ? 1 : 0;
  }
  if (KeyConflicts[action]) return 0;
  const int fallback = DefaultKeyLayout[action];
  if (IsKeyDown(fallback)) return 1;
  const int twin = TwinOf(fallback);
  return twin && IsKeyDown(twin) ? 1 : 0;
}

int32_t ReadInputWord() {
  static constexpr int32_t kActionBits[kKeyActions] = {
      kInputForward,   kInputBack, kInputLeft,     kInputRight,  kInputStepLeft,
      kInputStepRight, kInputWalk, kInputJump,     kInputAction, kInputDraw,
      kInputLook,      kInputRoll, kInputInventory};
  S_ReadJoystick();
  int32_t word = 0;
  // The stick gives about -32..32, so readings from -8 to 8 count as centred.
  if (JoystickX < -8) word |= kInputLeft;
  if (JoystickX > 8) word |= kInputRight;
  if (JoystickY > 8) word |= kInputBack;
  if (JoystickY < -8) word |= kInputForward;
  const bool cutScene = Camera.type == kCameraCinematic;
  for (int action = 0; action < kKeyActions; ++action) {
    // Only the inventory action is held back in a cut-scene; Esc still sets the deselect bit
    // below.
    if (action == kActionInventory && cutScene) continue;
    if (IsActionDown(action)) word |= kActionBits[action];
  }
  // Forward and back stay set beside the roll bit, whether they came from the stick, the keys or
  // one of each.
  if ((word & (kInputForward | kInputBack)) == (kInputForward | kInputBack)) word |= kInputRoll;
  if (IsKeyDown(kKeyEnter) || (word & kInputAction)) word |= kInputSelect;
  if (IsKeyDown(kKeyEsc)) word |= kInputDeselect;
  // Left and right together cancel out, leaving neither.
  if ((word & (kInputLeft | kInputRight)) == (kInputLeft | kInputRight)) {
    word &= ~(kInputLeft | kInputRight);
  }
  return word;
}

bool ScreenKeysActive() {
  return !WindowOverridden && Camera.type != kCameraCinematic;
}

int32_t SaveLoadKeyBits() {
  // F5 wins when both keys are held.
  if (IsKeyDown(kKeyF5)) return kInputSave;
  if (IsKeyDown(kKeyF6)) return kInputLoad;
  return 0;
}
