// The entry of every test program. Each test starts on a machine at power-on and with
// the environment the program was started with, and ends with the host stopped, so running
// a whole test program in one process (or under a debugger) gives the same results as
// ctest's one process per test.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "host/host.h"
#include "pc/machine.h"
#include "pc/scheduler.h"

extern char** environ;

namespace {

std::map<std::string, std::string> Environment() {
  std::map<std::string, std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const size_t eq = entry.find('=');
    if (eq != std::string::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  return vars;
}

class FreshMachine : public ::testing::EmptyTestEventListener {
 public:
  FreshMachine() : startEnvironment_(Environment()) {}

 private:
  void OnTestStart(const ::testing::TestInfo&) override {
    // Host settings a test put in the environment must not reach the next one.
    for (const auto& [name, value] : Environment()) {
      if (!startEnvironment_.contains(name)) unsetenv(name.c_str());
    }
    for (const auto& [name, value] : startEnvironment_) setenv(name.c_str(), value.c_str(), 1);
    pc::ResetMachine();
    // A wait nothing can end fails its test at once, with the message naming the wait,
    // instead of holding the test until the test command's time limit: the exception leaves
    // the game's code and GoogleTest reports it. Set for every test, as a test may set its own.
    pc::SetStuckWaitHandler([](const std::string& message) { throw std::runtime_error(message); });
  }
  // A window a test opened goes with it: its threads must not meet the next death test.
  void OnTestEnd(const ::testing::TestInfo&) override { host::Stop(); }

  const std::map<std::string, std::string> startEnvironment_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshMachine);
  return RUN_ALL_TESTS();
}
