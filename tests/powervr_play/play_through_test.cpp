// The play-through of `krelpcx2`: one continuous headless run of the PowerVR program on the
// bundled demo data with its "SGRAB" switch, from its checks through the title and a new
// game into level 1, where the player runs and the PowerVR keys act: Z and X move the
// camera, F4 fades the corner logo in, F7 writes a screenshot and F8 goes to one display
// page. The input is an ordinary input script; every presented frame leaves a line of
// state, and each step is checked on its frames and its last picture (left in the test
// output folder "powervr_play_through").
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "display/powervr/screen_device.h"
#include "display/powervr/screen_keys.h"
#include "display/powervr/startup.h"
#include "frontend/game_flow.h"
#include "frontend/level_sequence.h"
#include "host/host.h"
#include "host/png_file.h"
#include "pc/adapter.h"
#include "pc/scheduler.h"
#include "pc/sgl_library.h"
#include "platform/game_system.h"
#include "tests/fixtures/demo_run.h"
#include "tests/support/input_script.h"
#include "tests/support/png_read.h"
#include "tests/support/temp_dir.h"
#include "tools/demo/demo_data.h"
#include "world/camera.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"

namespace {

constexpr int kTitleLevel = 20;

// What the program was doing at one presented frame.
struct Snapshot {
  int step = -1;
  int level = -1;
  bool in_level = false;
  int x = 0, z = 0;
  int eye = 0;  // the eye's distance from the player, seen from above
  int target_distance = 0, camera_distance = 0;
  int device_width = 0, pages = 0, logo = 0, next_shot = 0;
};
using Frames = std::vector<Snapshot>;

struct Press {
  int at_ms;
  int hold_ms;
  const char* key;
};
struct Step {
  std::string name;
  int length_ms;
  std::vector<Press> keys;  // from the step's start
  std::function<void(const Frames&, const pc::Picture&, const std::filesystem::path& cwd)> check;
};

Snapshot Observe(int step) {
  Snapshot s;
  s.step = step;
  s.level = CurrentLevel;
  const auto* player = reinterpret_cast<const uint8_t*>(PlayerItem);
  s.in_level = GameArena.start != nullptr && player >= GameArena.start &&
               player < GameArena.current && CurrentLevel != kTitleLevel;
  if (s.in_level) {
    s.x = PlayerItem->pos.x;
    s.z = PlayerItem->pos.z;
    s.eye = static_cast<int>(std::hypot(double(s.x - Camera.pos.x), double(s.z - Camera.pos.z)));
  }
  s.target_distance = Camera.target_distance;
  s.camera_distance = CameraDistance;
  const pc::SglStatus board = pc::SglState();
  s.device_width = board.deviceOpen ? board.width : 0;
  s.pages = board.deviceOpen ? board.pages : 0;
  s.logo = LogoFadeLevel;
  s.next_shot = ScreenshotCounter;
  return s;
}

std::string Line(const Snapshot& s) {
  std::ostringstream out;
  out << s.step << ' ' << s.level << ' ' << s.in_level << ' ' << s.x << ' ' << s.z << ' ' << s.eye
      << ' ' << s.target_distance << ' ' << s.camera_distance << ' ' << s.device_width << ' '
      << s.pages << ' ' << s.logo << ' ' << s.next_shot;
  return out.str();
}

Snapshot Parse(const std::string& line) {
  std::istringstream in(line);
  Snapshot s;
  in >> s.step >> s.level >> s.in_level >> s.x >> s.z >> s.eye >> s.target_distance >>
      s.camera_distance >> s.device_width >> s.pages >> s.logo >> s.next_shot;
  return s;
}

std::string InputScript(const std::vector<Step>& steps, uint64_t origin_ms) {
  std::vector<testsupport::ScriptPress> presses;
  uint64_t start = origin_ms;
  for (const Step& step : steps) {
    for (const Press& p : step.keys) presses.push_back({start + p.at_ms, p.hold_ms, p.key});
    start += step.length_ms;
  }
  return testsupport::InputScriptText(presses);
}

// Runs the program as its main does, in a child process; one line a frame into `log`, and
// each step's last picture into `pictures`.
void RunProgram(const std::vector<Step>& steps, const tools::demo::DemoDataFolders& folders,
                const std::filesystem::path& input, const std::filesystem::path& log,
                const std::filesystem::path& pictures) {
  const uint64_t origin_ms = pc::Now() / 1'000'000;
  std::ofstream(input) << InputScript(steps, origin_ms);
  int total_ms = 0;
  for (const Step& step : steps) total_ms += step.length_ms;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    UseDemoDataHeadless(folders, input, origin_ms + total_ms + 100);
    host::Start("krelpcx2");
    auto out = std::make_shared<std::ofstream>(log);
    size_t next = 0;  // the step the frames belong to
    long end = steps[0].length_ms;
    host::SetFrameWatcher([&, out](uint64_t) {
      const long ms = static_cast<long>(pc::Now() / 1'000'000 - origin_ms);
      // The first frame at or after a step's end is that step's last: its state and picture.
      while (next < steps.size() && ms >= end) {
        *out << Line(Observe(static_cast<int>(next))) << '\n';
        host::WritePng(pictures / (std::to_string(next) + ".png"), pc::CapturePicture());
        if (++next < steps.size()) end += steps[next].length_ms;
      }
      *out << Line(Observe(static_cast<int>(next))) << '\n';
      out->flush();
    });
    char program[] = "krelpcx2";
    char grab[] = "SGRAB";
    char* argv[] = {program, grab, nullptr};
    const PowerVrCheckResult checks = RunPowerVrChecks(PowerVrBoard{2}, 2, argv);
    if (checks.fatalMessage != nullptr || checks.exitCode >= 0) _exit(3);
    RunGameFlow(StartGame());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The corner logo's letter is white: its pixels in a picture's corner.
int WhitePixels(const pc::Picture& p, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const uint8_t* c = &p.rgb[(static_cast<size_t>(y) * p.width + x) * 3];
      n += c[0] >= 240 && c[1] >= 240 && c[2] >= 240;
    }
  }
  return n;
}

