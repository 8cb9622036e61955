/*
 * Answers two interrupt vectors by switching on AH and passing values through the register images.
 * Each handler starts from the current local time, and a set overwrites just its own fields before
 * handing the whole DateTime to SetLocalTime, so setting the date keeps the time of day and the
 * reverse. INT 21h works in plain binary and reports a refused set in AL, while INT 1Ah works in
 * packed BCD and reports it in carry.
 */
#include "pc/dos_services.h"

#include <optional>

#include "pc/interrupts.h"
#include "pc/local_clock.h"
#include "pc/memory.h"

namespace pc {
namespace {

uint8_t High(uint32_t r) {
  return static_cast<uint8_t>(r >> 8);
}
uint8_t Low(uint32_t r) {
  return static_cast<uint8_t>(r);
}
// Masks both halves so neither spills into the other: month 12 and day 25 give 0x0C19.
uint32_t Pair(int high, int low) {
  return static_cast<uint32_t>(((high & 0xFF) << 8) | (low & 0xFF));
}

// Holds for 0 to 99 (59 becomes 0x59), which is why the year is split into century and remainder
// first.
uint8_t ToBcd(int v) {
  return static_cast<uint8_t>(((v / 10) << 4) | (v % 10));
}

// Rejects a nibble above 9, so 0x59 gives 59 but 0x5A gives nothing.
std::optional<int> FromBcd(uint8_t b) {
  if ((b >> 4) > 9 || (b & 0xF) > 9) return std::nullopt;
  return (b >> 4) * 10 + (b & 0xF);
}

void SetAl(Regs& regs, uint8_t al) {
  regs.eax = (regs.eax & ~0xFFu) | al;
}

void Dos(Regs& regs, SRegs& sregs, bool) {
  DateTime t = LocalTime();
  switch (High(regs.eax)) {
    case 0x35: {  // get vector AL: its real-mode address, whose bytes a caller may look at
      // A table entry is four bytes, offset word first and then segment: vector 0x21 lies at 0x84.
      const uint32_t entry = Low(regs.eax) * 4u;
      regs.ebx = Read16(entry);
      sregs.es = Read16(entry + 2);
      break;
    }
    case 0x2A:
      regs.ecx = static_cast<uint32_t>(t.year);
      regs.edx = Pair(t.month, t.day);
      SetAl(regs, static_cast<uint8_t>(t.weekday));
      break;
    case 0x2B:
      t.year = static_cast<int>(regs.ecx & 0xFFFF);
      t.month = High(regs.edx);
      t.day = Low(regs.edx);
      // The year range is tested first, so a year outside it never reaches the clock.
      SetAl(regs, t.year >= 1980 && t.year <= 2099 && SetLocalTime(t) ? 0x00 : 0xFF);
      break;
    case 0x2C:
      regs.ecx = Pair(t.hour, t.minute);
      regs.edx = Pair(t.second, t.hundredths);
      break;
    case 0x2D:
      t.hour = High(regs.ecx);
      t.minute = Low(regs.ecx);
      t.second = High(regs.edx);
      t.hundredths = Low(regs.edx);
      SetAl(regs, SetLocalTime(t) ? 0x00 : 0xFF);
      break;
    default:
      regs.cflag = 1;
  }
}

void RealTimeClock(Regs& regs, SRegs&, bool) {
  DateTime t = LocalTime();
  switch (High(regs.eax)) {
    case 0x02:
      regs.ecx = Pair(ToBcd(t.hour), ToBcd(t.minute));
      regs.edx = Pair(ToBcd(t.second), 0);
      return;
    case 0x04:
      regs.ecx = Pair(ToBcd(t.year / 100), ToBcd(t.year % 100));
      regs.edx = Pair(ToBcd(t.month), ToBcd(t.day));
      return;
    case 0x03: {
      const auto h = FromBcd(High(regs.ecx)), m = FromBcd(Low(regs.ecx)),
                 s = FromBcd(High(regs.edx));
      if (h && m && s) {
        t.hour = *h;
        t.minute = *m;
        t.second = *s;
        // These registers carry no hundredths, so the new second starts at zero.
        t.hundredths = 0;
        if (SetLocalTime(t)) return;
      }
      break;
    }
    case 0x05: {
      const auto c = FromBcd(High(regs.ecx)), y = FromBcd(Low(regs.ecx)),
                 mo = FromBcd(High(regs.edx)), d = FromBcd(Low(regs.edx));
      if (c && y && mo && d) {
        t.year = *c * 100 + *y;
        t.month = *mo;
        t.day = *d;
        if (SetLocalTime(t)) return;
      }
      break;
    }
    default:
      break;
  }
  // Successful calls have returned by now; bad digits, a refused set and unknown functions all end
  // here.
  regs.cflag = 1;
}

}  // namespace

void InstallDosServices() {
  SetInterruptHandler(0x21, Dos);
  SetInterruptHandler(0x1A, RealTimeClock);
}

}  // namespace pc
