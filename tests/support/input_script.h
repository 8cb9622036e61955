// Input scripts for the headless host made from key presses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// A key held from `at_ms` (machine time) for `hold_ms`.
struct ScriptPress {
  uint64_t at_ms;
  int hold_ms;
  std::string key;
};

// The script's text: every down and up in time order (events at the same time keep the
// order of their presses).
std::string InputScriptText(const std::vector<ScriptPress>& presses);

}  // namespace testsupport
