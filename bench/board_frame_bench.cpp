// A 640x480 frame of the three-room level of the scene tests drawn on the board through the
// whole pipeline (portals, transform, clip, the board's depth-buffered rasteriser and its
// frame change), next to a memset of one page of the board.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

#include "bench/floor_ratio.h"
#include "display/display_layer.h"
#include "display/matrox/board.h"
#include "pc/msi_library.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/item_draw.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/fixtures/screen_target.h"
#include "tests/fixtures/three_rooms_fixture.h"
#include "world/camera.h"
#include "world/level_data.h"

namespace {

constexpr size_t kPageBytes = 640 * 480 * 2;

struct BoardLevel {
  testsupport::LevelFixture fixture{testsupport::LevelFixture::Display::kBoard};
  std::vector<uint8_t> back;
  bool ready = false;
  BoardLevel() {
    testsupport::DrawInto(back, 640, 480);
    // The program's probe, then the load starts the board for the game.
    S_InitBoard();
    S_CloseBoard();
    ready = fixture.Load(testsupport::ThreeRoomsLevel()) == 1 && BoardActive;
    ObjectTypeTable[testsupport::kThreeRoomsFigure].draw = DrawAnimatedItem;
    ObjectTypeTable[testsupport::kThreeRoomsFigure].shadow_size = 160;
    SeedDrawRandom(1);
    BuildWobbleTables();
    pc::AddPeriodicEvent(60, [] { ++TickCounter; });
  }
};

void BM_BoardFrame(benchmark::State& state) {
  static BoardLevel level;
  if (!level.ready) {
    state.SkipWithError("the level did not load onto the board");
    return;
  }
  std::vector<uint8_t> page(kPageBytes);
  // Into the middle room: the figure and its shadow, the block, and the water room through
  // the doorway.
  const int32_t eye[3] = {3300, -1300, 4096 + 700}, target[3] = {1800, -300, 4096 + 2600};
  // The fastest frame as well: on a shared machine it moves far less than the mean.
  double fastest = 1e30;
  bench::TimeAgainstFloor(
      state,
      [&] {
        const auto start = std::chrono::steady_clock::now();
        LookAt(eye[0], eye[1], eye[2], target[0], target[1], target[2], 0);
        Camera.pos = GameVector{eye[0], eye[1], eye[2], 1};
        S_BeginFrame();
        DrawRooms(1);
        S_FlushFrame();
        FlipFrame();
        // The board draws a frame when it is looked at.
        pc::MsiSettle();
        const std::chrono::duration<double, std::micro> took =
            std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, took.count());
      },
      [&] {
        std::memset(page.data(), 0x21, page.size());
        benchmark::DoNotOptimize(page.data());
      });
  state.SetBytesProcessed(state.iterations() * kPageBytes);
  state.counters["fastest_us"] = fastest;
}
BENCHMARK(BM_BoardFrame)->UseManualTime();

}  // namespace
