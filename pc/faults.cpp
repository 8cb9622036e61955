/*
 * Keeps the names of the faults switched on in one shared set; switching a fault on twice or off
 * when absent changes nothing.
 */
#include "pc/faults.h"

#include <set>
#include <string>

#include "pc/power_on.h"

namespace pc {
namespace {

// The transparent comparison lets a string_view be looked up without building a string.
std::set<std::string, std::less<>>& Active() {
  static std::set<std::string, std::less<>> active;
  return active;
}

}  // namespace

void SetFault(std::string_view name, bool active) {
  if (active)
    Active().emplace(name);
  else if (auto it = Active().find(name); it != Active().end())
    Active().erase(it);
}

bool FaultActive(std::string_view name) {
  return Active().contains(name);
}

void ClearFaults() {
  Active().clear();
}

void ResetFaultState() {
  Active().clear();
}

}  // namespace pc