// The colours of a picture.
size_t Colours(const pc::Picture& p) {
  std::set<uint32_t> colours;
  for (size_t i = 0; i + 2 < p.rgb.size(); i += 3) {
    colours.insert(uint32_t{p.rgb[i]} << 16 | uint32_t{p.rgb[i + 1]} << 8 | p.rgb[i + 2]);
  }
  return colours.size();
}

// The corner logo's place on a 640x480 screen.
constexpr int kLogoLeft = 640 - 54, kLogoTop = 480 - 70, kLogoRight = 640 - 6, kLogoBottom = 474;

std::vector<Step> Steps() {
  using Cwd = std::filesystem::path;
  return {
      {"title",
       9000,
       {},
       [](const Frames& f, const pc::Picture& p, const Cwd&) {
         EXPECT_FALSE(f.back().in_level);
         EXPECT_EQ(f.back().device_width, 640);
         EXPECT_EQ(f.back().pages, 2);
         // The title picture behind the ring, and the logo the title fades in.
         EXPECT_GT(Colours(p), 16u);
         EXPECT_GT(f.back().logo, 0);
         EXPECT_GT(WhitePixels(p, kLogoLeft, kLogoTop, kLogoRight, kLogoBottom), 100);
       }},
      // Enter opens the passport on the title's ring and Enter starts a new game.
      {"new game",
       6000,
       {{0, 150, "Enter"}, {2000, 150, "Enter"}},
       [](const Frames& f, const pc::Picture&, const Cwd&) {
         EXPECT_EQ(f.back().level, 1);
         EXPECT_TRUE(f.back().in_level);
         EXPECT_EQ(f.back().device_width, 640);
         EXPECT_EQ(f.back().target_distance, kCameraDistance);
       }},
      {"run",
       1200,
       {{0, 700, "Up"}},
       [](const Frames& f, const pc::Picture&, const Cwd&) {
         EXPECT_GT(std::hypot(double(f.back().x - f.front().x), double(f.back().z - f.front().z)),
                   400.0);
       }},
      {"camera nearer",
       2000,
       {{0, 1500, "Z"}},
       [](const Frames& f, const pc::Picture&, const Cwd&) {
         EXPECT_LT(f.back().camera_distance, kCameraDistance - 300);
         EXPECT_EQ(f.back().target_distance, f.back().camera_distance);
         EXPECT_LT(f.back().eye, f.front().eye - 200);
       }},
      {"camera farther",
       2000,
       {{0, 1000, "X"}},
       [](const Frames& f, const pc::Picture&, const Cwd&) {
         EXPECT_GT(f.back().camera_distance, f.front().camera_distance + 200);
         EXPECT_EQ(f.back().target_distance, f.back().camera_distance);
       }},
      {"corner logo",
       3000,
       {{0, 150, "F4"}},
       [](const Frames& f, const pc::Picture& p, const Cwd&) {
         EXPECT_EQ(f.front().logo, 0);
         EXPECT_EQ(f.back().logo, 256);
         EXPECT_GT(WhitePixels(p, kLogoLeft, kLogoTop, kLogoRight, kLogoBottom), 100);
       }},
      {"screenshot",
       1000,
       {{0, 150, "F7"}},
       [](const Frames& f, const pc::Picture& p, const Cwd& cwd) {
         EXPECT_EQ(f.back().next_shot, 2);
         std::ifstream in(cwd / "krel1.raw", std::ios::binary);
         const std::vector<uint8_t> shot(std::istreambuf_iterator<char>(in), {});
         ASSERT_EQ(shot.size(), 921600u);
         // The logo stands still at full fade: the shot shows it as the screen does.
         for (int y = kLogoTop; y < kLogoBottom; ++y) {
           for (int x = kLogoLeft; x < kLogoRight; ++x) {
             const size_t at = (static_cast<size_t>(y) * 640 + x) * 3;
             for (int c = 0; c < 3; ++c) {
               ASSERT_NEAR(shot[at + c], p.rgb[at + c], 7) << x << "," << y;
             }
           }
         }
       }},
      {"one page",
       1500,
       {{0, 150, "F8"}},
       [](const Frames& f, const pc::Picture&, const Cwd&) {
         EXPECT_EQ(f.back().pages, 1);
         EXPECT_EQ(f.back().device_width, 640);
         EXPECT_TRUE(f.back().in_level);
       }},
  };
}

