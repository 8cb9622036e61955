// The bundled demo data's demos replayed headless from their level start to the end of
// their recording, next to the game time they stand for: the counter is game seconds per
// wall-clock second (`x_realtime`).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "bench/scratch.h"
#include "frontend/game_flow.h"
#include "frontend/title_demo.h"
#include "pc/drives.h"
#include "pc/machine.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/input.h"
#include "render/view.h"
#include "tools/demo/demo_data.h"
#include "world/level_data.h"
#include "world/level_loader.h"

namespace {

// The recorded word the replay stopped at.
int32_t DemoWordAt(int32_t index) {
  int32_t word;
  std::memcpy(&word, DemoBuffer + static_cast<size_t>(index) * 4, 4);
  return word;
}

void BM_DemoReplay(benchmark::State& state) {
  // The bundled demo data: its demo levels carry the player's figure and their recordings.
  const std::filesystem::path root = bench::ScratchFolder("bench");
  tools::demo::WriteDemoData(root);
  const tools::demo::DemoDataFolders folders = tools::demo::DemoDataLayout(root);
  pc::InstallMachine();
  // As the headless host runs it: the game's waits cost no wall time.
  pc::SetClockKind(pc::ClockKind::Virtual);
  pc::SetCurrentDirectoryFolder(folders.cwd);
  pc::MapDrive('D', folders.disc);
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
    wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (DemoReadPosition <= kDemoPlacementWords || DemoWordAt(DemoReadPosition) != kDemoEnd) {
      state.SkipWithError("the recording was not played to its end");
      break;
    }
    game_seconds += (DemoReadPosition - kDemoPlacementWords) / 30.0;
  }
  state.counters["x_realtime"] = game_seconds / wall_seconds;

  S_ShutdownDosLayer();
  std::free(ScreenRecord.back_buffer);
  ScreenRecord.back_buffer = nullptr;
  std::free(GameArena.start);
  GameArena = GameArenaRecord{};
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_DemoReplay)->Unit(benchmark::kMillisecond);

}  // namespace
