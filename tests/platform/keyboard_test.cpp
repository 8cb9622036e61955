/*
 * Follows scan codes from the simulated controller through the interrupt 9 handler into
 * KeyboardState: the key table, the 64-entry queue, the held count and the prefix. Send feeds
 * bytes and services the machine until they are delivered; Drain and Down then read back what was
 * queued and what is held. The later tests check that hooks install once and restore the old
 * vectors, and that the Ctrl-C and critical error handlers answer.
 */
#include "platform/keyboard.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "pc/interrupt_controller.h"
#include "pc/interrupts.h"
#include "pc/keyboard_controller.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "tests/platform/machine_fixture.h"

namespace {

class Keyboard : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    S_HookInterrupt(1, kHookKeyboard);
  }
  // Sends bytes from the keyboard and lets the machine deliver every one of them.
  static void Send(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) pc::KeyboardFeed(b);
    // The limit of 100 passes makes a byte that is never taken fail the assertion below instead of
    // looping forever.
    for (int i = 0; i < 100 && (pc::KeyboardQueued() > 0 || pc::KeyboardOutputFull()); ++i) {
      pc::Service();
    }
    ASSERT_FALSE(pc::KeyboardOutputFull());
  }
  // S_GetQueuedKey returns 0 for an empty queue, which ends the loop; this empties the queue for
  // the next case.
  static std::vector<uint8_t> Drain() {
    std::vector<uint8_t> keys;
    while (uint8_t k = S_GetQueuedKey()) keys.push_back(k);
    return keys;
  }
  // Codes come out in ascending order, so expected lists must be sorted, as in {0xAA, 0xC8}.
  static std::vector<int> Down() {
    std::vector<int> down;
    for (int c = 0; c < 256; ++c) {
      if (KeyboardState->keys[c]) down.push_back(c);
    }
    return down;
  }
};

struct Sequence {
  const char* name;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> queued;
  std::vector<int> down;
  int held;
};

TEST_F(Keyboard, TheHandlerFollowsPrefixesAndBreakCodes) {
  // State carries over between rows, so a release row undoes the press before it. Repeats queue
  // again but count as one held key. Pause sends its make and break codes together, so 0xC5 flips
  // on each press and is never queued. The extra E0 2A sent with grey Up is held as 0xAA (0x80 +
  // 0x2A) but not queued.
  const Sequence cases[] = {
      {"right Ctrl pressed", {0xE0, 0x1D}, {0x9D}, {0x9D}, 1},
      {"right Ctrl released", {0xE0, 0x9D}, {}, {}, 0},
      {"typematic repeats", {0x1E, 0x1E, 0x1E}, {0x1E, 0x1E, 0x1E}, {0x1E}, 1},
      {"repeated key released", {0x9E}, {}, {}, 0},
      {"Pause pressed", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, {0xC5}, 1},
      {"Pause pressed again", {0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}, {}, {}, 0},
      {"grey Up with Num Lock", {0xE0, 0x2A, 0xE0, 0x48}, {0xC8}, {0xAA, 0xC8}, 2},
      {"grey Up released", {0xE0, 0xC8, 0xE0, 0xAA}, {}, {}, 0},
      {"break of a key never pressed", {0xB0}, {}, {}, 0},
  };
  for (const Sequence& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint8_t b : c.bytes) Send({b});
    EXPECT_EQ(Drain(), c.queued);
    EXPECT_EQ(Down(), c.down);
    EXPECT_EQ(KeyboardState->held_count, c.held);
    EXPECT_EQ(KeyboardState->prefix, 0);
  }
}

TEST_F(Keyboard, LastQueuedCodeIsKept) {
  Send({0x10, 0xE0, 0x38});
  EXPECT_EQ(KeyboardState->last_key, 0xB8);
}

