// SIGTERM at chosen moments of one scripted run of the whole program on the demo data: the
// opening movie, the title, the passport, a level loading and played, the save-slot list, a
// save being made, the ring. Each time the program must end through the game's own quit
// with the signal's exit code (143) and say it was cut short, and every save and settings
// file left in the current directory must be whole and read back; no temporary file may
// stay behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "frontend/game_flow.h"
#include "frontend/save_slot_file.h"
#include "frontend/settings.h"
#include "host/host.h"
#include "pc/scheduler.h"
#include "platform/game_system.h"
#include "tests/fixtures/demo_run.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/support/input_script.h"
#include "tests/support/temp_dir.h"

namespace {

std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::string ReadText(const std::filesystem::path& path) {
  const std::vector<uint8_t> bytes = ReadFile(path);
  return {bytes.begin(), bytes.end()};
}

// Every save and settings file left in `cwd` must be whole and read back, and nothing else
// may be left behind. True when a save is there.
bool CheckCurrentDirectory(const std::filesystem::path& cwd) {
  bool any_save = false;
  for (const auto& entry : std::filesystem::directory_iterator(cwd)) {
    const std::string name = entry.path().filename().string();
    const std::vector<uint8_t> bytes = ReadFile(entry.path());
    if (name == "settings.dat") {
      EXPECT_EQ(bytes.size(), kSettingsFileBytes);
    } else if (name.starts_with("savegame.") && name.size() == 10 && name[9] >= '0' &&
               name[9] <= '9') {
      SaveSlotContents slot{};
      EXPECT_TRUE(DecodeSaveSlot(bytes, &slot)) << name << " " << bytes.size() << " bytes";
      any_save = true;
    } else {
      EXPECT_EQ(name, "hmiset.cfg") << "left behind";
    }
  }
  return any_save;
}

// New game from the title; in the level F5 opens the slot list and Enter saves, Esc opens
// and closes the ring, then a second save over the first.
const std::vector<testsupport::ScriptPress> kPresses = {
    {9000, 150, "Enter"}, {11000, 150, "Enter"}, {17000, 150, "F5"}, {19500, 150, "Enter"},
    {22000, 150, "Esc"},  {24500, 150, "Esc"},   {27000, 150, "F5"}, {29500, 150, "Enter"}};

struct Moment {
  const char* where;
  int at_ms;   // machine time after the run's start when the signal is raised
  bool saved;  // a save was made before it
};

// The game time the run says it was cut short at, in seconds; -1 when it does not say so.
double SaidCutAt(const std::string& log) {
  const std::string said = "krel: SIGTERM: the run was cut short at ";
  const size_t at = log.find(said);
  if (at == std::string::npos || log.find(" s of game time", at) == std::string::npos) return -1;
  return std::strtod(log.c_str() + at + said.size(), nullptr);
}

// Where the script is at each moment was seen in the run's pictures; the saves (and the
// settings with them) are written between 20820 and 20830 and between 30800 and 30850.
const Moment kMoments[] = {
    {"the opening movies", 2000, false},
    {"the title", 8500, false},
    {"the passport", 10000, false},
    {"the new game starting", 11100, false},
    {"the level", 15000, false},
    {"the slot list", 18700, false},
    {"the passport closing", 19600, false},
    {"the ring closing", 20500, false},
    {"the first save", 20820, false},
    {"the first save", 20825, false},
    {"after the first save", 20830, true},
    {"the ring", 23000, true},
    {"the slot list over a save", 28700, true},
    {"the second save", 30800, true},
    {"the second save", 30825, true},
    {"after the second save", 30850, true},
};

TEST(QuitSignal, EndsThroughTheGamesQuitAndLeavesWholeFilesAtEveryMoment) {
  const testsupport::TempDir root;
  tools::demo::WriteDemoData(root.path());
  const auto folders = tools::demo::DemoDataLayout(root.path());
  const std::filesystem::path fresh_cwd = root.path() / "cwd-at-start";
  std::filesystem::copy(folders.cwd, fresh_cwd, std::filesystem::copy_options::recursive);

  for (const Moment& m : kMoments) {
    SCOPED_TRACE(m.where);
    std::filesystem::remove_all(folders.cwd);
    std::filesystem::copy(fresh_cwd, folders.cwd, std::filesystem::copy_options::recursive);
    const uint64_t origin_ms = pc::Now() / 1'000'000;
    std::vector<testsupport::ScriptPress> presses = kPresses;
    for (auto& p : presses) p.at_ms += origin_ms;
    const std::filesystem::path input = root.path() / "input.txt";
    std::ofstream(input) << testsupport::InputScriptText(presses);
    const std::filesystem::path log = root.path() / "stderr.txt";

    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      std::freopen(log.c_str(), "w", stderr);
      // Well past the last moment; the run limit ends the run without the game's quit.
      UseDemoDataHeadless(folders, input, origin_ms + 40000);
      ForgetFrontEnd();
      host::Start("krel");
      host::SetQuitRoutine([] {
        if (!ProgramEnding) FatalExit("");
      });
      host::SetFrameWatcher([](uint64_t) {});
      const uint64_t signal_ns = (origin_ms + m.at_ms) * 1'000'000;
      pc::AddServiceHook([signal_ns] {
        static bool sent = false;
        if (!sent && pc::Now() >= signal_ns) {
          sent = true;
          std::raise(SIGTERM);
        }
      });
      RunGameFlow(StartGame());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 143);
    EXPECT_NE(ReadText(log).find("Krel Zandor (build"), std::string::npos)
        << "the game's own quit did not run:\n"
        << ReadText(log);
    // Answered at the next service point, well within a tenth of a second.
    EXPECT_NEAR(SaidCutAt(ReadText(log)), (origin_ms + m.at_ms) / 1000.0, 0.1) << ReadText(log);

    const bool any_save = CheckCurrentDirectory(folders.cwd);
    if (m.saved) {
      EXPECT_TRUE(any_save) << "the save before the signal";
    }
  }
}

