// The machine's local date and time, as the DOS date and time calls report it. The host
// sets it; tests fix it.
#pragma once

namespace pc {

struct LocalClock {
  int year = 1997, month = 1, day = 1;
  int hour = 0, minute = 0, second = 0;
};

void SetLocalTime(const LocalClock& time);
LocalClock LocalTime();

}  // namespace pc
