// The PowerVR program on the bundled demo data, headless, as a player starts it: the checks,
// the title, the demo once the title sits idle, and a new game's first level, each taken
// from the adapter's picture of the board's shown page and compared with a stored picture.
// The pictures stay in the test output folder ("powervr_program") to look at.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "display/powervr/startup.h"
#include "frontend/game_flow.h"
#include "host/host.h"
#include "pc/machine.h"
#include "pc/scheduler.h"
#include "platform/game_system.h"
#include "tests/support/golden_image.h"
#include "tests/support/png_read.h"
#include "tests/support/temp_dir.h"
#include "tools/demo/demo_data.h"

namespace {

struct Shot {
  const char* name;
  int frame;  // presented frames, counted from 1
  uint64_t hash;
};

TEST(PowerVrProgram, TitleDemoAndALevelOnTheDemoData) {
  const Shot shots[] = {
      {"title", 240, 0x41C5C8E78943EC0Eull},
      {"demo", 960, 0xB03C42E76A0DA397ull},
      {"level", 2880, 0x99CBE8639FECAFAFull},
  };
  const testsupport::TempDir root;
  tools::demo::WriteDemoData(root.path());
  const auto folders = tools::demo::DemoDataLayout(root.path());
  // The title sits idle until the demo starts; Esc leaves it; Enter opens the passport on
  // "New Game" and a second Enter chooses it; in the level the player runs forward.
  const uint64_t start_ms = pc::Now() / 1'000'000;
  const std::filesystem::path input = root.path() / "input.txt";
  {
    std::FILE* f = std::fopen(input.c_str(), "w");
    for (const auto& [at, key, hold] :
         {std::tuple{45000, "Esc", 200}, {48000, "Enter", 200}, {51000, "Enter", 200},
          {58000, "Up", 2000}}) {
      std::fprintf(f, "%llu down %s\n%llu up %s\n", static_cast<unsigned long long>(start_ms + at),
                   key, static_cast<unsigned long long>(start_ms + at + hold), key);
    }
    std::fclose(f);
  }
  const std::filesystem::path out = testsupport::TestOutputDir() / "powervr_program";
  std::filesystem::remove_all(out);
  std::string frames;
  for (const Shot& shot : shots) frames += (frames.empty() ? "" : ",") + std::to_string(shot.frame);

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("KREL_HOST", "headless", 1);
    setenv("KREL_DRIVE_D", folders.disc.c_str(), 1);
    setenv("KREL_CWD", folders.cwd.c_str(), 1);
    setenv("KREL_CD", folders.cd.c_str(), 1);
    setenv("KREL_INPUT", input.c_str(), 1);
    setenv("KREL_RUN_LIMIT_MS", std::to_string(start_ms + 64000).c_str(), 1);
    setenv("KREL_CAPTURE", out.c_str(), 1);
    setenv("KREL_CAPTURE_FRAMES", frames.c_str(), 1);
    unsetenv("KREL_PCI");
    host::Start("krelpcx2");
    char name[] = "krelpcx2";
    char* argv[] = {name, nullptr};
    const PowerVrCheckResult checks = RunPowerVrChecks(PowerVrBoard{2}, 1, argv);
    if (checks.exitCode >= 0 || checks.fatalMessage != nullptr) pc::EndProgram(3);
    RunGameFlow(StartGame());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  for (const Shot& shot : shots) {
    char file[32];
    std::snprintf(file, sizeof file, "frame_%06d.png", shot.frame);
    const auto picture = testsupport::ReadPng(out / file);
    ASSERT_TRUE(picture) << file;
    EXPECT_TRUE(testsupport::MatchesGoldenPicture(std::string("powervr_") + shot.name, *picture,
                                                  shot.hash));
  }
}

}  // namespace
