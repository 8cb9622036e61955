// A whole-file write's failure is said once however often it comes, but a write that worked in
// between makes the next failure news: it is said again. Shared by the save and settings
// tests, whose writes differ only in the call.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>

#include "pc/faults.h"

// `write(fails)` makes one write; `said` is what its failure says.
inline void ExpectFailureSaidAgainAfterAWrite(const std::function<void(bool fails)>& write,
                                              const std::string& said) {
  struct Step {
    bool fails;
    const char* said;
  };
  const Step steps[] = {{true, said.c_str()}, {true, ""},  {false, ""},
                        {true, said.c_str()}, {false, ""}, {true, said.c_str()}};
  for (size_t i = 0; i < std::size(steps); ++i) {
    const Step& s = steps[i];
    SCOPED_TRACE(i);
    if (s.fails) pc::SetFault("dos-write");
    ::testing::internal::CaptureStderr();
    write(s.fails);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), s.said);
    pc::ClearFaults();
  }
}
