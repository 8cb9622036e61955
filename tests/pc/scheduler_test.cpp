#include "pc/scheduler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "pc/interrupt_controller.h"
#include "pc/machine.h"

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

// With no event, no host and no request pending, no interrupt can come: the second such wait
// in a row at one place, with no service point between, is told to the stuck-wait handler
// and named. Anything that could still end it lets it go on, a millisecond at a time.
TEST(Scheduler, ASecondWaitNothingCanEndIsNamed) {
  struct Stuck {
    std::string message;
  };
  pc::SetStuckWaitHandler([](const std::string& message) { throw Stuck{message}; });
  struct Case {
    const char* name;
    std::function<void()> before;   // what may end the waits
    std::function<void()> between;  // runs between the two waits
    bool elsewhere;                 // the second wait is made at another place
    bool stuck;
  };
  const Case cases[] = {
      {"nothing can come", {}, {}, false, true},
      {"an event removed again",
       [] { pc::RemoveEvent(pc::AddPeriodicEvent(100, [] {})); },
       {},
       false,
       true},
      {"an event registered", [] { pc::AddPeriodicEvent(100, [] {}); }, {}, false, false},
      {"a host polled", [] { pc::SetHostPoll([] {}); }, {}, false, false},
      {"a request pending", [] { pc::RaiseIrq(3); }, {}, false, false},
      {"a service point between", {}, [] { pc::Service(); }, false, false},
      {"the second wait elsewhere", {}, {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pc::ResetMachine();
    if (c.before) c.before();
    std::string message;
    int line = 0;
    try {
      for (int i = 0; i < 2; ++i) {
        if (i == 1 && c.between) c.between();
        if (i == 1 && c.elsewhere) {
          pc::WaitForInterrupt();
        } else {
          line = __LINE__ + 1;
          pc::WaitForInterrupt();
        }
      }
    } catch (const Stuck& stuck) {
      message = stuck.message;
    }
    if (!c.stuck) {
      EXPECT_EQ(message, "");
      continue;
    }
    EXPECT_NE(message.find("waits again for an interrupt that can never come, in "),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("ASecondWaitNothingCanEndIsNamed"), std::string::npos) << message;
    EXPECT_NE(message.find("scheduler_test.cpp:" + std::to_string(line) + ")"), std::string::npos)
        << message;
  }
}

// Without a handler of the program's, or after one that returns, the message goes to the
// error output and the program ends with 1.
TEST(SchedulerDeathTest, AStuckWaitEndsTheProgramWithItsMessage) {
  const std::function<void(const std::string&)> handlers[] = {
      nullptr, [](const std::string&) { std::fprintf(stderr, "told\n"); }};
  for (const auto& handler : handlers) {
    EXPECT_EXIT(
        {
          pc::SetStuckWaitHandler(handler);
          for (int i = 0; i < 2; ++i) pc::WaitForInterrupt();
        },
        testing::ExitedWithCode(1),
        std::string(handler ? "told\n" : "") +
            "the machine waits again for an interrupt that can never come, in .*scheduler_test"
            "\\.cpp:[0-9]+\\): no event is registered, no host is running and no interrupt "
            "request is pending\n$");
  }
}

// Time alone ends a wait for a moment, with nothing registered that could interrupt.
TEST(Scheduler, WaitUntilEndsByTimeAlone) {
  struct Case {
    pc::Nanos until, now;
  };
  // A millisecond at a time when nothing is due: the first moment at or past the one asked.
  const Case cases[] = {{0, 0}, {5'000'000, 5'000'000}, {5'000'001, 6'000'000}};
  for (const Case& c : cases) {
    pc::ResetMachine();
    pc::WaitUntil(c.until);
    EXPECT_EQ(pc::Now(), c.now) << c.until;
  }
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
