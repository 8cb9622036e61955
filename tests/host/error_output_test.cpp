// The error output turned aside while a library speaks, and the real one kept for lines that
// must reach the player meanwhile.
#include "host/error_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// What goes to fd 2 while it is turned aside is given back and reaches nobody else; what is
// said on the error output reaches the real one then too, and fd 2 is the real one after.
// Exits 0 when the taken text is right, 5 when not.
[[noreturn]] void TurnAsideAndSay() {
  std::fprintf(stderr, "before\n");
  host::ErrorOutputTurnedAside aside;
  std::fprintf(stderr, "a library's ");
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, "own line\n\n", 10);
  host::SayOnErrorOutput("said meanwhile\n");
  const std::string taken = aside.PutBack();
  std::fprintf(stderr, "after\n");
  host::SayOnErrorOutput("said after\n");
  std::exit(taken == "a library's own line\n\n" ? 0 : 5);
}

TEST(ErrorOutput, TurnedAsideItTakesWhatIsWrittenAndTheRealOneStillHears) {
  EXPECT_EXIT(TurnAsideAndSay(), ::testing::ExitedWithCode(0),
              "^before\nsaid meanwhile\nafter\nsaid after\n$");
}

}  // namespace