// The same in a window on the real clock, with the disc's music playing, while the process
// is frozen and let go again around the saves (what a loaded machine does to it), the
// signal now and then arriving while it is frozen. The runs go side by side.
struct Freeze {
  int at_ms;
  int for_ms;
};

struct WindowRun {
  const char* where;
  std::vector<Freeze> freezes;
  int signal_at_ms;  // real time after the start; within a freeze it waits for the thaw
};

const WindowRun kWindowRuns[] = {
    {"frozen over the first save, ended as it thaws", {{20000, 2500}}, 22550},
    {"ended while frozen in the first save", {{20700, 400}}, 20900},
    {"frozen in the ring and over the second save", {{23000, 700}, {30500, 800}}, 31400},
    {"ended while frozen just after the second save", {{30900, 1500}}, 31000},
    {"frozen on the passport, ended in the level", {{9500, 900}, {14000, 300}}, 16000},
    {"ended while frozen on the slot list", {{18500, 1200}}, 19000},
};

TEST(QuitSignal, InAWindowFrozenAndThawedAroundTheSavesEndsAsCutShort) {
  const testsupport::TempDir root;
  tools::demo::WriteDemoData(root.path());
  const auto folders = tools::demo::DemoDataLayout(root.path());
  const uint64_t origin_ms = pc::Now() / 1'000'000;
  std::vector<testsupport::ScriptPress> presses = kPresses;
  for (auto& p : presses) p.at_ms += origin_ms;
  const std::filesystem::path input = root.path() / "input.txt";
  std::ofstream(input) << testsupport::InputScriptText(presses);

  struct Signal {
    int at_ms;
    size_t run;
    int number;
  };
  std::vector<Signal> signals;
  std::vector<pid_t> pids;
  const auto start = std::chrono::steady_clock::now();
  for (size_t i = 0; i < std::size(kWindowRuns); ++i) {
    const std::filesystem::path cwd = root.path() / ("cwd" + std::to_string(i));
    std::filesystem::copy(folders.cwd, cwd, std::filesystem::copy_options::recursive);
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
      std::freopen((root.path() / ("stderr" + std::to_string(i) + ".txt")).c_str(), "w", stderr);
      UseDemoDataHeadless(folders, input, origin_ms + 60000);
      setenv("KREL_HOST", "window", 1);
      setenv("KREL_CWD", cwd.c_str(), 1);
      setenv("SDL_VIDEODRIVER", "dummy", 1);
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      ForgetFrontEnd();
      host::Start("krel");
      host::SetQuitRoutine([] {
        if (!ProgramEnding) FatalExit("");
      });
      RunGameFlow(StartGame());
    }
    pids.push_back(pid);
    for (const Freeze& f : kWindowRuns[i].freezes) {
      signals.push_back({f.at_ms, i, SIGSTOP});
      signals.push_back({f.at_ms + f.for_ms, i, SIGCONT});
    }
    signals.push_back({kWindowRuns[i].signal_at_ms, i, SIGTERM});
  }
  std::stable_sort(signals.begin(), signals.end(),
                   [](const Signal& a, const Signal& b) { return a.at_ms < b.at_ms; });
  for (const Signal& s : signals) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(s.at_ms));
    kill(pids[s.run], s.number);
  }
  for (size_t i = 0; i < pids.size(); ++i) {
    SCOPED_TRACE(kWindowRuns[i].where);
    int status = 0;
    waitpid(pids[i], &status, 0);
    const std::string log = ReadText(root.path() / ("stderr" + std::to_string(i) + ".txt"));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << log;
    EXPECT_EQ(WEXITSTATUS(status), 143) << log;
    EXPECT_GT(SaidCutAt(log), 0) << log;
    EXPECT_NE(log.find("Krel Zandor (build"), std::string::npos)
        << "the game's own quit did not run:\n"
        << log;
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("runtime error"), std::string::npos) << log;
    CheckCurrentDirectory(root.path() / ("cwd" + std::to_string(i)));
  }
}

}  // namespace
