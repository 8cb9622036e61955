/*
 * Works out the wall clock from machine time instead of ticking it. Setting stores a day number,
 * the hundredths into that day and the machine time of that moment; reading adds the machine time
 * passed since and splits the sum into date and time. A read changes nothing, and month ends and
 * leap years come out of the calendar conversion.
 */
#include "pc/local_clock.h"

#include <chrono>

#include "pc/power_on.h"
#include "pc/scheduler.h"

namespace pc {
namespace {

using std::chrono::days;
using std::chrono::sys_days;
using std::chrono::year_month_day;

constexpr Nanos kNanosPerHundredth = 10'000'000;
constexpr int64_t kHundredthsPerDay = 24 * 60 * 60 * 100;

struct ClockState {
  // Counted in days from 1970-01-01, which makes this day 10165.
  int64_t dayNumber = sys_days{std::chrono::year{1997} / 10 / 31}.time_since_epoch().count();
  int64_t hundredthsAtSet = 12 * 60 * 60 * 100;  // of that day
  Nanos machineTimeAtSet = 0;
};

ClockState& L() {
  static ClockState state;
  return state;
}

}  // namespace

bool SetLocalTime(const DateTime& t) {
  const year_month_day date{std::chrono::year{t.year}, std::chrono::month(t.month),
                            std::chrono::day(t.day)};
  const bool timeOk = t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 &&
                      t.second >= 0 && t.second < 60 && t.hundredths >= 0 && t.hundredths < 100;
  // Refused before any field changes, so the old time keeps running.
  if (!date.ok() || !timeOk) return false;
  ClockState& c = L();
  c.dayNumber = sys_days{date}.time_since_epoch().count();
  // 13:45:30.25 becomes 4953025.
  c.hundredthsAtSet = ((t.hour * 60 + t.minute) * 60 + t.second) * 100 + t.hundredths;
  c.machineTimeAtSet = Now();
  return true;
}

DateTime LocalTime() {
  const ClockState& c = L();
  // The part below a hundredth is dropped from this reading only, as the next one counts from the
  // set moment again.
  const int64_t total =
      c.hundredthsAtSet + static_cast<int64_t>((Now() - c.machineTimeAtSet) / kNanosPerHundredth);
  // Set to 23:59:59.50 and read a second later, the total is 8640050: one day on, and 50
  // hundredths into it.
  const sys_days dayPoint{days{c.dayNumber + total / kHundredthsPerDay}};
  const year_month_day date{dayPoint};
  const int64_t inDay = total % kHundredthsPerDay;
  DateTime t;
  t.year = static_cast<int>(date.year());
  t.month = static_cast<int>(static_cast<unsigned>(date.month()));
  t.day = static_cast<int>(static_cast<unsigned>(date.day()));
  t.hour = static_cast<int>(inDay / 360000);
  t.minute = static_cast<int>(inDay / 6000 % 60);
  t.second = static_cast<int>(inDay / 100 % 60);
  t.hundredths = static_cast<int>(inDay % 100);
  t.weekday = static_cast<int>(std::chrono::weekday{dayPoint}.c_encoding());
  return t;
}

void ResetLocalClockState() {
  L() = ClockState{};
}

}  // namespace pc
