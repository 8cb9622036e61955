/*
 * Times the joystick port 201h as a game does: a write starts a one-shot for each axis, and reads
 * are counted until the axis bits drop. Each read costs machine time, so the stick position turns
 * into a count that is the same on every run. The low four bits of the port are the axes and the
 * high four the buttons.
 */
#include "pc/game_port.h"

#include <gtest/gtest.h>

#include <array>

#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/scheduler.h"

namespace {

// The defaults double as the result of a probe that gave up, so the counts mean something only
// when settled is true.
struct Probe {
  bool settled = false;
  std::array<int, 4> counts{};
  uint8_t buttons = 0;
};

// The game's way of timing the port: fire, then count reads while the masked bits are set,
// giving up after 2000.
Probe RunProbe(uint8_t mask) {
  Probe p;
  pc::OutPort(0x201, 0xFF);
  uint8_t value = 0;
  for (int counter = 0;; ++counter) {
    if (counter == 2000) return Probe{};
    value = pc::InPort(0x201);
    for (int axis = 0; axis < 4; ++axis) {
      // Keeps the last read that still saw the bit set. Axes outside the mask are noted too, but
      // only until the masked ones have dropped.
      if (value & (1 << axis)) p.counts[axis] = counter;
    }
    if (!(value & mask)) break;
  }
  p.settled = true;
  // A pressed button reads 0, so the bits are inverted: 0xE0 gives 0x1F and then 1. Without the
  // inner cast the inversion would be a negative int, and the shift would give 0xF1.
  p.buttons = static_cast<uint8_t>(static_cast<uint8_t>(~value) >> 4);
  return p;
}

class GamePort : public ::testing::Test {
 protected:
  void SetUp() override { pc::InstallMachine(); }
};

TEST_F(GamePort, CountsFollowStickPositionWithinTheOneShotTime) {
  const int positions[] = {-32768, -16000, 0, 16000, 32767};
  int previous = -1;
  for (int x : positions) {
    pc::SetJoystick(x, -x, 0);
    const Probe p = RunProbe(0x03);
    ASSERT_TRUE(p.settled) << x;
    // Each read costs one bus read of time: a one-shot of D ns ends between reads.
    const uint64_t lengthX = *pc::GamePortOneShotNanos(0);
    // The count is the last read with the bit set, so that many read times fit inside the one-shot
    // and two more do not.
    EXPECT_LT(uint64_t(p.counts[0]) * pc::kGamePortReadNanos, lengthX) << x;
    EXPECT_GE(uint64_t(p.counts[0] + 2) * pc::kGamePortReadNanos, lengthX) << x;
    EXPECT_GT(p.counts[0], previous) << x;
    previous = p.counts[0];
  }
  // The full swing spans the usual stick's 24 us to 1124 us.
  pc::SetJoystick(-32768, 32767, 0);
  const Probe ends = RunProbe(0x03);
  EXPECT_LE(ends.counts[0], 24);
  EXPECT_GE(ends.counts[1], 1120);
  EXPECT_LT(ends.counts[1], 2000);
}

TEST_F(GamePort, SameStickGivesTheSameCountsWhateverTheTimeBetweenProbes) {
  pc::SetJoystick(1234, -4321, 0);
  const Probe first = RunProbe(0x03);
  pc::AdvanceTime(16'000'000);
  // The probe fires the port again, so its count starts at that write and not at the machine time
  // that has passed.
  const Probe second = RunProbe(0x03);
  EXPECT_EQ(first.counts, second.counts);
}

TEST_F(GamePort, OneShotHasEndedOnceMachineTimeHasPassed) {
  pc::SetJoystick(32767, 32767, 0);
  pc::OutPort(0x201, 0xFF);
  // 2 ms is longer than the full swing of 1124 us, so a single read finds both bits down.
  pc::AdvanceTime(2'000'000);
  EXPECT_EQ(pc::InPort(0x201) & 0x03, 0);
}

TEST_F(GamePort, AxesWithoutInputNeverSettle) {
  struct Case {
    bool stick;
    std::optional<int> throttle;
    uint8_t mask;
    bool settles;
  };
  // The mask picks the axes waited for, and one without input keeps its bit set. In the last row
  // nothing drives bit 2, so the probe gives up although the other three settle.
  const Case cases[] = {
      {false, std::nullopt, 0x01, false},
      {false, std::nullopt, 0x08, false},
      {true, std::nullopt, 0x03, true},
      {true, std::nullopt, 0x04, false},
      {false, 0, 0x08, true},
      {true, 100, 0x0F, false},  // axis 3 is still open
  };
  for (const Case& c : cases) {
    // Clears what the previous row attached.
    pc::RemoveJoystick();
    if (c.stick) pc::SetJoystick(0, 0, 0);
    pc::SetJoystickAxis(3, c.throttle);
    EXPECT_EQ(RunProbe(c.mask).settled, c.settles) << int{c.mask};
  }
}

TEST_F(GamePort, ButtonsReadActiveLow) {
  for (uint8_t buttons = 0; buttons < 16; ++buttons) {
    pc::SetJoystick(0, 0, buttons);
    EXPECT_EQ(pc::InPort(0x201) >> 4, (~buttons) & 0x0F);
    EXPECT_EQ(RunProbe(0x03).buttons, buttons);
  }
  pc::RemoveJoystick();
  EXPECT_EQ(pc::InPort(0x201), 0xFF);  // nothing attached: an open port
}

}  // namespace
