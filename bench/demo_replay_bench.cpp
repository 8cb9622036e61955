// A demo replayed headless from its level start to the end of its recording, next to the
// game time it stands for: the counter is game seconds per wall-clock second.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "frontend/game_flow.h"
#include "frontend/title_demo.h"
#include "pc/drives.h"
#include "pc/machine.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "render/view.h"
#include "tools/level_writer.h"
#include "world/level_data.h"
#include "world/level_loader.h"

namespace {

constexpr int kRecordedFrames = 600;  // twenty seconds of game

// A data drive holding the two demo levels, each with a recording of walking forward.
std::filesystem::path MakeDrive() {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("krel-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "data");
  tools::LevelDescription level = tools::MinimalLevel();
  level.items = {ItemRecord{0, 0, 2048, 0, 2048, 0, 4096, 0}};
  std::vector<int32_t> words = {1536, 0, 2560, 0, 0x4000, 0, 0};
  words.insert(words.end(), kRecordedFrames, kInputForward);
  words.push_back(kDemoEnd);
  for (const int32_t w : words) {
    for (int i = 0; i < 4; ++i)
      level.demo.push_back(static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i)));
  }
  const std::vector<uint8_t> bytes = tools::WriteLevel(level).bytes;
  for (const char* name : {"level2.kvd", "level3.kvd"}) {
    std::ofstream(folder / "data" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  return folder;
}

void BM_DemoReplay(benchmark::State& state) {
  const std::filesystem::path drive = MakeDrive();
  pc::InstallMachine();
  pc::SetCurrentDirectoryFolder(drive);
  pc::MapDrive('D', drive);
  DataDriveLetter = 'D';
  GameArena.start = static_cast<uint8_t*>(std::malloc(kGameArenaSize));
  GameArena.size = kGameArenaSize;
  ScreenRecord.width = 640;
  ScreenRecord.height = 480;
  S_InitDosLayer(&ScreenRecord, 0x1F);
  ResolutionMode = UserResolutionMode = 1;
  SetupGameWindow();

  double game_seconds = 0;
  double wall_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    StartDemo();
    if (DemoReadPosition != 7 + kRecordedFrames)
      state.SkipWithError("the recording was not played to its end");
    wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    game_seconds += kRecordedFrames / 30.0;
  }
  state.counters["game_time_over_wall_time"] = game_seconds / wall_seconds;

  S_ShutdownDosLayer();
  std::free(ScreenRecord.back_buffer);
  ScreenRecord.back_buffer = nullptr;
  std::free(GameArena.start);
  GameArena = GameArenaRecord{};
  std::filesystem::remove_all(drive);
}
BENCHMARK(BM_DemoReplay)->Unit(benchmark::kMillisecond);

}  // namespace
