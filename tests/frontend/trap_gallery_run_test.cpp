// The whole program on the bundled demo data, headless: a new game's level 1 run straight
// from the start through the corridor and the second hall into the trap gallery, over its
// spikes to the far wall, then a turn to look back north. The run ends at its time limit;
// what the game held then is written as it exits and checked: the spikes hurt, the darts
// and the flame were set off on the way in, the lightning strikes, the ball rolled across
// behind the player and lies stopped at the north wall. The captures stay in the test output
// folder ("trap_gallery_run") to look at.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "frontend/game_flow.h"
#include "frontend/level_sequence.h"
#include "host/host.h"
#include "pc/scheduler.h"
#include "tests/frontend/front_end_fixture.h"
#include "tests/support/temp_dir.h"
#include "tools/demo/demo_data.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/player/player.h"
#include "world/traps/lightning.h"
#include "world/traps/traps.h"

namespace {

constexpr int kGalleryRoom = 5;
constexpr int32_t kGalleryFirstSquare = 20 * 1024;

std::string g_state_file;

// The game's state as the program ends: one line per value.
void WriteState() {
  std::ofstream out(g_state_file);
  out << "level " << CurrentLevel << '\n';
  if (PlayerItem == nullptr || Items == nullptr) return;
  out << "room " << PlayerItem->room_number << "\nx " << PlayerItem->pos.x << "\nhp "
      << PlayerItem->hit_points << '\n';
  for (int i = 0; i < LevelItemCount; ++i) {
    const Item& item = Items[i];
    const std::string kind = "kind" + std::to_string(item.object_number);
    out << kind << "_state " << item.current_anim_state << '\n'
        << kind << "_status " << ItemStatusField(item) << '\n'
        << kind << "_active " << ((item.status & kStatusActive) ? 1 : 0) << '\n'
        << kind << "_z " << item.pos.z << '\n';
  }
  int flames = 0;
  for (int16_t f = NextActiveEffect; f != kNoItem; f = Effects[f].next_active) {
    if (Effects[f].object_number == kFlameObject) ++flames;
  }
  out << "flames " << flames << '\n';
}

TEST(TrapGalleryRun, ARunIntoLevelOnesGallery) {
  const testsupport::TempDir root;
  tools::demo::WriteDemoData(root.path());
  const auto folders = tools::demo::DemoDataLayout(root.path());
  const uint64_t start_ms = pc::Now() / 1'000'000;
  const std::filesystem::path input = root.path() / "input.txt";
  {
    // Enter opens the passport, Enter starts a new game; the run lasts until the player
    // stands at the gallery's far wall, and a right turn looks north.
    std::ofstream script(input);
    for (const auto& [at, hold, key] : {std::tuple{9000, 150, "Enter"}, {11000, 150, "Enter"},
                                        {16000, 17000, "Up"}, {33500, 900, "Right"}}) {
      script << start_ms + at << " down " << key << '\n'
             << start_ms + at + hold << " up " << key << '\n';
    }
  }
  const std::filesystem::path shots = testsupport::TestOutputDir() / "trap_gallery_run";
  std::filesystem::remove_all(shots);
  g_state_file = (root.path() / "state.txt").string();

  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("KREL_HOST", "headless", 1);
    setenv("KREL_DRIVE_D", folders.disc.c_str(), 1);
    setenv("KREL_CWD", folders.cwd.c_str(), 1);
    setenv("KREL_INPUT", input.c_str(), 1);
    setenv("KREL_CAPTURE", shots.c_str(), 1);
    setenv("KREL_CAPTURE_FRAMES", "every:60", 1);
    setenv("KREL_RUN_LIMIT_MS", std::to_string(start_ms + 38000).c_str(), 1);
    ForgetFrontEnd();
    std::atexit(WriteState);
    host::Start("krel");
    RunGameFlow(StartGame());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::map<std::string, int> state;
  std::ifstream in(g_state_file);
  for (std::string name; in >> name;) in >> state[name];
  ASSERT_EQ(state["level"], 1);
  EXPECT_EQ(state["room"], kGalleryRoom);
  EXPECT_GT(state["x"], kGalleryFirstSquare + 4 * 1024) << "at the far wall";
  // Running over the spikes costs 15 a frame, and nothing else touched the player.
  EXPECT_LT(state["hp"], 1000);
  EXPECT_GT(state["hp"], 0);
  EXPECT_EQ((1000 - state["hp"]) % 15, 0) << state["hp"];
  const std::string darts = "kind" + std::to_string(kDartEmitterObject);
  EXPECT_EQ(state[darts + "_state"], 1) << "firing";
  EXPECT_EQ(state["flames"], 1);
  EXPECT_EQ(state["kind" + std::to_string(kLightningObject) + "_active"], 1);
  const std::string ball = "kind" + std::to_string(kRollingBallObject);
  EXPECT_EQ(state[ball + "_status"], kItemDeactivated) << "stopped at the north wall";
  EXPECT_LT(state[ball + "_z"], 2 * 1024) << "it rolled across the way to the north wall";
  EXPECT_EQ(state["kind" + std::to_string(kTrapdoorObject) + "_state"], 0) << "not stepped on";
}

}  // namespace
