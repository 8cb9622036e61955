// Frame pacing of the software path on the 60 Hz tick counter, on the machine's virtual
// clock so that every wait is exact.
#include "display/matrox/frame_pacing.h"

#include <gtest/gtest.h>

#include "display/display_layer.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "render/sort_list.h"

namespace {

constexpr pc::Nanos kTick = 1'000'000'000 / 60;

class FramePacing : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::AddPeriodicEvent(60, [this] { TickCounter += step_; });
  }
  uint32_t step_ = 1;
};

TEST_F(FramePacing, TwoFramesInOneTickWaitForTwoChanges) {
  PaceFrame(2);
  const uint32_t ticks = TickCounter;
  const pc::Nanos before = pc::Now();
  EXPECT_EQ(PaceFrame(2), 2);
  EXPECT_EQ(TickCounter, ticks + 2);
  EXPECT_GE(pc::Now() - before, kTick);
}

TEST_F(FramePacing, ALongFrameReportsItsTicksWithoutWaiting) {
  PaceFrame(2);
  TickCounter += 7;
  const pc::Nanos before = pc::Now();
  EXPECT_EQ(PaceFrame(2), 7);
  EXPECT_EQ(pc::Now(), before);
}

TEST_F(FramePacing, EachObservedChangeCountsOneWhateverItsSize) {
  PaceFrame(2);
  step_ = 3;
  const uint32_t ticks = TickCounter;
  EXPECT_EQ(PaceFrame(2), 2);
  EXPECT_EQ(TickCounter, ticks + 6);
}

TEST_F(FramePacing, TheFirstFrameAfterAPauseReportsTheWholePause) {
  PaceFrame(2);
  pc::AdvanceTime(kTick * 100 + kTick / 2);
  EXPECT_EQ(PaceFrame(2), 100);
}

TEST(FrameEntryPoints, BeginEmptiesTheSortList) {
  ResetSortList();
  int16_t* p = AddPrimitive(1, 5);
  ASSERT_NE(p, nullptr);
  p[0] = kPrimLine;
  S_BeginFrame();
  EXPECT_EQ(SortListCount, 0);
  EXPECT_EQ(PrimitiveCursor, 0);
}

}  // namespace