TEST_F(Keyboard, TheQueueHoldsSixtyFourAndWraps) {
  // Codes run from 0x02 to 0x33 and then start over. The 65th, 0x02 + 64 % 50 = 0x10, finds the
  // queue full and is dropped.
  for (int i = 0; i < 65; ++i) Send({static_cast<uint8_t>(0x02 + i % 50)});
  EXPECT_EQ(KeyboardState->count, 64);
  EXPECT_EQ(S_GetQueuedKey(), 0x02);
  Send({0x3B});  // goes into the slot the first key left: the write index wrapped to 0
  EXPECT_EQ(KeyboardState->queue[0], 0x3B);
  const std::vector<uint8_t> rest = Drain();
  ASSERT_EQ(rest.size(), 64u);
  EXPECT_EQ(rest.front(), 0x03);
  // The 64th key sent, 0x02 + 13 = 0x0F, is followed directly by 0x3B, so the dropped key left no
  // trace.
  EXPECT_EQ(rest[62], 0x02 + 63 % 50);
  EXPECT_EQ(rest.back(), 0x3B);
}

TEST_F(Keyboard, FlushEmptiesTheQueueButKeepsHeldKeys) {
  Send({0x1E, 0x1F});
  S_FlushKeyQueue();
  EXPECT_EQ(S_GetQueuedKey(), 0);
  EXPECT_EQ(KeyboardState->held_count, 2);
}

TEST_F(Keyboard, HooksInstallOnceAndRemoveCleanly) {
  pc::Regs r;
  // DPMI function 0200h returns the real-mode vector of the interrupt in BL as CX:DX.
  r.eax = 0x0200;
  r.ebx = 0x09;
  pc::Int386(0x31, r);
  const InterruptHook& row = InterruptHookTable[kHookKeyboard];
  EXPECT_EQ(pc::GetProtectedModeVector(9), &S_KeyboardHandler);
  EXPECT_EQ(pc::RealToLinear(r.ecx & 0xFFFF, r.edx & 0xFFFF), row.block + 336);
  // 0xCF is the IRET opcode, at the same offset the real-mode vector points to.
  EXPECT_EQ(KeyboardBlock[336], 0xCF);

  // Copied because row refers to the live table and would otherwise be compared with itself.
  const uint32_t block = row.block;
  S_HookInterrupt(1, kHookKeyboard);
  S_HookInterrupt(2, kHookKeyboard);
  EXPECT_EQ(row.block, block);
  EXPECT_EQ(row.installed, 1);

  S_HookInterrupt(0, kHookKeyboard);
  EXPECT_EQ(row.installed, 0);
  EXPECT_NE(pc::GetProtectedModeVector(9), &S_KeyboardHandler);
  EXPECT_NE(pc::GetProtectedModeVector(9), nullptr);  // the BIOS routine is back
  pc::Regs back;
  back.eax = 0x0200;
  back.ebx = 0x09;
  pc::Int386(0x31, back);
  EXPECT_EQ(back.ecx & 0xFFFF, row.saved_real_segment);
  EXPECT_EQ(back.edx & 0xFFFF, row.saved_real_offset);
  // The block went back: the next block starts where it stood.
  EXPECT_EQ(S_AllocDosMemory(616), block);
}

TEST_F(Keyboard, CtrlCAndCriticalErrorsAreAnsweredByTheirHandlers) {
  S_HookInterrupt(1, kHookCtrlBreak);
  S_HookInterrupt(1, kHookCriticalError);
  ASSERT_EQ(CtrlBreakData[0], 0);
  for (int i = 0; i < 257; ++i) pc::GetProtectedModeVector(0x23)();
  EXPECT_EQ(CtrlBreakData[0], 1);  // 257 presses, counted in a byte
  CriticalErrorDI = 0x0102;
  // Cleared first, so the 3 below, which tells DOS to fail the call, must come from the handler.
  CriticalErrorAL = 0;
  pc::GetProtectedModeVector(0x24)();
  EXPECT_EQ(CriticalErrorData[0], 0x03);
  EXPECT_EQ(CriticalErrorAL, 3);
  // Unhooking sets CtrlBreakData to null, so the counter has to be read before this.
  S_HookInterrupt(0, kHookCtrlBreak);
  S_HookInterrupt(0, kHookCriticalError);
  EXPECT_EQ(pc::GetProtectedModeVector(0x23), nullptr);
  EXPECT_EQ(CtrlBreakData, nullptr);
}

}  // namespace
