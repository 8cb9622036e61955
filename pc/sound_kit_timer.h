// The sound kit's timer service. It owns IRQ 0; every registered routine runs at
// interrupt time at its own rate, whatever rate the timer chip itself is given.
#pragma once

#include <cstdint>
#include <functional>

namespace pc {

constexpr uint32_t kTimerBiosRate = 0xFF00;  // keep the BIOS's own 18.2 Hz
constexpr int kTimerEventSlots = 16;

void TimerStart(uint32_t rate);
// Stopping gives IRQ 0 back: events still registered no longer run.
void TimerStop();
bool TimerRunning();
// 0 on success with the slot in `handle`; non-zero when the service is stopped, the rate
// is 0 or all 16 slots are taken.
int TimerRegisterEvent(uint32_t eventsPerSecond, std::function<void()> routine, int* handle);
void TimerRemoveEvent(int handle);

}  // namespace pc
