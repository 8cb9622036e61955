#include "pc/call_log.h"

namespace pc {
namespace {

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

const std::vector<std::string>& CallLog() {
  return Log();
}

void ClearCallLog() {
  Log().clear();
}

}  // namespace pc