TEST(PowerVrPlayThrough, TitleNewGameAndTheScreenKeys) {
  const testsupport::TempDir root;
  tools::demo::WriteDemoData(root.path());
  const tools::demo::DemoDataFolders folders = tools::demo::DemoDataLayout(root.path());
  const std::filesystem::path pictures = testsupport::TestOutputDir() / "powervr_play_through";
  std::filesystem::remove_all(pictures);
  std::filesystem::create_directories(pictures);
  const std::filesystem::path log = pictures / "states.txt";
  const std::vector<Step> steps = Steps();
  RunProgram(steps, folders, root.path() / "input.txt", log, pictures);

  std::vector<Frames> covered(steps.size());
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) {
    const Snapshot s = Parse(line);
    if (s.step >= 0 && s.step < static_cast<int>(steps.size())) covered[s.step].push_back(s);
  }
  for (size_t n = 0; n < steps.size(); ++n) {
    SCOPED_TRACE("step " + std::to_string(n) + " \"" + steps[n].name + "\"");
    ASSERT_GE(covered[n].size(), 2u) << "the run ended before this step";
    const auto picture = testsupport::ReadPng(pictures / (std::to_string(n) + ".png"));
    ASSERT_TRUE(picture);
    ASSERT_EQ(picture->width, 640);
    // A step in the level ends on a drawn room, never a blank screen.
    if (covered[n].back().in_level) {
      EXPECT_GT(Colours(*picture), 16u);
    }
    steps[n].check(covered[n], *picture, folders.cwd);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace
