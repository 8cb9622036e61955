// The whole program on the bundled demo data, headless, as the README's first command
// runs it: the publisher's logo, the title, the demo after the title sits idle, Esc back to
// the title, and the passport's "Exit Game" there to quit. Every file the program opens must be in
// the data (a missing one stops it with exit 1), and the captures of each screen stay in the test
// output folder ("demo_data_run") for a person to look at.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "frontend/game_flow.h"
#include "host/host.h"
#include "pc/scheduler.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/support/png_read.h"
#include "tests/support/temp_dir.h"
#include "tools/demo/demo_data.h"

namespace {

// Distinct colours in a picture: a title or a drawn room has many, a blank screen one.
size_t Colours(const pc::Picture& p) {
  std::set<uint32_t> seen;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
    seen.insert(uint32_t{p.rgb[i]} << 16 | uint32_t{p.rgb[i + 1]} << 8 | p.rgb[i + 2]);
  }
  return seen.size();
}

TEST(DemoDataRun, LogoTitleDemoAndBackToTheTitle) {
  const testsupport::TempDir root;
  tools::demo::WriteDemoData(root.path());
  const auto folders = tools::demo::DemoDataLayout(root.path());
  // The title sits idle for 900 frames (30 s after it appears), then the demo runs; Esc in
  // the demo at 50 s gives the title back, where Enter opens the passport on "New Game",
  // right turns to "Exit Game" and Enter quits.
  const uint64_t start_ms = pc::Now() / 1'000'000;
  const std::filesystem::path input = root.path() / "input.txt";
  {
    std::FILE* f = std::fopen(input.c_str(), "w");
    for (const auto& [at, key] :
         {std::pair{50000, "Esc"}, {60000, "Enter"}, {62000, "Right"}, {64000, "Enter"}}) {
      std::fprintf(f, "%llu down %s\n%llu up %s\n", static_cast<unsigned long long>(start_ms + at),
                   key, static_cast<unsigned long long>(start_ms + at + 200), key);
    }
    std::fclose(f);
  }
  const std::filesystem::path shots = testsupport::TestOutputDir() / "demo_data_run";
  std::filesystem::remove_all(shots);

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    UseDemoDataHeadless(folders, input, start_ms + 120000);
    setenv("KREL_CAPTURE", shots.c_str(), 1);
    setenv("KREL_CAPTURE_FRAMES", "every:50", 1);
    host::Start("krel");
    RunGameFlow(StartGame());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // Only the quit writes the settings; the run limit would end with 0 without them.
  EXPECT_TRUE(std::filesystem::exists(folders.cwd / "settings.dat"));

  // Every capture is either a screen with something on it or a short blank between two.
  size_t shown = 0, blank = 0;
  for (const auto& entry : std::filesystem::directory_iterator(shots)) {
    const auto picture = testsupport::ReadPng(entry.path());
    ASSERT_TRUE(picture) << entry.path();
    (Colours(*picture) > 8 ? shown : blank) += 1;
  }
  EXPECT_GT(shown, 3 * blank) << shown << " pictures with something on them, " << blank << " blank";
}

}  // namespace
