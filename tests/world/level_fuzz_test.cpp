// Damaged level files, made from a valid one by seeded byte flips, cuts and count changes:
// the loader either loads, fails with a message, or stops the game as a bad level always
// did; it never crashes or touches memory outside its blocks (the sanitizer build sees to
// the last part). Each load runs in a child process so a fatal stop ends only that load.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/game_system.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/support/byte_damage.h"
#include "tests/support/temp_dir.h"
#include "tools/level_writer.h"
#include "world/level_loader.h"

namespace {

using tools::FloorList;

constexpr int kIterations = 400;
constexpr auto kTimeLimit = std::chrono::seconds(4);
constexpr uint32_t kSeed = 0x6b72656c;

// A level with something in every list the loader follows.
tools::LevelDescription FuzzLevel() {
  tools::LevelDescription level = tools::MinimalLevel();
  level.cameras = {{1, 2, 3, 0, 0}};
  level.sound_sources = {{1, 2, 3, 0, kSoundSourceNormalMap}};
  level.rooms[0].At(1, 1).floor_data_index =
      FloorList()
          .FloorSlope(1, 2)
          .Trigger(0, TriggerSetupWord(1, false, 31),
                   {{kActionObject, 0}, {kActionCamera, 0, CameraActionWord(1, true, 1, false)}})
          .Append(level.floor_data);
  level.anims[0].command_count = 2;
  level.commands = {kCommandSound, 0, 0, kCommandJump, 10, 20};
  level.changes = {{1, 1, 0}};
  level.ranges = {{0, 0, 0, 0}};
  level.anims[0].change_count = 1;
  level.animated_textures = {1, 0, 0};
  level.cinematic_frames = {{1, 2, 3, 4, 5, 6, 7, 8}};
  level.demo = {1, 2, 3};
  return level;
}

enum ChildResult { kLoaded = 0, kFailedWithMessage = 2, kFailedSilently = 3 };

// Loads the placed file in a child; returns a description of anything wrong, or "".
std::string LoadInChild(const testsupport::TempDir& logs, int iteration, bool pages_present) {
  const std::string log = (logs.path() / ("child" + std::to_string(iteration))).string();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    if (!std::freopen(log.c_str(), "w", stderr)) _exit(99);
    MessageBuffer[0] = 0;
    const int result = S_LoadLevel(testsupport::LevelFixture::kName, 1);
    if (result) _exit(kLoaded);
    _exit(MessageBuffer[0] || !pages_present ? kFailedWithMessage : kFailedSilently);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  const std::string err = text.str();
  if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
  if (err.find("Sanitizer") != std::string::npos ||
      err.find("runtime error") != std::string::npos) {
    return "sanitizer report:\n" + err;
  }
  const int code = WEXITSTATUS(status);
  if (code == kFailedSilently) return "failed without a message";
  if (code == 1 && err.empty()) return "exit 1 without a fatal message";
  if (code != kLoaded && code != kFailedWithMessage && code != 1) {
    return "exit code " + std::to_string(code);
  }
  return "";
}

TEST(LevelFuzz, DamagedFilesNeverCrashTheLoader) {
  testsupport::LevelFixture fixture;
  testsupport::TempDir logs;
  ASSERT_EQ(fixture.Load(FuzzLevel()), 1) << MessageBuffer;
  const tools::WrittenLevel written = tools::WriteLevel(FuzzLevel());
  const std::vector<uint8_t>& original = written.bytes;

  testsupport::ByteDamage damage(kSeed);
  auto below = [&](size_t n) { return damage.Below(n); };
  const int32_t kCounts[] = {0, 1, -1, 2, 0x7fff, -32768, 0x7fffffff, 255, 256, 1024};
  // Flips go to a block chosen evenly, so small blocks of references get as many as the
  // large blocks of pixels and shades.
  auto in_some_block = [&]() {
    const size_t b = 1 + below(written.blocks.size() - 1);
    const size_t from = written.blocks[b].offset;
    const size_t to =
        b + 1 < written.blocks.size() ? written.blocks[b + 1].offset : original.size();
    return from + below(to - from);
  };

  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kIterations && std::chrono::steady_clock::now() - start < kTimeLimit; ++i) {
    std::vector<uint8_t> bytes = original;
    switch (i % 3) {
      case 0:
        damage.Flip(bytes, in_some_block);
        break;
      case 1:
        bytes.resize(in_some_block());
        break;
      case 2: {
        const size_t at = written.blocks[1 + below(written.blocks.size() - 1)].offset;
        const int32_t value = kCounts[below(std::size(kCounts))];
        for (size_t k = 0; k < 4 && at + k < bytes.size(); ++k) {
          bytes[at + k] = static_cast<uint8_t>(value >> (8 * k));
        }
        break;
      }
    }
    fixture.Place(bytes);
    const bool pages_present = bytes.size() >= 8 && (bytes[4] | bytes[5] | bytes[6] | bytes[7]);
    const std::string fault = LoadInChild(logs, i, pages_present);
    ASSERT_EQ(fault, "") << "iteration " << i;
  }
}

}  // namespace
