// Interrupt-time events of the stand-in machine. Everything runs on the one game thread:
// events fire only inside the service point, which delivers every due event in time
// order (ties in registration order). The service point runs at waits, at status-port
// reads and at each presented frame, so code between them is never interrupted.
#pragma once

#include <cstdint>
#include <functional>
#include <source_location>
#include <string>

namespace pc {

using Nanos = uint64_t;
using EventId = int;

enum class ClockKind {
  Virtual,  // time moves only at waits and presented frames: runs are exact and repeatable
  Real,     // time follows the host's monotonic clock
};

void SetClockKind(ClockKind kind);
ClockKind GetClockKind();

// Current machine time in nanoseconds since start.
Nanos Now();

// The host's process was stopped (Ctrl-Z, SIGSTOP) and goes on: on the real clock, machine
// time takes up from the last time it gave, as a machine switched off meanwhile would, instead
// of owing every tick of the stop at once. Nothing on the virtual clock.
void ResumeRealClock();

// A periodic event at `hertz` times a second (fractional rates allowed through
// numerator/denominator), first due one period from now. Returns its id.
EventId AddPeriodicEvent(uint32_t hertzNumerator, uint32_t hertzDenominator,
                         std::function<void()> routine);
inline EventId AddPeriodicEvent(uint32_t hertz, std::function<void()> routine) {
  return AddPeriodicEvent(hertz, 1, std::move(routine));
}
// Changes an event's rate; its next due time becomes one new period from now.
void SetEventRate(EventId id, uint32_t hertzNumerator, uint32_t hertzDenominator);
void RemoveEvent(EventId id);
bool EventExists(EventId id);

// Runs every event that is due now. Events added or removed by a routine take effect for
// the rest of the pass. Also lets the host pump its input (see SetHostPoll).
void Service();

// The analogue of HLT: sleeps until the next due event (virtual time jumps to it) and
// services it. With no event registered, virtual time moves on by one millisecond so that
// a wait loop on state nothing will change still ends at the run limit.
// With no event registered, no host polled and no interrupt request pending, no interrupt
// can ever come. A wait made so a second time in a row at the same place, with no service
// point between, is a machine halted for good: it goes to the stuck-wait handler, named by
// where it was called from, instead of spinning on unseen.
void WaitForInterrupt(std::source_location where = std::source_location::current());

// Waits until machine time `until` (at once when it has passed), servicing what falls due on
// the way as WaitForInterrupt does. Time alone ends it, so it is never a stuck wait.
void WaitUntil(Nanos until);

// Told of a wait nothing can end, with a message naming it. By default the message goes to
// the error output and the program ends with 1; a test program fails the running test
// instead. A handler that returns gets the default after it. Not part of the machine: a
// reset keeps it.
void SetStuckWaitHandler(std::function<void(const std::string& message)> handler);

// A presented frame costs this much virtual time (real time just passes). Default 1 ms.
void SetFrameCost(Nanos cost);
// Called by the display paths after a frame is shown: charges the frame cost, services.
void FramePresented();

// The host's hook, called at every service point (input pumping, audio, run limit).
void SetHostPoll(std::function<void()> poll);

// Device hooks run at the end of every outermost service point, after the due events
// (the interrupt controller delivers pending IRQs there).
void AddServiceHook(std::function<void()> hook);

// The host's presenter, called at each presented frame before its time is charged.
void SetFramePresenter(std::function<void()> presenter);

// The processor's interrupt flag: while disabled, service points deliver nothing and time
// still passes; what fell due is delivered at the first service point after enabling.
void DisableInterrupts();
void EnableInterrupts();

// Moves virtual time forward by `delta`, delivering every event due on the way.
void AdvanceTime(Nanos delta);

}  // namespace pc
