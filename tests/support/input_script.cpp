/*
 * Splits each press into a down and an up event, sorts them by time and prints one line for each.
 */
#include "tests/support/input_script.h"

#include <algorithm>
#include <utility>

namespace testsupport {

std::string InputScriptText(const std::vector<ScriptPress>& presses) {
  std::vector<std::pair<uint64_t, std::string>> events;
  for (const ScriptPress& p : presses) {
    events.push_back({p.at_ms, "down " + p.key});
    events.push_back({p.at_ms + p.hold_ms, "up " + p.key});
  }
  // Stability matters: a press held for 0 ms must keep its down before its up.
  std::stable_sort(events.begin(), events.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string text;
  for (const auto& [at, what] : events) text += std::to_string(at) + " " + what + "\n";
  return text;
}

}  // namespace testsupport
