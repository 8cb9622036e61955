// Failure injection: tests tell a stand-in to fail where the game handles a failure
// ("no-vesa", "no-sound-driver", "no-cd", "dos-open", ...), and the host's sound file where no
// limit of the system can make it fail. Each documents the names it answers to next to the
// place it checks them.
#pragma once

#include <string_view>

namespace pc {

void SetFault(std::string_view name, bool active = true);
bool FaultActive(std::string_view name);
void ClearFaults();

}  // namespace pc
