/*
 * Appends call texts to one process-wide list while a switch is on; reading and clearing work
 * either way.
 */
#include "pc/call_log.h"

#include <cstdio>

#include "pc/power_on.h"

namespace pc {
namespace {

// Built on first use, so static initialisers elsewhere can note calls.
std::vector<std::string>& Log() {
  static std::vector<std::string> log;
  return log;
}

bool& Logging() {
  static bool on = false;
  return on;
}

}  // namespace

void SetCallLogging(bool on) {
  Logging() = on;
}

void NoteCall(std::string_view call) {
  if (Logging()) Log().emplace_back(call);
}

// Text past 63 characters is cut; a format using fewer numbers ignores the rest.
void NoteCall(const char* format, unsigned a, unsigned b) {
  if (!Logging()) return;
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  Log().emplace_back(text);
}

const std::vector<std::string>& CallLog() {
  return Log();
}

void ClearCallLog() {
  Log().clear();
}

void ResetCallLogState() {
  Log().clear();
  Logging() = false;
}

}  // namespace pc
