// A frame of the demo data's training level drawn through the whole pipeline at 640x480
// (portals, transform, clip, sort, rasterise: overdraw, several textures, varied shades,
// affine and perspective spans), next to a memset of the same back buffer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/floor_ratio.h"
#include "bench/scratch.h"
#include "display/display_layer.h"
#include "pc/drives.h"
#include "pc/faults.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/fixtures/screen_target.h"
#include "tools/demo/demo_levels.h"
#include "world/camera.h"
#include "world/level_loader.h"

namespace {

constexpr int kWidth = 640, kHeight = 480;

struct LoadedLevel {
  std::filesystem::path dir = bench::ScratchFolder("scene-bench");
  std::vector<uint8_t> screen;
  LoadedLevel() {
    const auto bytes = tools::WriteLevel(tools::demo::MakeDemoLevel(0).level).bytes;
    bench::WriteFile(dir / "data" / "gym.kvd", bytes.data(), bytes.size());
    pc::MapDrive('D', dir);
    DataDriveLetter = 'D';
    GameArena.start = static_cast<uint8_t*>(std::malloc(kGameArenaSize));
    GameArena.size = kGameArenaSize;
    // This is the software path's frame: a board another benchmark's load started is
    // closed, and the load finds no board to start.
    if (BoardActive) S_CloseBoard();
    pc::SetFault("msi-init");
    if (S_LoadLevel("data\\gym.kvd", 0) != 1) std::fprintf(stderr, "%s\n", MessageBuffer);
    testsupport::DrawInto(screen, kWidth, kHeight);
    SeedDrawRandom(1);
    BuildWobbleTables();
  }
};

void BM_SceneFrame(benchmark::State& state) {
  static LoadedLevel level;
  // From the far corner of the hall: the steps, the ledges, the pool and its water room,
  // and the side room through its doorway.
  const int32_t eye[3] = {8500, -1800, 6500}, target[3] = {1500, -200, 1500};
  bench::TimeAgainstFloor(
      state,
      [&] {
        LookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], 0);
        Camera.pos = GameVector{eye[0], eye[1], eye[2], 0};
        // The frame as drawn, without its presentation (the copy to the screen and the
        // wait for the tick), which no rendering work changes.
        S_BeginFrame();
        DrawRooms(0);
        S_FlushFrame();
        benchmark::DoNotOptimize(level.screen.data());
      },
      [&] {
        std::memset(level.screen.data(), 0, level.screen.size());
        benchmark::DoNotOptimize(level.screen.data());
      });
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
}
BENCHMARK(BM_SceneFrame)->UseManualTime();

}  // namespace
