#include "pc/scheduler.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

#include "pc/interrupt_controller.h"
#include "pc/machine.h"
#include "pc/power_on.h"

namespace pc {
namespace {

struct Event {
  EventId id;
  uint32_t num;    // rate numerator (Hz)
  uint32_t den;    // rate denominator
  Nanos origin;    // time the current rate started
  uint64_t fired;  // periods delivered since origin
  std::function<void()> routine;
  bool removed = false;
};

struct SchedulerState {
  ClockKind kind = ClockKind::Virtual;
  Nanos virtualNow = 0;
  std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
  Nanos realGiven = 0;  // the latest time Now() gave on the real clock
  std::vector<Event> events;
  EventId nextId = 1;
  Nanos frameCost = 1'000'000;
  std::function<void()> hostPoll;
  std::vector<std::function<void()>> serviceHooks;
  std::function<void()> presenter;
  bool inService = false;
  bool masked = false;    // interrupts disabled: service points deliver nothing
  uint64_t services = 0;  // service points run so far
  // The last wait that nothing could end, and the service points run when it was over.
  struct IdleWait {
    std::source_location where;
    uint64_t services;
  };
  std::optional<IdleWait> lastIdle;
};

SchedulerState& S() {
  static SchedulerState state;
  return state;
}

// Due time of period k after origin, computed exactly so long runs never drift.
Nanos DueTime(const Event& e, uint64_t k) {
  const unsigned __int128 t = static_cast<unsigned __int128>(k) * 1'000'000'000u * e.den / e.num;
  return e.origin + static_cast<Nanos>(t);
}

Nanos NextDue(const Event& e) {
  return DueTime(e, e.fired + 1);
}

Event* Find(EventId id) {
  for (Event& e : S().events) {
    if (e.id == id && !e.removed) return &e;
  }
  return nullptr;
}

// Delivers every event due at or before `until`, earliest first, ties by registration.
void DeliverUntil(Nanos until) {
  SchedulerState& s = S();
  if (s.inService || s.masked) return;  // an event routine that waits must not re-enter
  s.inService = true;
  for (;;) {
    Event* best = nullptr;
    Nanos bestDue = 0;
    for (Event& e : s.events) {
      if (e.removed) continue;
      const Nanos due = NextDue(e);
      if (due <= until && (!best || due < bestDue)) {
        best = &e;
        bestDue = due;
      }
    }
    if (!best) break;
    best->fired++;
    std::function<void()> routine = best->routine;  // the vector may grow inside the call
    if (s.kind == ClockKind::Virtual && bestDue > s.virtualNow) s.virtualNow = bestDue;
    routine();
  }
  std::erase_if(s.events, [](const Event& e) { return e.removed; });
  s.inService = false;
}

// One wait: to the next due event, or a millisecond on when none is registered.
void WaitStep() {
  SchedulerState& s = S();
  Nanos next = 0;
  bool any = false;
  for (const Event& e : s.events) {
    if (e.removed) continue;
    const Nanos due = NextDue(e);
    if (!any || due < next) next = due;
    any = true;
  }
  const Nanos now = Now();
  if (!any) next = now + 1'000'000;
  if (next > now)
    AdvanceTime(next - now);
  else
    Service();
}

bool SamePlace(const std::source_location& a, const std::source_location& b) {
  return a.line() == b.line() && a.column() == b.column() &&
         std::strcmp(a.file_name(), b.file_name()) == 0;
}

// Kept outside the scheduler's state: it belongs to the program running the machine.
std::function<void(const std::string&)>& StuckWaitHandler() {
  static std::function<void(const std::string&)> handler;
  return handler;
}

[[noreturn]] void StuckWait(const std::source_location& where) {
  const std::string message =
      std::string("the machine waits again for an interrupt that can never come, in ") +
      where.function_name() + " (" + where.file_name() + ":" + std::to_string(where.line()) +
      "): no event is registered, no host is running and no interrupt request is pending";
  if (StuckWaitHandler()) StuckWaitHandler()(message);
  std::fprintf(stderr, "%s\n", message.c_str());
  EndProgram(1);
}

}  // namespace

void SetClockKind(ClockKind kind) {
  S().kind = kind;
  S().realStart = std::chrono::steady_clock::now() - std::chrono::nanoseconds(S().virtualNow);
}

ClockKind GetClockKind() {
  return S().kind;
}

Nanos Now() {
  SchedulerState& s = S();
  if (s.kind == ClockKind::Virtual) return s.virtualNow;
  s.realGiven = static_cast<Nanos>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                       std::chrono::steady_clock::now() - s.realStart)
                                       .count());
  return s.realGiven;
}

