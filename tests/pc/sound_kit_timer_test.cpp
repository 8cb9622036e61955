/*
 * Registers callbacks on the timer and counts how often they run while simulated time advances.
 * TimerStart has to come first, since registering is refused without it. The handle that
 * registering gives back names the event to remove, while TimerStop ends them all.
 */
#include "pc/sound_kit_timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/scheduler.h"

namespace {

TEST(SoundKitTimer, EachEventRunsAtItsOwnRate) {
  pc::TimerStart(pc::kTimerBiosRate);
  int sixty = 0, oneTwenty = 0, twoHundred = 0;
  int h60 = -1, h120 = -1, h200 = -1;
  ASSERT_EQ(pc::TimerRegisterEvent(
                60, [&] { ++sixty; }, &h60),
            0);
  ASSERT_EQ(pc::TimerRegisterEvent(
                120, [&] { ++oneTwenty; }, &h120),
            0);
  ASSERT_EQ(pc::TimerRegisterEvent(
                200, [&] { ++twoHundred; }, &h200),
            0);
  EXPECT_NE(h60, h120);
  // One whole second, so each count must equal its event's rate.
  pc::AdvanceTime(1'000'000'000);
  EXPECT_EQ(sixty, 60);
  EXPECT_EQ(oneTwenty, 120);
  EXPECT_EQ(twoHundred, 200);
  // Removing one event must leave the others' timing alone: sixty goes on to 120 while oneTwenty
  // stays where it was.
  pc::TimerRemoveEvent(h120);
  pc::AdvanceTime(1'000'000'000);
  EXPECT_EQ(sixty, 120);
  EXPECT_EQ(oneTwenty, 120);
}

TEST(SoundKitTimer, SixteenSlotsAndNoMore) {
  pc::TimerStart(pc::kTimerBiosRate);
  std::vector<int> handles(16, -1);
  for (int& h : handles)
    ASSERT_EQ(pc::TimerRegisterEvent(
                  10, [] {}, &h),
              0);
  int extra = -1;
  EXPECT_NE(pc::TimerRegisterEvent(
                10, [] {}, &extra),
            0);
  // A refused registration leaves the caller's handle untouched.
  EXPECT_EQ(extra, -1);
  pc::TimerRemoveEvent(handles[5]);
  EXPECT_EQ(pc::TimerRegisterEvent(
                10, [] {}, &extra),
            0);
  // The handle stands for the slot, so the freed one comes back.
  EXPECT_EQ(extra, handles[5]);
}

TEST(SoundKitTimer, NothingRunsOnceStoppedOrBeforeStart) {
  int fired = 0, h = -1;
  EXPECT_NE(pc::TimerRegisterEvent(
                60, [&] { ++fired; }, &h),
            0);
  pc::TimerStart(pc::kTimerBiosRate);
  EXPECT_NE(pc::TimerRegisterEvent(
                0, [&] { ++fired; }, &h),
            0);
  ASSERT_EQ(pc::TimerRegisterEvent(
                60, [&] { ++fired; }, &h),
            0);
  pc::TimerStop();
  EXPECT_FALSE(pc::TimerRunning());
  pc::AdvanceTime(1'000'000'000);
  EXPECT_EQ(fired, 0);
}

}  // namespace
