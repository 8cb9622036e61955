// The title's music on the bundled demo data, headless with the sound going to a WAV file:
// the title starts its CD track as it appears, and the track sounds in every second of the
// title until the demo takes over. Only the game loop starts an ended track again, so the
// title's track must last as long as the title does.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/byte_reader.h"
#include "frontend/game_flow.h"
#include "frontend/level_sequence.h"
#include "host/host.h"
#include "pc/scheduler.h"
#include "tests/fixtures/demo_run.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/demo/demo_data.h"

namespace {

constexpr int kTitleLevel = 20;
constexpr uint64_t kRate = 22050;  // the host's WAV: 16-bit stereo frames
constexpr uint64_t kWavHeaderBytes = 44;
// Quieter than any note of a tune, louder than nothing.
constexpr int kHeard = 1000;

// The WAV frame the machine had reached at `ns`: the file follows machine time from 0.
uint64_t WavFrameAt(uint64_t ns) {
  return ns / 1'000'000'000u * kRate + ns % 1'000'000'000u * kRate / 1'000'000'000u;
}

// The loudest sample of either channel in each whole second of the WAV from `from` to `to`.
std::vector<int> PeaksPerSecond(const std::filesystem::path& wav, uint64_t from, uint64_t to) {
  std::ifstream in(wav, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  std::vector<int> peaks;
  for (uint64_t second = from; second + kRate <= to; second += kRate) {
    if (kWavHeaderBytes + (second + kRate) * 4 > bytes.size()) break;
    ByteReader r(bytes);
    r.Seek(static_cast<size_t>(kWavHeaderBytes + second * 4));
    int peak = 0;
    for (uint64_t f = 0; f < 2 * kRate; ++f) peak = std::max(peak, std::abs(int{r.I16()}));
    peaks.push_back(peak);
  }
  return peaks;
}

TEST(TitleMusic, SoundsThroughoutTheIdleTitleUntilTheDemo) {
  const testsupport::TempDir root;
  tools::demo::WriteDemoData(root.path());
  const auto folders = tools::demo::DemoDataLayout(root.path());
  const std::filesystem::path input = root.path() / "input.txt";
  std::ofstream(input) << "# no keys: the title sits idle until the demo\n";
  const std::filesystem::path wav = root.path() / "sound.wav";
  const std::filesystem::path levels = root.path() / "levels.txt";

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    UseDemoDataHeadless(folders, input, pc::Now() / 1'000'000 + 50'000);
    setenv("KREL_WAV", wav.c_str(), 1);
    ForgetFrontEnd();
    host::Start("krel");
    // The machine time of each presented frame whose level differs from the last one's.
    auto out = std::make_shared<std::ofstream>(levels);
    auto last = std::make_shared<int32_t>(-1);
    host::SetFrameWatcher([out, last](uint64_t) {
      if (CurrentLevel == *last) return;
      *last = CurrentLevel;
      *out << CurrentLevel << ' ' << pc::Now() << std::endl;
    });
    RunGameFlow(StartGame());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);

  // The title runs from its first frame to the first frame of the demo's level after it.
  std::ifstream in(levels);
  uint64_t title = 0, demo = 0;
  int32_t level = 0;
  uint64_t ns = 0;
  while (in >> level >> ns) {
    if (level == kTitleLevel && title == 0) title = ns;
    if (level != kTitleLevel && title != 0 && demo == 0) demo = ns;
  }
  ASSERT_NE(title, 0u) << "the title never showed";
  ASSERT_NE(demo, 0u) << "the demo never started";
  // Left alone for 900 frames, the title is up for 30 s at least.
  ASSERT_GT(demo - title, 30'000'000'000u);

  const std::vector<int> peaks = PeaksPerSecond(wav, WavFrameAt(title), WavFrameAt(demo));
  ASSERT_GE(peaks.size(), 30u);
  for (size_t s = 0; s < peaks.size(); ++s)
    EXPECT_GT(peaks[s], kHeard) << "second " << s << " of the title is silent";
}

}  // namespace
