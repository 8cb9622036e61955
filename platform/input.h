// Input mapping: the per-frame input word built from the keyboard and the joystick
// through the default and the user key layouts.
#pragma once

#include <cstdint>

constexpr int32_t kInputForward = 0x1;
constexpr int32_t kInputBack = 0x2;
constexpr int32_t kInputLeft = 0x4;
constexpr int32_t kInputRight = 0x8;
constexpr int32_t kInputJump = 0x10;
constexpr int32_t kInputDraw = 0x20;
constexpr int32_t kInputAction = 0x40;
constexpr int32_t kInputWalk = 0x80;
constexpr int32_t kInputInventory = 0x100;
constexpr int32_t kInputLook = 0x200;
constexpr int32_t kInputStepLeft = 0x400;
constexpr int32_t kInputStepRight = 0x800;
constexpr int32_t kInputRoll = 0x1000;
constexpr int32_t kInputSelect = 0x100000;
constexpr int32_t kInputDeselect = 0x200000;
constexpr int32_t kInputSave = 0x400000;
constexpr int32_t kInputLoad = 0x800000;

// The input word of this frame; the demo's recorded words use -1 to end.
extern int32_t InputFlags;

// Game actions, in layout order.
constexpr int kKeyActions = 13;
constexpr int kActionInventory = 12;

// Key codes below 0x100 are key state bytes; with 0x100 set they name joystick inputs:
// 0x101, 0x102, 0x104, 0x108 buttons 1-4, 0x100 axis 4 off its rest, 0x110 axis 3.
constexpr int16_t kJoystickAxis4Code = 0x100;
constexpr int16_t kJoystickAxis3Code = 0x110;

extern const int16_t DefaultKeyLayout[kKeyActions];
extern int16_t UserKeyLayout[kKeyActions];
// Set by the controls page: the default key of an action is not tested while the user
// layout holds it anywhere.
extern int32_t KeyConflicts[kKeyActions];

// Detail level 0..2 (kept in the settings file), cycled by F4 on the software path.
extern int32_t DetailLevel;

int32_t IsActionDown(int32_t action);
// The input word of this frame into InputFlags. Each program links its own: they share the
// game actions and differ in their screen keys.
void ReadInput();

// The parts every program's ReadInput is made of. The key state by scan code; a wait until
// the key is let go (one press acts once); the word of the game actions from the keyboard
// and the joystick; whether the screen keys act (no front-end screen forcing the window, no
// cut-scene); F5 and F6, the save and load bits.
bool IsKeyDown(int code);
void WaitForKeyRelease(int code);
int32_t ReadInputWord();
bool ScreenKeysActive();
int32_t SaveLoadKeyBits();
