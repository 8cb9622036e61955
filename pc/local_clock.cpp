#include "pc/local_clock.h"

namespace pc {

namespace {
LocalClock clock_now;
}

void SetLocalTime(const LocalClock& time) {
  clock_now = time;
}

LocalClock LocalTime() {
  return clock_now;
}

}  // namespace pc
