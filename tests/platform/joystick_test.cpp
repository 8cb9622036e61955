/*
 * Drives the joystick reader and the mouse start-up against a simulated game port and INT 33h
 * driver. The stick tests place the axes, run Detect to fill JoystickAxisMask and calibrate, then
 * read and compare the scaled globals. Order matters: calibration takes the current position as
 * the centre, and later reads widen the range that results are scaled by. That range outlives a
 * test, so SetUp clears it.
 */
#include "platform/joystick.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "pc/call_log.h"
#include "pc/game_port.h"
#include "pc/interrupts.h"
#include "pc/mouse.h"
#include "platform/dos_layer.h"
#include "tests/platform/machine_fixture.h"

namespace {

class Joystick : public MachineTest {
 protected:
  // A stick never seen before: the ranges an earlier test's stick swept are forgotten.
  void SetUp() override {
    MachineTest::SetUp();
    for (JoystickAxis& axis : JoystickAxes) axis = JoystickAxis{};
  }
  // The start-up probe and calibration, as the layer runs them.
  static void Detect() {
    JoystickAxisMask = 0;
    // Probes one axis bit at a time; a probe that times out returns 0 and leaves its bit clear.
    for (uint8_t axis : {1, 2, 4, 8}) {
      if (S_ProbeJoystick(axis)) JoystickAxisMask |= axis;
    }
    // A stick counts as present when both X and Y (bits 1 and 2) answered: mask 3 passes, a lone
    // throttle's mask 8 does not.
    JoystickPresent = (JoystickAxisMask & 3) == 3;
    S_CalibrateJoystick();
  }
  // Two reads, so the averaging with the previous reading has settled.
  static void ReadSettled() {
    S_ReadJoystick();
    S_ReadJoystick();
  }
};

TEST_F(Joystick, WithoutAStickEveryAxisTimesOutAndResultsAreCleared) {
  pc::RemoveJoystick();
  EXPECT_EQ(S_ProbeJoystick(1), 0);
  Detect();
  EXPECT_EQ(JoystickAxisMask, 0);
  EXPECT_EQ(JoystickPresent, 0);
  S_ReadJoystick();
  EXPECT_EQ(JoystickX, 0);
  EXPECT_EQ(JoystickY, 0);
  EXPECT_EQ(JoystickAxis3, 0);
  // The fourth axis rests at 4 when it has no reading, unlike the 0 of the others.
  EXPECT_EQ(JoystickAxis4, 4);
  EXPECT_EQ(JoystickButtons, 0);
}

TEST_F(Joystick, StickPositionsScaleAroundTheCalibratedCentre) {
  struct Case {
    const char* name;
    int x, y;
    int signX, signY;  // -1 below -8, 0 within -8..8, 1 above 8
  };
  // The rows share one calibration and run in order: the extremes widen the range, and the last
  // row checks that the centre still reads near 0 afterwards.
  const Case cases[] = {
      {"centre", 0, 0, 0, 0},         {"full left", -32768, 0, -1, 0},
      {"full right", 32767, 0, 1, 0}, {"full up", 0, -32768, 0, -1},
      {"full down", 0, 32767, 0, 1},  {"back to centre", 0, 0, 0, 0},
  };
  pc::SetJoystick(0, 0, 0);
  Detect();
  ASSERT_EQ(JoystickAxisMask, 3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::SetJoystick(c.x, c.y, 0);
    ReadSettled();
    // Leaves some slack around the centre: 8 still counts as 0, while 9 counts as 1.
    auto sign = [](int v) { return v < -8 ? -1 : v > 8 ? 1 : 0; };
    EXPECT_EQ(sign(JoystickX), c.signX) << JoystickX;
    EXPECT_EQ(sign(JoystickY), c.signY) << JoystickY;
    EXPECT_GE(JoystickX, -33);
    EXPECT_LE(JoystickX, 33);
  }
}

TEST_F(Joystick, AStickThatNeverMovesKeepsRangeZeroAndResultsZero) {
  // An off-centre rest position becomes the centre. Without movement there is no range to scale
  // by, so the reads must give 0 rather than an extreme.
  pc::SetJoystick(1000, -1000, 0);
  Detect();
  for (int i = 0; i < 5; ++i) {
    S_ReadJoystick();
    EXPECT_EQ(JoystickX, 0);
    EXPECT_EQ(JoystickY, 0);
  }
}

TEST_F(Joystick, ButtonsAreActiveLowOnThePort) {
  // A set bit means pressed here, while the port shows a pressed button as 0, so the reader has to
  // invert: 0x05 comes back as buttons 1 and 3.
  pc::SetJoystick(0, 0, 0x05);
  Detect();
  S_ReadJoystick();
  EXPECT_EQ(JoystickButtons, 0x05);
}

TEST_F(Joystick, AThrottleAloneReadsFourUntilItHasMoved) {
  pc::RemoveJoystick();
  pc::SetJoystickAxis(3, 0);
  Detect();
  // Axis index 3 is bit 1 << 3 = 8.
  EXPECT_EQ(JoystickAxisMask, 8);
  EXPECT_EQ(JoystickPresent, 0);
  S_ReadJoystick();
  EXPECT_EQ(JoystickAxis4, 4);
  pc::SetJoystickAxis(3, -32768);
  S_ReadJoystick();
  EXPECT_EQ(JoystickAxis4, 0);  // at the lowest count seen
  pc::SetJoystickAxis(3, 32767);
  S_ReadJoystick();
  EXPECT_EQ(JoystickAxis4, 4);  // at the highest
  // Both ends have been seen by now, so the middle of the travel lands halfway on the 0 to 4
  // scale.
  pc::SetJoystickAxis(3, 0);
  S_ReadJoystick();
  EXPECT_EQ(JoystickAxis4, 2);
}

TEST_F(Joystick, UnpluggingMakesEveryProbeTimeOutTowardTheLowestCount) {
  pc::SetJoystick(0, 0, 0x01);
  Detect();
  pc::SetJoystick(-32768, -32768, 0);  // widen the range seen below the centre
  ReadSettled();
  // Detect is not run again, so the mask still names X and Y, and the missing stick goes on being
  // read.
  pc::RemoveJoystick();
  ReadSettled();
  EXPECT_LT(JoystickX, -8);
  EXPECT_LT(JoystickY, -8);
  EXPECT_EQ(JoystickButtons, 0);
}

// One table for every mouse start: the driver is reset once per run, so the cases build
// on each other in this order.
TEST_F(Joystick, TheMouseStartsOnlyWithoutTheNoMouseFlagAndWithADriverInTheVector) {
  using pc::MouseSetup;
  struct Case {
    const char* name;
    int32_t flags;
    MouseSetup setup;
    int32_t buttons;
    std::vector<uint16_t> driverCalls;  // AX of each INT 33h call
  };
  // Rate, ranges and sensitivity, then the first read: buttons and motion.
  const std::vector<uint16_t> settings = {0x001C, 0x0007, 0x0008, 0x001A, 0x0003, 0x000B};
  std::vector<uint16_t> resetAndSettings = {0x0000};
  resetAndSettings.insert(resetAndSettings.end(), settings.begin(), settings.end());
  // A null vector or one at a bare IRET gets no call at all. A reset that finds no mouse does not
  // use up the one reset per run: the next row resets again, and the last row, after that success,
  // sends just the settings.
  const Case cases[] = {
      {"flag set, mouse present", kDosNoMouse, MouseSetup::DriverWithMouse, 0, {}},
      {"null vector", 0, MouseSetup::NullVector, 0, {}},
      {"vector at an IRET", 0, MouseSetup::IretVector, 0, {}},
      {"driver without a mouse", 0, MouseSetup::DriverWithoutMouse, 0, {0x0000}},
      {"driver with a mouse", 0, MouseSetup::DriverWithMouse, 2, resetAndSettings},
      {"started again: no second reset", 0, MouseSetup::DriverWithMouse, 2, settings},
  };
  std::vector<uint16_t> calls;
  const pc::InterruptHandler driver = pc::GetInterruptHandler(0x33);
  // Records AX and passes the call on, so the driver still answers.
  pc::SetInterruptHandler(0x33, [&](pc::Regs& r, pc::SRegs& s, bool realMode) {
    calls.push_back(static_cast<uint16_t>(r.eax));
    driver(r, s, realMode);
  });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::SetMouseSetup(c.setup);
    calls.clear();
    TestScreen screen;
    S_InitDosLayer(&screen, c.flags | kDosNoJoystick);
    EXPECT_EQ(MouseButtonCount, c.buttons);
    EXPECT_EQ(MouseX, 0);
    EXPECT_EQ(MouseY, 0);
    EXPECT_EQ(calls, c.driverCalls);
    // AX 3533h asks DOS for the INT 33h vector; with the no-mouse flag the layer must not even
    // look it up.
    EXPECT_EQ(LogOf({"int21 3533"}).size(), c.flags & kDosNoMouse ? 0u : 1u);
    // Without this the next row would count this row's lookup as well.
    pc::ClearCallLog();
    S_ShutdownDosLayer();
  }
}

}  // namespace
