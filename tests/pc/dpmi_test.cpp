/*
 * Checks the DOS memory, real-mode vector and version functions of interrupt 31h. Each test starts
 * from a newly installed machine and reads success from the carry flag, with the error code in AX.
 * An allocated block has a segment, which gives its linear address, and a selector, which is what
 * frees it.
 */
#include "pc/dpmi.h"

#include <gtest/gtest.h>

#include "pc/faults.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace {

struct Block {
  uint16_t segment;
  uint16_t selector;
};

pc::Regs Call(uint16_t ax, uint32_t bx = 0, uint32_t cx = 0, uint32_t dx = 0) {
  return pc::CallInterrupt(0x31, ax, bx, cx, dx);
}

// For requests that should succeed: a refusal is recorded as a failure, but the test runs on with
// whatever the registers hold.
Block Allocate(uint16_t paragraphs) {
  const pc::Regs r = Call(0x0100, paragraphs);
  EXPECT_EQ(r.cflag, 0u);
  return {static_cast<uint16_t>(r.eax), static_cast<uint16_t>(r.edx)};
}

class Dpmi : public ::testing::Test {
 protected:
  void SetUp() override { pc::InstallMachine(); }
};

TEST_F(Dpmi, BlocksAreDisjointInConventionalMemoryAndFreedSpaceIsReused) {
  const Block a = Allocate(16);
  const Block b = Allocate(39);  // 616 bytes, the keyboard hook's block
  EXPECT_GE(a.segment, pc::kDosArenaFirstSegment);
  // Block a takes 16 paragraphs, so b can start no lower than 16 segments above it.
  EXPECT_GE(b.segment, a.segment + 16);
  EXPECT_NE(a.selector, b.selector);
  // Writable through linear addresses: the block is real conventional memory.
  pc::Write32(pc::RealToLinear(b.segment, 0), 0x12345678);
  EXPECT_EQ(pc::Read32(b.segment * 16u), 0x12345678u);

  EXPECT_EQ(Call(0x0101, 0, 0, a.selector).cflag, 0u);
  const Block c = Allocate(10);
  EXPECT_EQ(c.segment, a.segment);  // the freed gap is the first that fits
}

TEST_F(Dpmi, FreeingAnUnknownSelectorFails) {
  const Block a = Allocate(1);
  EXPECT_EQ(Call(0x0101, 0, 0, a.selector).cflag, 0u);
  const pc::Regs again = Call(0x0101, 0, 0, a.selector);
  EXPECT_EQ(again.cflag, 1u);
  EXPECT_EQ(again.eax, 0x8022u);
}

TEST_F(Dpmi, ExhaustionFailsWithTheLargestFreeBlock) {
  const uint16_t all = pc::kDosArenaEndSegment - pc::kDosArenaFirstSegment;
  const pc::Regs tooBig = Call(0x0100, all + 1);
  EXPECT_EQ(tooBig.cflag, 1u);
  EXPECT_EQ(tooBig.eax, 0x0008u);
  // A refusal gives the largest free block in BX, in paragraphs; nothing is allocated yet, so that
  // is the whole arena.
  EXPECT_EQ(tooBig.ebx, all);

  EXPECT_EQ(Call(0x0100, 0).cflag, 1u);

  // This leaves 100 paragraphs: 101 are refused, 100 fill the arena, and then even one is refused
  // until the first block is freed.
  const Block first = Allocate(all - 100);
  const pc::Regs rest = Call(0x0100, 101);
  EXPECT_EQ(rest.cflag, 1u);
  EXPECT_EQ(rest.ebx, 100u);
  Allocate(100);
  EXPECT_EQ(Call(0x0100, 1).cflag, 1u);
  EXPECT_EQ(Call(0x0101, 0, 0, first.selector).cflag, 0u);
  EXPECT_EQ(Call(0x0100, 1).cflag, 0u);
}

TEST_F(Dpmi, AllocationFaultRefusesEveryRequest) {
  pc::SetFault("dpmi-dos-alloc");
  const pc::Regs r = Call(0x0100, 1);
  EXPECT_EQ(r.cflag, 1u);
  EXPECT_EQ(r.eax, 0x0008u);
  pc::SetFault("dpmi-dos-alloc", false);
  // Success straight after the fault is lifted shows that the refusal did not come from a lack of
  // space.
  EXPECT_EQ(Call(0x0100, 1).cflag, 0u);
}

TEST_F(Dpmi, RealModeVectorsLiveInTheTableAtZero) {
  Call(0x0201, 0x09, 0x1234, 0x0010);
  // A vector takes four bytes, offset first and segment second, so vector 9 has its offset at 0x24
  // and its segment at 0x26.
  EXPECT_EQ(pc::Read16(0x09 * 4), 0x0010);
  EXPECT_EQ(pc::Read16(0x09 * 4 + 2), 0x1234);
  // Written past the DPMI call, so the read below passes only if the table in memory is what it
  // reads.
  pc::Write16(0x33 * 4, 0x0020);
  pc::Write16(0x33 * 4 + 2, 0xC800);
  const pc::Regs r = Call(0x0200, 0x33);
  EXPECT_EQ(r.cflag, 0u);
  EXPECT_EQ(r.ecx, 0xC800u);
  EXPECT_EQ(r.edx, 0x0020u);
}

TEST_F(Dpmi, VersionFlagsFollowTheFaults) {
  struct Case {
    const char* fault;
    uint32_t flags;
  };
  const Case cases[] = {
      {nullptr, 0x0003},
      {"dpmi-v86", 0x0001},
      {"dpmi-virtual-memory", 0x0007},
  };
  for (const Case& c : cases) {
    pc::ClearFaults();
    if (c.fault) pc::SetFault(c.fault);
    const pc::Regs r = Call(0x0400);
    EXPECT_EQ(r.cflag, 0u);
    EXPECT_EQ(r.eax, 0x005Au);
    // Against the usual 0x0003, one fault clears bit 1 and the other sets bit 2.
    EXPECT_EQ(r.ebx, c.flags) << (c.fault ? c.fault : "none");
  }
}

TEST_F(Dpmi, UnknownFunctionFails) {
  const pc::Regs r = Call(0x0800);
  EXPECT_EQ(r.cflag, 1u);
  EXPECT_EQ(r.eax, 0x8001u);
}

}  // namespace
