// Frame pacing of the software path on the 60 Hz tick counter, on the machine's virtual
// clock so that every wait is exact.
#include "display/matrox/frame_pacing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "display/display_layer.h"
#include "pc/memory.h"
#include "pc/scheduler.h"
#include "pc/video_bios.h"
#include "platform/dos_layer.h"
#include "render/sort_list.h"

namespace {

constexpr pc::Nanos kTick = 1'000'000'000 / 60;

class FramePacing : public ::testing::Test {
 protected:
  void SetUp() override {
    TickCounter = LastSeenTick = 0;
    tick_ = pc::AddPeriodicEvent(60, [this] { TickCounter += step_; });
  }
  void TearDown() override { pc::RemoveEvent(tick_); }
  uint32_t step_ = 1;
  pc::EventId tick_ = -1;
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

// The tick readers share the last counter value seen: a frame counts from where any of
// them last looked, and leaves its own look there for the others.
TEST_F(FramePacing, CountsFromTheSharedLastSeenTick) {
  TickCounter = 100;
  LastSeenTick = 93;
  EXPECT_EQ(PaceFrame(2), 7);
  EXPECT_EQ(LastSeenTick, 100u);
  LastSeenTick = TickCounter - 1;
  EXPECT_EQ(PaceFrame(2), 2);
  EXPECT_EQ(LastSeenTick, TickCounter);
}

TEST_F(FramePacing, TheFirstFrameAfterAPauseReportsTheWholePause) {
  PaceFrame(2);
  pc::AdvanceTime(kTick * 100 + kTick / 2);
  EXPECT_EQ(PaceFrame(2), 100);
}

// The software path in a 320 x 200 linear mode: the view is cleared in the back buffer and a
// presented frame, once its two ticks are over, is the back buffer on the screen.
TEST_F(FramePacing, ClearAndPresentGoThroughTheBackBuffer) {
  pc::SetBiosMode(0x13);  // the screen the 320 x 200 window is copied to
  std::vector<uint8_t> back(320 * 200);
  ScreenInfo screen{};
  screen.width = 320;
  screen.height = 200;
  screen.window_width = 320;
  screen.window_height = 200;
  screen.back_buffer = back.data();
  ScreenRecordInUse = &screen;
  std::fill(back.begin(), back.end(), uint8_t{9});
  S_ClearView();
  EXPECT_TRUE(std::all_of(back.begin(), back.end(), [](uint8_t b) { return b == 0; }));
  for (size_t i = 0; i < back.size(); ++i) back[i] = static_cast<uint8_t>(i % 251 + 1);
  PaceFrame(2);
  EXPECT_EQ(S_PresentFrame(), 2);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), pc::VideoMemory().begin()));
  ScreenRecordInUse = nullptr;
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
