// The stand-in machine's wall clock, read by DOS (INT 21h) and the real-time clock
// (INT 1Ah). It runs with machine time from the moment it was set; setting it through DOS
// or the BIOS changes only this clock, never the host's. Until the host sets it, it
// starts at a fixed moment, so headless runs see the same date every time.
#pragma once

#include <cstdint>

namespace pc {

struct DateTime {
  int year = 1997;
  int month = 10;  // 1-12
  int day = 31;    // 1-31
  int hour = 12;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
  int weekday = 5;  // 0 = Sunday; derived from the date when read
};

// Takes the time as given (its weekday is ignored); a date that does not exist is refused.
bool SetLocalTime(const DateTime& time);
DateTime LocalTime();

}  // namespace pc
