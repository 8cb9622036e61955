// A shared record of the calls the stand-in services receive, in the order they arrive,
// so tests can check the order in which the game starts and stops the machine's devices.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Off by default: a long run would otherwise grow the log with every bank switch.
void SetCallLogging(bool on);
void NoteCall(std::string_view call);
// A call noted through a printf format with up to two unsigned numbers ("vesa window %u %u").
void NoteCall(const char* format, unsigned a, unsigned b = 0);
const std::vector<std::string>& CallLog();
void ClearCallLog();

}  // namespace pc
