// The whole program under the headless host on a data drive made here: the logo, the
// title, the demo once the title sits idle, the title again, and the passport's "Exit Game"
// quits with exit code 0 after writing the settings.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/matrox/frame_pacing.h"
#include "frontend/game_flow.h"
#include "host/host.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/input.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/support/png_read.h"
#include "tests/support/temp_dir.h"
#include "tools/demo/media.h"
#include "tools/level_writer.h"
#include "tools/pcx_writer.h"

namespace {

constexpr uint8_t kTitleColour = 200;

std::vector<uint8_t> Palette() {
  std::vector<uint8_t> palette(768);
  for (int c = 0; c < 256; ++c) {
    palette[3 * c] = static_cast<uint8_t>(c);
    palette[3 * c + 1] = static_cast<uint8_t>(255 - c);
    palette[3 * c + 2] = static_cast<uint8_t>(c / 2);
  }
  return palette;
}

void WriteFile(const testsupport::TempDir& dir, const std::string& name,
               const std::vector<uint8_t>& bytes) {
  dir.Write(name, std::string(bytes.begin(), bytes.end()));
}

void WritePicture(const testsupport::TempDir& dir, const std::string& name, uint8_t colour) {
  WriteFile(dir, name,
            tools::WritePcx(640, 480, std::vector<uint8_t>(640 * 480, colour), Palette()));
}

// Levels in the pictures' colours (six bits a component, as the DAC takes them).
tools::LevelDescription Level() {
  tools::LevelDescription level = PlayableLevel();
  const std::vector<uint8_t> palette = Palette();
  for (int c = 0; c < 256; ++c) {
    for (int k = 0; k < 3; ++k) level.palette[c][k] = palette[3 * c + k] >> 2;
  }
  return level;
}

tools::LevelDescription DemoLevel() {
  tools::LevelDescription level = Level();
  level.items = {ItemRecord{0, 0, 2048, 0, 2048, 0, 4096, 0}};
  std::vector<int32_t> words = {1536, 0, 2560, 0, 0x4000, 0, 0};
  words.insert(words.end(), 60, kInputForward);
  words.push_back(-1);
  for (const int32_t w : words) {
    for (int i = 0; i < 4; ++i)
      level.demo.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
  }
  return level;
}

TEST(ProgramRun, LogoTitleDemoTitleAndAQuitFromThePassport) {
  const testsupport::TempDir drive, current;
  WritePicture(drive, "data/ulmakpc.pcx", 100);
  WritePicture(drive, "data/titleh.pcx", kTitleColour);
  WriteFile(drive, "data/title.kvd", tools::WriteLevel(Level()).bytes);
  WriteFile(drive, "data/level2.kvd", tools::WriteLevel(DemoLevel()).bytes);
  WriteFile(drive, "data/level3.kvd", tools::WriteLevel(DemoLevel()).bytes);
  // 900 idle title frames of two ticks each come to 30 s; the demo follows; 40 s on the
  // title is back: Enter opens the passport on "New Game", right turns to "Exit Game" and
  // Enter quits. Script times are machine time, which earlier tests moved on.
  const uint64_t start_ms = pc::Now() / 1'000'000;
  std::string script;
  for (const auto& [at, key] : {std::pair{40000, "Enter"}, {42000, "Right"}, {44000, "Enter"}}) {
    script += std::to_string(start_ms + at) + " down " + key + "\n";
    script += std::to_string(start_ms + at + 200) + " up " + key + "\n";
  }
  current.Write("input.txt", script);
  // The captures stay in the test output folder for a person to look at.
  const std::filesystem::path shots = testsupport::TestOutputDir() / "program_run";
  std::filesystem::remove_all(shots);

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("KREL_HOST", "headless", 1);
    setenv("KREL_DRIVE_D", drive.path().c_str(), 1);
    setenv("KREL_CWD", current.path().c_str(), 1);
    setenv("KREL_INPUT", (current.path() / "input.txt").c_str(), 1);
    setenv("KREL_CAPTURE", shots.c_str(), 1);
    setenv("KREL_CAPTURE_FRAMES", "every:100", 1);
    setenv("KREL_RUN_LIMIT_MS", std::to_string(start_ms + 120000).c_str(), 1);
    // A fresh program's frame pacing, whatever the tests before this one left: the counter
    // and the pacing's last seen tick both start at 0 (the lowest minimum waits for nothing).
    TickCounter = 0;
    PaceFrame(INT32_MIN);
    // A fresh program's front end, whatever the tests before this one left.
    ForgetFrontEnd();
    host::Start("krel");
    RunGameFlow(StartGame());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  ASSERT_TRUE(std::filesystem::exists(current.path() / "settings.dat"));
  EXPECT_EQ(std::filesystem::file_size(current.path() / "settings.dat"), 46u);

  // The title's picture fills the first frames.
  const auto title = testsupport::ReadPng(shots / "frame_000100.png");
  ASSERT_TRUE(title);
  const uint8_t* centre = &title->rgb[(240 * 640 + 320) * 3];
  EXPECT_NEAR(centre[0], kTitleColour, 8);
  EXPECT_NEAR(centre[1], 255 - kTitleColour, 8);
  // The program ran on past the idle title and the demo until the scripted quit: the run
  // limit also ends with 0, but only the quit writes the settings.
  EXPECT_TRUE(std::filesystem::exists(shots / "frame_001000.png"));
  EXPECT_TRUE(std::filesystem::exists(shots / "final.png"));
}

// Runs the program headless on a drive with the demo data's three start-up movies until
// `limit_ms` of machine time, capturing every frame; `esc_ms` (machine time from the start)
// taps Esc when not 0.
std::filesystem::path RunStartUpMovies(const std::string& name, uint64_t esc_ms) {
  const testsupport::TempDir drive, current;
  WritePicture(drive, "data/ulmakpc.pcx", 100);
  WritePicture(drive, "data/titleh.pcx", kTitleColour);
  WriteFile(drive, "data/title.kvd", tools::WriteLevel(Level()).bytes);
  for (const int movie : {9, 10, 0}) {
    std::string file = tools::demo::kMovieFiles[movie];
    for (char& c : file) c = c == '\\' ? '/' : c;
    WriteFile(drive, file, tools::demo::DemoMovie(movie));
  }
  const uint64_t start_ms = pc::Now() / 1'000'000;
  current.Write("input.txt", esc_ms ? std::to_string(start_ms + esc_ms) + " down Esc\n" +
                                          std::to_string(start_ms + esc_ms + 20) + " up Esc\n"
                                    : std::string());
  const std::filesystem::path shots = testsupport::TestOutputDir() / name;
  std::filesystem::remove_all(shots);
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("KREL_HOST", "headless", 1);
    setenv("KREL_DRIVE_D", drive.path().c_str(), 1);
    setenv("KREL_CWD", current.path().c_str(), 1);
    setenv("KREL_INPUT", (current.path() / "input.txt").c_str(), 1);
    setenv("KREL_CAPTURE", shots.c_str(), 1);
    setenv("KREL_CAPTURE_FRAMES", "every:1", 1);
    setenv("KREL_RUN_LIMIT_MS", std::to_string(start_ms + 9000).c_str(), 1);
    // A fresh program's front end, whatever the tests before this one left.
    ForgetFrontEnd();
    host::Start("krel");
    RunGameFlow(StartGame());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return shots;
}

std::vector<uint8_t> Shot(const std::filesystem::path& shots, int frame) {
  char name[32];
  std::snprintf(name, sizeof name, "frame_%06d.png", frame);
  const auto picture = testsupport::ReadPng(shots / name);
  if (!picture) {
    ADD_FAILURE() << (shots / name) << " cannot be read";
    return {};
  }
  return picture->rgb;
}

// The maker's logo movie, the second movie and the opening movie play doubled and centred
// before the title, each to all but its last two frames; Esc during the first ends it and
// skips the second.
TEST(ProgramRun, StartUpMoviesPlayBeforeTheTitle) {
  constexpr int kFramesShown = 28;  // of each demo movie's 30
  const auto shots = RunStartUpMovies("startup_movies", 0);
  for (int frame = 1; frame <= 3 * kFramesShown; ++frame) {
    SCOPED_TRACE(frame);
    const std::vector<uint8_t> rgb = Shot(shots, frame);
    ASSERT_EQ(rgb.size(), 640u * 480 * 3);
    // Above the doubled 320x160 picture the screen is black; inside it the picture shows.
    EXPECT_EQ(rgb[(40 * 640 + 320) * 3], 0);
    EXPECT_NE(rgb[(240 * 640 + 320) * 3] + rgb[(240 * 640 + 320) * 3 + 1] +
                  rgb[(240 * 640 + 320) * 3 + 2],
              0);
  }
  // Three different movies, then the title.
  EXPECT_NE(Shot(shots, 1), Shot(shots, kFramesShown + 1));
  EXPECT_NE(Shot(shots, kFramesShown + 1), Shot(shots, 2 * kFramesShown + 1));
  const std::vector<uint8_t> title = Shot(shots, 3 * kFramesShown + 5);
  ASSERT_FALSE(title.empty());
  EXPECT_NEAR(title[(240 * 640 + 320) * 3], kTitleColour, 8);

  // Esc pressed a little into the logo movie: it ends there and the second movie is skipped.
  // No machine time passes before the opening movie's first pass, so the key is still held
  // there and ends that one too.
  const auto skipped = RunStartUpMovies("startup_movies_esc", 1500);
  int logo_frames = 0;
  while (logo_frames < kFramesShown &&
         Shot(skipped, logo_frames + 1) == Shot(shots, logo_frames + 1)) {
    ++logo_frames;
  }
  EXPECT_GT(logo_frames, 0);
  EXPECT_LT(logo_frames, kFramesShown);
  const std::vector<uint8_t> second = Shot(shots, kFramesShown + 1);
  const std::vector<uint8_t> opening = Shot(shots, 2 * kFramesShown + 1);
  for (int frame = logo_frames + 1; frame <= 3 * kFramesShown; ++frame) {
    const std::vector<uint8_t> rgb = Shot(skipped, frame);
    EXPECT_NE(rgb, second) << "frame " << frame;
    EXPECT_NE(rgb, opening) << "frame " << frame;
  }
}

}  // namespace
