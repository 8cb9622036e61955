// The player's error output. It can be turned aside for a while, so that a library that
// prints its own lines there (Xlib, when a display refuses us) is heard and its words said in
// ours; whatever must reach the player meanwhile (a signal's last line) still reaches him.
#pragma once

#include <string>
#include <string_view>

namespace host {

// The descriptor of the real error output: 2, or a copy of it while fd 2 is turned aside.
// Safe in a signal handler.
int ErrorOutput();
// Writes the text to the real error output, as much of it as will go. Safe in a signal
// handler.
void SayOnErrorOutput(std::string_view text);

// Points fd 2 at a file in memory until PutBack. Where that cannot be done fd 2 stays as it
// is, and nothing is taken.
class ErrorOutputTurnedAside {
 public:
  ErrorOutputTurnedAside();
  ~ErrorOutputTurnedAside() { PutBack(); }
  ErrorOutputTurnedAside(const ErrorOutputTurnedAside&) = delete;
  ErrorOutputTurnedAside& operator=(const ErrorOutputTurnedAside&) = delete;

  // Points fd 2 back at the error output and gives what was written to it meanwhile.
  std::string PutBack();

 private:
  int memory_ = -1;
  int real_ = -1;
};

}  // namespace host
