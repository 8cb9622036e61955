// A 640x480 frame of the three-room level drawn on the board through the whole pipeline
// (transforms, clipping, the board's depth-buffered rasteriser, the page flip), next to the
// floor any frame costs: one memset of the same page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "display/display_layer.h"
#include "pc/msi_library.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/item_draw.h"
#include "render/scene.h"
#include "render/view.h"
#include "tests/fixtures/level_fixture.h"
#include "tests/fixtures/three_rooms_fixture.h"
#include "world/camera.h"
#include "world/items.h"
#include "world/level_data.h"
#include "world/object_types.h"

namespace {

constexpr size_t kPageBytes = 640 * 480 * 2;

void BM_BoardFrame(benchmark::State& state) {
  static std::vector<uint8_t> back(640 * 480);
  auto fixture =
      std::make_unique<testsupport::LevelFixture>(testsupport::LevelFixture::Display::kBoard);
  // The probe, then the load starts the board for the game.
  S_InitBoard();
  S_CloseBoard();
  if (fixture->Load(testsupport::ThreeRoomsLevel()) != 1 || !BoardActive) {
    state.SkipWithError("the level did not load onto the board");
    return;
  }
  ObjectTypeTable[testsupport::kThreeRoomsFigure].draw = DrawAnimatedItem;
  ObjectTypeTable[testsupport::kThreeRoomsFigure].shadow_size = 160;
  ScreenRecord.width = 640;
  ScreenRecord.height = 480;
  ScreenRecord.back_buffer = back.data();
  ScreenRecordInUse = &ScreenRecord;
  SetupGameWindow();
  BuildWobbleTables();
  pc::AddPeriodicEvent(60, [] { ++TickCounter; });
  // Into the middle room: the figure, the block, and the water room through the doorway.
  LookAt(3300, -1300, 4096 + 700, 1800, -300, 4096 + 2600, 0);
  Camera.pos = GameVector{3300, -1300, 4096 + 700, 1};
  for (auto _ : state) DrawGameFrame();
  state.SetBytesProcessed(state.iterations() * kPageBytes);
  S_CloseBoard();
}
BENCHMARK(BM_BoardFrame);

void BM_MemsetBoardPage(benchmark::State& state) {
  std::vector<uint8_t> page(kPageBytes);
  for (auto _ : state) {
    std::memset(page.data(), 0x21, page.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kPageBytes);
}
BENCHMARK(BM_MemsetBoardPage);

}  // namespace
