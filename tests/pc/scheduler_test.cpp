#include "pc/scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(Scheduler, DeliversInTimeOrderWithTiesInRegistrationOrder) {
  std::vector<std::string> log;
  pc::AddPeriodicEvent(100, [&] { log.push_back("a100"); });
  pc::AddPeriodicEvent(200, [&] { log.push_back("b200"); });
  pc::AddPeriodicEvent(100, [&] { log.push_back("c100"); });
  pc::AdvanceTime(10'000'000);  // 10 ms: b at 5 ms, then a, b, c tied at 10 ms
  EXPECT_EQ(log, (std::vector<std::string>{"b200", "a100", "b200", "c100"}));
}

TEST(Scheduler, CatchesUpEveryMissedPeriodWithoutDrift) {
  int ticks = 0;
  pc::AddPeriodicEvent(60, [&] { ++ticks; });
  pc::AdvanceTime(1'000'000'000);
  EXPECT_EQ(ticks, 60);
  for (int i = 0; i < 59; ++i) pc::AdvanceTime(1'000'000'000);
  EXPECT_EQ(ticks, 3600);  // exactly 60 per second after a minute: no rounding drift
}

// A host stopped for a while (Ctrl-Z) and gone on: the 60 Hz tick takes up where it stood
// instead of firing every tick of the stop at the next service point, and time never goes
// back. The virtual clock has nothing to resume.
TEST(Scheduler, TheRealClockResumesWhereItStoodAfterAStop) {
  pc::SetClockKind(pc::ClockKind::Real);
  int ticks = 0;
  pc::AddPeriodicEvent(60, [&] { ++ticks; });
  const pc::Nanos before = pc::Now();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the stop: 30 ticks' worth
  pc::ResumeRealClock();
  const pc::Nanos after = pc::Now();
  pc::Service();
  EXPECT_GE(after, before);
  EXPECT_LT(after - before, 100'000'000u);
  EXPECT_LT(ticks, 6);
  // Without the resume, the stop is owed.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  pc::Service();
  EXPECT_GE(ticks, 30);

  pc::SetClockKind(pc::ClockKind::Virtual);
  const pc::Nanos virtualNow = pc::Now();
  pc::ResumeRealClock();
  EXPECT_EQ(pc::Now(), virtualNow);
}

TEST(Scheduler, WaitForInterruptJumpsToTheNextDueEvent) {
  int fired = 0;
  pc::AddPeriodicEvent(120, [&] { ++fired; });
  const pc::Nanos before = pc::Now();
  pc::WaitForInterrupt();
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(pc::Now() - before, 8'333'333u);
}

TEST(Scheduler, RemovedEventNeverFiresAndRoutineMayRemoveItself) {
  int a = 0, b = 0;
  pc::EventId ida = 0;
  ida = pc::AddPeriodicEvent(1000, [&] {
    ++a;
    pc::RemoveEvent(ida);
  });
  const pc::EventId idb = pc::AddPeriodicEvent(1000, [&] { ++b; });
  pc::RemoveEvent(idb);
  pc::AdvanceTime(5'000'000);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 0);
  EXPECT_FALSE(pc::EventExists(ida));
}

TEST(Scheduler, ServiceHooksRunAfterDueEventsAndNotInsideThem) {
  std::vector<std::string> log;
  pc::AddPeriodicEvent(1000, [&] {
    log.push_back("event");
    pc::Service();  // an event routine that polls must not run the hooks inside itself
  });
  pc::AddServiceHook([&] { log.push_back("hook"); });
  pc::AdvanceTime(1'000'000);
  EXPECT_EQ(log, (std::vector<std::string>{"event", "hook"}));
}

TEST(Scheduler, PresenterRunsBeforeTheFrameCostIsCharged) {
  pc::Nanos seen = 1;
  pc::SetFramePresenter([&] { seen = pc::Now(); });
  pc::SetFrameCost(5'000'000);
  pc::FramePresented();
  EXPECT_EQ(seen, 0u);
  EXPECT_EQ(pc::Now(), 5'000'000u);
}

}  // namespace
