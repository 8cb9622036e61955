/*
 * Checks how raised interrupt requests reach their routines, and how ports 20h and 21h control
 * that. RaiseIrq only records a request; Service then runs the routine at vector 8 plus the IRQ
 * number, here the lower number first. The routines log their numbers in delivered and, while
 * endInterrupt is set, end their own interrupt by writing 20h to port 20h.
 */
#include "pc/interrupt_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/ports.h"
#include "pc/scheduler.h"

namespace {

// Shared at namespace scope because the routines take no arguments; the fixture resets both
// variables before each test.
std::vector<int> delivered;
bool endInterrupt = true;

// One function per IRQ, so that each can log its own number.
template <int Irq>
void Routine() {
  delivered.push_back(Irq);
  if (endInterrupt) pc::OutPort(0x20, 0x20);
}

class InterruptController : public ::testing::Test {
 protected:
  void SetUp() override {
    delivered.clear();
    endInterrupt = true;
    pc::SetProtectedModeVector(8 + 3, Routine<3>);
    pc::SetProtectedModeVector(8 + 5, Routine<5>);
    pc::SetProtectedModeVector(8 + 6, Routine<6>);
  }
};

TEST_F(InterruptController, VectorsHoldWhatWasSet) {
  EXPECT_EQ(pc::GetProtectedModeVector(8 + 3), &Routine<3>);
  pc::SetProtectedModeVector(0x23, Routine<0>);
  EXPECT_EQ(pc::GetProtectedModeVector(0x23), &Routine<0>);
  EXPECT_EQ(pc::GetProtectedModeVector(0x24), nullptr);
}

TEST_F(InterruptController, DeliversAtTheServicePointInPriorityOrder) {
  pc::RaiseIrq(6);
  pc::RaiseIrq(3);
  EXPECT_TRUE(delivered.empty());  // nothing happens between service points
  pc::Service();
  EXPECT_EQ(delivered, (std::vector<int>{3, 6}));
  EXPECT_EQ(pc::IrqsPending(), 0);
  EXPECT_EQ(pc::IrqsInService(), 0);
}

TEST_F(InterruptController, MaskedIrqWaitsUntilUnmasked) {
  pc::OutPort(0x21, 1u << 5);
  EXPECT_EQ(pc::InPort(0x21), 1u << 5);
  pc::RaiseIrq(5);
  pc::RaiseIrq(6);
  pc::Service();
  // IRQ 5 outranks 6, but while masked it does not hold 6 off.
  EXPECT_EQ(delivered, (std::vector<int>{6}));
  pc::OutPort(0x21, 0);
  pc::Service();
  EXPECT_EQ(delivered, (std::vector<int>{6, 5}));
}

TEST_F(InterruptController, IrqInServiceHoldsOffItselfAndLowerPrioritiesUntilEoi) {
  endInterrupt = false;
  pc::RaiseIrq(5);
  pc::Service();
  pc::RaiseIrq(5);
  pc::RaiseIrq(6);
  pc::RaiseIrq(3);  // outranks the one in service
  pc::Service();
  EXPECT_EQ(delivered, (std::vector<int>{5, 3}));
  pc::OutPort(0x20, 0x20);  // ends 3, the highest in service
  pc::Service();
  EXPECT_EQ(delivered, (std::vector<int>{5, 3}));
  pc::OutPort(0x20, 0x20);  // ends 5
  pc::Service();
  // The request raised while 5 was in service was kept and runs now. It is not ended either, so 6
  // still waits.
  EXPECT_EQ(delivered, (std::vector<int>{5, 3, 5}));
}

TEST_F(InterruptController, IrqWithoutVectorStaysPending) {
  pc::RaiseIrq(4);
  pc::Service();
  // Without a routine the request is not dropped, and it is delivered once a vector is set.
  EXPECT_EQ(pc::IrqsPending(), 1u << 4);
  pc::SetProtectedModeVector(8 + 4, Routine<4>);
  pc::Service();
  EXPECT_EQ(delivered, (std::vector<int>{4}));
}

}  // namespace
