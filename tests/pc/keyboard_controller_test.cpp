/*
 * Feeds scancodes to the emulated keyboard controller and compares what the hooked vector 9
 * handler reads back from port 60h. Presses and raw bytes wait in the controller until a service
 * point, such as Service or a status read, lets the interrupt run. The handler then appends to the
 * shared received list, which SetUp empties before each test. A handler or controller change has
 * to keep that order of feed, service, then compare.
 */
#include "pc/keyboard_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/interrupt_controller.h"
#include "pc/ports.h"
#include "pc/scheduler.h"

namespace {

std::vector<uint8_t> received;

// A handler in the game's manner: one byte from port 60h per interrupt, then EOI.
void Handler() {
  received.push_back(pc::InPort(0x60));
  // Without this end-of-interrupt command IRQ 1 would stay in service and hold back the interrupt
  // for the next byte.
  pc::OutPort(0x20, 0x20);
}

class KeyboardController : public ::testing::Test {
 protected:
  void SetUp() override {
    received.clear();
    pc::SetProtectedModeVector(9, Handler);
  }
};

TEST_F(KeyboardController, KeysBecomeSetOneBytesInOrder) {
  struct Case {
    uint8_t scancode;
    bool extended;
    bool down;
    std::vector<uint8_t> bytes;
  };
  // A release sets bit 7 of the code, so 1E comes back as 9E, and an extended key puts E0 before
  // either form. Pause sends its whole sequence on the press, so its release expects no bytes.
  const Case cases[] = {
      {0x1E, false, true, {0x1E}},        // A down
      {0x1E, false, false, {0x9E}},       // A up
      {0x1D, true, true, {0xE0, 0x1D}},   // right Ctrl down
      {0x1D, true, false, {0xE0, 0x9D}},  // right Ctrl up
      {0x48, true, true, {0xE0, 0x48}},   // grey Up
      {pc::kPauseKey, false, true, {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}},
      {pc::kPauseKey, false, false, {}},
  };
  for (const Case& c : cases) {
    received.clear();
    pc::KeyboardPress(c.scancode, c.extended, c.down);
    pc::Service();
    EXPECT_EQ(received, c.bytes) << "scancode " << int{c.scancode} << " down " << c.down;
  }
}

TEST_F(KeyboardController, EachByteRaisesIrqOneWhenItReachesTheDataPort) {
  pc::KeyboardFeed(0x10);
  pc::KeyboardFeed(0x11);
  EXPECT_TRUE(pc::KeyboardOutputFull());
  EXPECT_EQ(pc::KeyboardQueued(), 1);
  EXPECT_EQ(pc::IrqsPending(), 1u << 1);
  // Reading the status port is a service point: both bytes are taken by the handler.
  EXPECT_EQ(pc::InPort(0x64) & 0x01, 0x00);
  EXPECT_EQ(received, (std::vector<uint8_t>{0x10, 0x11}));
}

TEST_F(KeyboardController, StatusShowsAWaitingByteWhileTheInterruptIsHeldOff) {
  // Mask bit 1 holds IRQ 1 off, so the byte stays at the data port until the direct read of port
  // 60h takes it.
  pc::OutPort(0x21, 0x02);
  pc::KeyboardFeed(0x10);
  EXPECT_EQ(pc::InPort(0x64) & 0x01, 0x01);
  EXPECT_EQ(pc::InPort(0x60), 0x10);
  EXPECT_EQ(pc::InPort(0x64) & 0x01, 0x00);
}

TEST_F(KeyboardController, MaskedKeyboardKeepsBytesUntilUnmasked) {
  pc::OutPort(0x21, 0x02);
  pc::KeyboardPress(0x01, false, true);
  pc::KeyboardPress(0x01, false, false);
  pc::Service();
  EXPECT_TRUE(received.empty());
  pc::OutPort(0x21, 0x00);
  pc::Service();
  EXPECT_EQ(received, (std::vector<uint8_t>{0x01, 0x81}));
}

TEST_F(KeyboardController, BiosRoutineTakesBytesUntilTheGameHooksTheVector) {
  pc::SetProtectedModeVector(9, nullptr);
  pc::InstallKeyboardController();  // puts the BIOS routine back
  pc::KeyboardFeed(0x1C);
  pc::KeyboardFeed(0x9C);
  pc::Service();
  EXPECT_FALSE(pc::KeyboardOutputFull());
  // Nothing left in service shows that the BIOS routine acknowledged both bytes.
  EXPECT_EQ(pc::IrqsInService(), 0);
  pc::SetProtectedModeVector(9, Handler);
  pc::KeyboardFeed(0x39);
  pc::Service();
  EXPECT_EQ(received, (std::vector<uint8_t>{0x39}));
}

TEST_F(KeyboardController, SystemControlPortKeepsItsBitsThroughTheAcknowledgePulse) {
  pc::OutPort(0x61, 0x03);
  const uint8_t before = pc::InPort(0x61);
  pc::OutPort(0x61, before | 0x80);
  pc::OutPort(0x61, before);
  EXPECT_EQ(pc::InPort(0x61), 0x03);
  pc::KeyboardFeed(0x02);
  pc::Service();
  EXPECT_EQ(received, (std::vector<uint8_t>{0x02}));
}

}  // namespace
