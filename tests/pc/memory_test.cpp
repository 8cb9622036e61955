/*
 * Checks that linear addresses reach conventional memory and the movable video window at A0000h,
 * and that ranges leaving either one throw BadAddress.
 */
#include "pc/memory.h"

#include <gtest/gtest.h>

namespace {

TEST(Memory, WindowShowsVideoMemoryAtItsOffset) {
  pc::SetVideoWindowOffset(0x30000);
  pc::Write16(0xA0010, 0xBEEF);
  EXPECT_EQ(pc::VideoMemory()[0x30010], 0xEF);
  EXPECT_EQ(pc::VideoMemory()[0x30011], 0xBE);
  pc::SetVideoWindowOffset(0);
  EXPECT_EQ(pc::Read16(0xA0010), 0);
}

TEST(Memory, BiosDataAreaIsPlainConventionalMemory) {
  pc::Write8(0x417, 0x20);
  EXPECT_EQ(pc::ConventionalMemory()[0x417], 0x20);
  EXPECT_EQ(pc::Read32(0x414) >> 24, 0x20u);
}

TEST(Memory, RangesOutsideMemoryOrAcrossTheWindowEdgeAreRefused) {
  EXPECT_THROW(pc::Linear(0xFFFFF, 2), pc::BadAddress);
  EXPECT_THROW(pc::Linear(0xAFFFF, 2), pc::BadAddress);
  EXPECT_THROW(pc::Linear(0x9FFFF, 2), pc::BadAddress);
  // FFFFFFFFh plus 4 wraps to 3 in 32 bits, so a plain end check would accept it.
  EXPECT_THROW(pc::Linear(0xFFFFFFFF, 4), pc::BadAddress);
  EXPECT_NO_THROW(pc::Linear(0xA0000, 0x10000));
}

}  // namespace
