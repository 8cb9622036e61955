/*
 * Checks how ReadInput turns key states, joystick readings and the camera or window state into the
 * InputFlags word, and how F4 steps the detail level. The fixture hooks the keyboard interrupt;
 * most cases then write the key table directly through Hold, while the F4 test feeds scan codes
 * through the controller. UserKeyLayout, KeyConflicts, BoardActive and WindowOverridden are
 * globals that outlive a test, so they are put back after use.
 */
#include "platform/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/display_layer.h"
#include "pc/game_port.h"
#include "pc/keyboard_controller.h"
#include "pc/scheduler.h"
#include "platform/joystick.h"
#include "platform/keyboard.h"
#include "render/poly_output.h"
#include "render/view.h"
#include "tests/platform/machine_fixture.h"
#include "world/camera.h"

namespace {

class Input : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    S_HookInterrupt(1, kHookKeyboard);
    // Drops axes an earlier test left marked, since the rows "without a joystick" expect no stick.
    JoystickAxisMask = 0;
  }
  void TearDown() override {
    std::copy(std::begin(kUserStart), std::end(kUserStart), UserKeyLayout);
    std::fill(std::begin(KeyConflicts), std::end(KeyConflicts), 0);
    MachineTest::TearDown();
  }
  // Holds exactly these key codes (0x80 + scan code for E0 keys) in the state table.
  static void Hold(const std::vector<int>& codes) {
    std::fill(std::begin(KeyboardState->keys), std::end(KeyboardState->keys), 0);
    for (int c : codes) KeyboardState->keys[c] = 1;
  }
  // Indexed by action: slot 0 is forward on keypad 8 (0x48), slot 7 is jump and slot 9 is draw.
  // 0x9C is 0x80 + 0x1C, the keypad Enter.
  static constexpr int16_t kUserStart[kKeyActions] = {0x48, 0x50, 0x4B, 0x4D, 0x47, 0x49, 0x4F,
                                                      0x4E, 0x9C, 0x51, 0x52, 0x4C, 0x53};
};

struct KeyCase {
  const char* name;
  std::vector<int> held;
  int action = -1;    // user layout change: action ...
  int16_t code = 0;   // ... gets this code
  int conflict = -1;  // action whose conflict flag is raised
  int32_t word;
};

TEST_F(Input, KeyStatesBecomeTheInputWord) {
  // The word is compared whole, so a stray extra bit fails a row too. The jump rows show the Ctrl
  // twins: with action 7 on 0x1D, holding 0x9D gives jump on top of the action and select it gives
  // anyway, while right Alt (0xB8) gives nothing.
  const KeyCase cases[] = {
      {"nothing", {}, -1, 0, -1, 0},
      {"UP and keypad 8 set forward once", {0xC8, 0x48}, -1, 0, -1, kInputForward},
      {"both arrows cancel", {0xCB, 0xCD}, -1, 0, -1, 0},
      {"forward and back add roll",
       {0xC8, 0xD0},
       -1,
       0,
       -1,
       kInputForward | kInputBack | kInputRoll},
      {"Esc", {0x01}, -1, 0, -1, kInputDeselect | kInputInventory},
      {"Esc held by the user layout", {0x01}, -1, 0, kActionInventory, kInputDeselect},
      {"Enter selects", {0x1C}, -1, 0, -1, kInputSelect},
      {"right Ctrl acts and selects", {0x9D}, -1, 0, -1, kInputAction | kInputSelect},
      {"left Ctrl is right Ctrl's twin", {0x1D}, -1, 0, -1, kInputAction | kInputSelect},
      {"left Shift walks", {0x2A}, -1, 0, -1, kInputWalk},
      {"jump on left Ctrl: right Ctrl jumps",
       {0x9D},
       7,
       0x1D,
       -1,
       kInputJump | kInputAction | kInputSelect},
      {"jump on left Ctrl: right Alt does not", {0xB8}, 7, 0x1D, -1, 0},
      {"F5 asks to save", {0x3F}, -1, 0, -1, kInputSave},
      {"F5 wins over F6", {0x3F, 0x40}, -1, 0, -1, kInputSave},
      {"F6 asks to load", {0x40}, -1, 0, -1, kInputLoad},
      {"JOY5 without a joystick is always held", {}, 9, 0x100, -1, kInputDraw},
      {"JOY6 without a joystick is not", {}, 9, 0x110, -1, 0},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row starts from the same layout, or a key bound by one row would leak into the next.
    std::copy(std::begin(kUserStart), std::end(kUserStart), UserKeyLayout);
    std::fill(std::begin(KeyConflicts), std::end(KeyConflicts), 0);
    if (c.action >= 0) UserKeyLayout[c.action] = c.code;
    if (c.conflict >= 0) KeyConflicts[c.conflict] = 1;
    Hold(c.held);
    ReadInput();
    EXPECT_EQ(InputFlags, c.word);
  }
}

