/*
 * Checks the clock and mouse answers that interrupts 21h, 1Ah and 33h give in registers. The
 * fixture installs the machine and sets the clock two seconds short of the end of February before
 * each test, so the expected registers can be written as constants. Sets made through registers
 * are read back through pc::LocalTime or through the other interrupt, which shows that DOS and the
 * real-time clock share one time.
 */
#include "pc/dos_services.h"

#include <gtest/gtest.h>

#include "pc/faults.h"
#include "pc/interrupts.h"
#include "pc/local_clock.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/mouse.h"
#include "pc/scheduler.h"

namespace {

// BX goes in as 0 here, so the mouse test, which needs a marker in BX, calls pc::CallInterrupt
// itself.
pc::Regs Call(uint8_t vector, uint32_t ax, uint32_t cx = 0, uint32_t dx = 0) {
  return pc::CallInterrupt(vector, ax, 0, cx, dx);
}

class DosServices : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::InstallMachine();
    ASSERT_TRUE(pc::SetLocalTime({2001, 2, 28, 23, 59, 58, 50}));
  }
};

TEST_F(DosServices, DosReadsDateAndTime) {
  const pc::Regs date = Call(0x21, 0x2A00);
  EXPECT_EQ(date.ecx, 2001u);
  // DH is the month and DL the day: 0x02 and 0x1C are February 28.
  EXPECT_EQ(date.edx, 0x021Cu);
  EXPECT_EQ(date.eax & 0xFF, 3u);  // a Wednesday
  const pc::Regs time = Call(0x21, 0x2C00);
  // CH is the hour and CL the minute: 0x17 is 23 and 0x3B is 59. DX below holds second 0x3A, 58,
  // and hundredths 0x32, 50.
  EXPECT_EQ(time.ecx, 0x173Bu);
  EXPECT_EQ(time.edx, 0x3A32u);
}

TEST_F(DosServices, ClockRunsWithMachineTimeAcrossMidnightAndMonthEnd) {
  pc::AdvanceTime(2'000'000'000);  // 2 s: 2001-03-01 00:00:00.50
  const pc::DateTime t = pc::LocalTime();
  EXPECT_EQ(t.year, 2001);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 1);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_EQ(t.hundredths, 50);
  EXPECT_EQ(t.weekday, 4);
}

TEST_F(DosServices, RealTimeClockReadsInBcd) {
  const pc::Regs time = Call(0x1A, 0x0200);
  EXPECT_EQ(time.cflag, 0u);
  // In BCD the hex digits read as the decimal time, 23:59, where DOS gives 0x173B for the same
  // moment.
  EXPECT_EQ(time.ecx, 0x2359u);
  EXPECT_EQ(time.edx >> 8, 0x58u);
  const pc::Regs date = Call(0x1A, 0x0400);
  EXPECT_EQ(date.ecx, 0x2001u);
  EXPECT_EQ(date.edx, 0x0228u);
}

TEST_F(DosServices, SetsChangeTheMachineClockOnlyWhenValid) {
  struct Case {
    uint8_t vector;
    uint32_t ax, cx, dx;
    bool accepted;
  };
  const Case cases[] = {
      {0x21, 0x2B00, 1999, 0x0C1F, true},    // 1999-12-31
      {0x21, 0x2B00, 1999, 0x021E, false},   // 30 February
      {0x21, 0x2B00, 1979, 0x0101, false},   // before DOS's epoch
      {0x21, 0x2D00, 0x0102, 0x0304, true},  // 01:02:03.04
      {0x21, 0x2D00, 0x1800, 0x0000, false}, {0x1A, 0x0300, 0x1234, 0x5600, true},
      {0x1A, 0x0300, 0x1A00, 0x0000, false},                                         // not BCD
      {0x1A, 0x0500, 0x1998, 0x0704, true},  {0x1A, 0x0500, 0x1998, 0x1304, false},  // month 13
  };
  for (const Case& c : cases) {
    // Every case starts from the same moment, or an accepted set would spoil the check of the next
    // case.
    ASSERT_TRUE(pc::SetLocalTime({2001, 2, 28, 23, 59, 58, 50}));
    const pc::Regs r = Call(c.vector, c.ax, c.cx, c.dx);
    // DOS answers in AL, 0 for accepted, and the BIOS in the carry flag.
    const bool accepted = c.vector == 0x21 ? (r.eax & 0xFF) == 0 : r.cflag == 0;
    EXPECT_EQ(accepted, c.accepted) << std::hex << c.ax << " " << c.cx << " " << c.dx;
    const pc::DateTime t = pc::LocalTime();
    // An accepted date moves the year off 2001 and an accepted time moves the hour off 23, so one
    // test covers both. A new accepted case must change one of the two.
    EXPECT_EQ(t.year == 2001 && t.hour == 23, !c.accepted) << std::hex << c.ax << " " << c.cx;
  }
}

TEST_F(DosServices, DosTimeSetFromTheRealTimeClockReadsBack) {
  // The game's clock reset: RTC time in BCD, converted, set through DOS.
  ASSERT_EQ(Call(0x21, 0x2D00, (7 << 8) | 45, 30 << 8).eax & 0xFF, 0u);
  const pc::Regs rtc = Call(0x1A, 0x0200);
  EXPECT_EQ(rtc.ecx, 0x0745u);
  EXPECT_EQ(rtc.edx >> 8, 0x30u);
}

TEST_F(DosServices, MouseVectorAndDriverFollowTheSetup) {
  struct Case {
    const char* name;
    pc::MouseSetup setup;
    uint32_t vector;    // linear address ES:BX names, 0 for null
    uint8_t firstByte;  // of the routine there
    uint32_t resetAx;   // what AX=0000h answers
    uint32_t resetBx;
  };
  const Case cases[] = {
      {"power-on: no driver", pc::MouseSetup::IretVector, pc::kBiosIret, 0xCF, 0, 0x1234},
      {"null vector", pc::MouseSetup::NullVector, 0, 0, 0, 0x1234},
      {"driver, no mouse", pc::MouseSetup::DriverWithoutMouse, pc::kMouseDriverEntry, 0xEB, 0, 0},
      {"driver and mouse", pc::MouseSetup::DriverWithMouse, pc::kMouseDriverEntry, 0xEB, 0xFFFF, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case relies on the state the fixture left, so it has to stay first.
    if (c.setup != pc::MouseSetup::IretVector) pc::SetMouseSetup(c.setup);
    pc::Regs r;
    pc::SRegs s;
    r.eax = 0x3533;
    pc::Int386x(0x21, r, s);
    const uint32_t at = pc::RealToLinear(s.es, static_cast<uint16_t>(r.ebx));
    EXPECT_EQ(at, c.vector);
    if (at) {
      EXPECT_EQ(pc::Read8(at), c.firstByte);
    }
    // The 0x1234 in BX is a marker: it comes back untouched where no driver answers, while a
    // driver without a mouse turns it into 0.
    const pc::Regs reset = pc::CallInterrupt(0x33, 0x0000, 0x1234);
    EXPECT_EQ(reset.eax, c.resetAx);
    EXPECT_EQ(reset.ebx, c.resetBx);
  }
}

}  // namespace
