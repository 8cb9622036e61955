/*
 * Hands out small integer handles for periodic scheduler events, each handle being an index into
 * one shared table of slots. Registration works only between a start and a stop, and the scheduler
 * does the actual running of the routines.
 */
#include "pc/sound_kit_timer.h"

#include <array>
#include <string>

#include "pc/call_log.h"
#include "pc/power_on.h"
#include "pc/scheduler.h"

namespace pc {
namespace {

struct TimerState {
  bool running = false;
  std::array<EventId, kTimerEventSlots> slots{};  // scheduler event per slot, 0 = free
};

TimerState& T() {
  static TimerState state;
  return state;
}

}  // namespace

// The rate is only logged; each routine's pace comes from its own registration.
void TimerStart(uint32_t rate) {
  NoteCall("timer start " + std::to_string(rate));
  T().running = true;
}

void TimerStop() {
  NoteCall("timer stop");
  for (EventId& id : T().slots) {
    if (id) RemoveEvent(id);
    id = 0;
  }
  T().running = false;
}

bool TimerRunning() {
  return T().running;
}

int TimerRegisterEvent(uint32_t eventsPerSecond, std::function<void()> routine, int* handle) {
  NoteCall("timer register " + std::to_string(eventsPerSecond));
  TimerState& t = T();
  if (!t.running || eventsPerSecond == 0) return 1;
  for (int i = 0; i < kTimerEventSlots; ++i) {
    if (t.slots[i] == 0) {
      t.slots[i] = AddPeriodicEvent(eventsPerSecond, std::move(routine));
      *handle = i;
      return 0;
    }
  }
  return 1;
}

void TimerRemoveEvent(int handle) {
  NoteCall("timer remove " + std::to_string(handle));
  if (handle < 0 || handle >= kTimerEventSlots) return;
  EventId& id = T().slots[handle];
  // Removing a free slot does nothing, so a handle may be removed again after TimerStop.
  if (id) RemoveEvent(id);
  id = 0;
}

void ResetSoundKitTimerState() {
  // Unlike TimerStop, this forgets the ids without calling RemoveEvent.
  T() = TimerState{};
}

}  // namespace pc