TEST_F(Input, JoystickDirectionsAndButtons) {
  struct Case {
    const char* name;
    int x, y;
    uint8_t buttons;
    int16_t jumpCode;
    int32_t word;
  };
  const Case cases[] = {
      {"centre", 0, 0, 0, 0x4E, 0},
      {"left", -32768, 0, 0, 0x4E, kInputLeft},
      {"right", 32767, 0, 0, 0x4E, kInputRight},
      {"up", 0, -32768, 0, 0x4E, kInputForward},
      {"down", 0, 32767, 0, 0x4E, kInputBack},
      {"button 2 bound to jump", 0, 0, 0x02, 0x102, kInputJump},
      {"button 1 is not button 2", 0, 0, 0x01, 0x102, 0},
  };
  // The stick must rest at 0, 0 before calibration, which takes the position it finds as the
  // centre.
  pc::SetJoystick(0, 0, 0);
  JoystickAxisMask = 3;
  JoystickPresent = 1;
  S_CalibrateJoystick();
  Hold({});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With no key held, 0x4E leaves jump unset; 0x102 answers to button mask 0x02 and not to 0x01.
    UserKeyLayout[7] = c.jumpCode;
    pc::SetJoystick(c.x, c.y, c.buttons);
    ReadInput();
    ReadInput();  // the stick's reading is averaged with the one before
    EXPECT_EQ(InputFlags, c.word);
  }
}

TEST_F(Input, CutSceneCameraDropsInventoryAndTheFunctionKeys) {
  Camera.type = kCameraCinematic;
  Hold({0x01, 0x3F});
  ReadInput();
  EXPECT_EQ(InputFlags, kInputDeselect);
  Camera.type = 0;
  // Esc opens the inventory again once the camera is back to type 0, but F5, still held, must not
  // set kInputSave while the window is overridden.
  WindowOverridden = 1;
  ReadInput();
  EXPECT_EQ(InputFlags, kInputDeselect | kInputInventory);
  WindowOverridden = 0;
}

TEST_F(Input, ThreePressesOfF4CycleTheDetailLevelOncePerPress) {
  const int start = DetailLevel;
  const int32_t distances[3] = {0, 0x3000000, 0x6000000};
  for (int press = 1; press <= 3; ++press) {
    SCOPED_TRACE(press);
    pc::KeyboardFeed(0x3E);
    pc::Service();
    ASSERT_EQ(KeyboardState->keys[0x3E], 1);
    pc::KeyboardFeed(0xBE);  // let go while the routine waits
    // The break code 0xBE (0x3E + 0x80) is fed but not yet serviced, so it has to arrive during
    // this call; without it the wait for the release would not end.
    ReadInput();
    EXPECT_EQ(KeyboardState->keys[0x3E], 0);
    // From start 1 the levels run 2, 0, 1, so all three distances get checked.
    EXPECT_EQ(DetailLevel, (start + press) % 3);
    EXPECT_EQ(PerspectiveDistance, distances[DetailLevel]);
  }
  EXPECT_EQ(DetailLevel, start);
}

TEST_F(Input, WindowKeysAreForTheSoftwarePathOnly) {
  BoardActive = 1;
  const int start = DetailLevel;
  // No break code is fed here, so a wrong turn onto the software path would hang the test rather
  // than fail it.
  Hold({0x3E});
  ReadInput();  // would wait for the release on the software path
  EXPECT_EQ(DetailLevel, start);
  BoardActive = 0;
}

}  // namespace