void ResumeRealClock() {
  SchedulerState& s = S();
  if (s.kind != ClockKind::Real) return;
  s.realStart = std::chrono::steady_clock::now() - std::chrono::nanoseconds(s.realGiven);
}

EventId AddPeriodicEvent(uint32_t num, uint32_t den, std::function<void()> routine) {
  SchedulerState& s = S();
  if (num == 0 || den == 0) return 0;
  Event e{s.nextId++, num, den, Now(), 0, std::move(routine)};
  s.events.push_back(std::move(e));
  return s.events.back().id;
}

void SetEventRate(EventId id, uint32_t num, uint32_t den) {
  Event* e = Find(id);
  if (!e || num == 0 || den == 0) return;
  e->num = num;
  e->den = den;
  e->origin = Now();
  e->fired = 0;
}

void RemoveEvent(EventId id) {
  if (Event* e = Find(id)) {
    e->removed = true;
    if (!S().inService) std::erase_if(S().events, [](const Event& ev) { return ev.removed; });
  }
}

bool EventExists(EventId id) {
  return Find(id) != nullptr;
}

void SetHostPoll(std::function<void()> poll) {
  S().hostPoll = std::move(poll);
}

void AddServiceHook(std::function<void()> hook) {
  S().serviceHooks.push_back(std::move(hook));
}

void SetFramePresenter(std::function<void()> presenter) {
  S().presenter = std::move(presenter);
}

void DisableInterrupts() {
  S().masked = true;
}

void EnableInterrupts() {
  S().masked = false;
}

void Service() {
  SchedulerState& s = S();
  if (s.inService || s.masked) return;
  ++s.services;
  if (s.hostPoll) s.hostPoll();
  DeliverUntil(Now());
  for (size_t i = 0; i < s.serviceHooks.size(); ++i) s.serviceHooks[i]();
}

void AdvanceTime(Nanos delta) {
  SchedulerState& s = S();
  if (s.kind == ClockKind::Virtual) {
    const Nanos target = s.virtualNow + delta;
    DeliverUntil(target);
    if (s.virtualNow < target) s.virtualNow = target;
  } else {
    std::this_thread::sleep_for(std::chrono::nanoseconds(delta));
  }
  Service();
}

void WaitUntil(Nanos until) {
  while (Now() < until) WaitStep();
}

void WaitForInterrupt(std::source_location where) {
  SchedulerState& s = S();
  // Nothing can interrupt: no event, no host, no request pending (one held off by the mask
  // still counts, so that wait spins on as before rather than being judged on a guess).
  const bool idle = s.events.empty() && !s.hostPoll && IrqsPending() == 0;
  // The first such wait may be followed by a look at state the caller changes itself (a
  // fresh read of the input); back at the same place with no service point between, only
  // time has passed, and time is what WaitUntil waits for.
  if (idle && s.lastIdle && SamePlace(s.lastIdle->where, where) &&
      s.lastIdle->services == s.services)
    StuckWait(where);
  WaitStep();
  if (idle) s.lastIdle = SchedulerState::IdleWait{where, s.services};
}

void SetStuckWaitHandler(std::function<void(const std::string& message)> handler) {
  StuckWaitHandler() = std::move(handler);
}

void SetFrameCost(Nanos cost) {
  S().frameCost = cost;
}

void FramePresented() {
  if (S().presenter) S().presenter();
  if (S().kind == ClockKind::Virtual)
    AdvanceTime(S().frameCost);
  else
    Service();
}

void ResetSchedulerState() {
  S() = SchedulerState{};
}

}  // namespace pc
