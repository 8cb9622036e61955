// Loading a large level through the game's loader, next to a plain read of the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/floor_ratio.h"
#include "pc/drives.h"
#include "platform/game_system.h"
#include "tools/demo/art.h"
#include "tools/demo/world_map.h"
#include "world/level_loader.h"

namespace {

// A grid of 6 x 6 halls of 8 x 8 squares joined through every side, with steps, pools
// over water rooms below and a dozen texture pages: about the size of the largest levels.
std::vector<uint8_t> LargeLevel() {
  tools::LevelDescription level = tools::MinimalLevel();
  tools::demo::TextureAtlas atlas;
  const auto tex = tools::demo::AddDemoTextures(atlas);
  for (int t = 0; t < 180; ++t) {
    atlas.Add([t](int u, int v) { return static_cast<uint8_t>((u * 7 + v * 13 + t * 31) & 0xff); });
  }
  std::vector<tools::demo::RoomPlan> rooms;
  constexpr int kHalls = 6, kSize = 8;
  for (int gx = 0; gx < kHalls; ++gx) {
    for (int gz = 0; gz < kHalls; ++gz) {
      tools::demo::RoomPlan hall(1 + gx * kSize, 1 + gz * kSize, kSize, kSize, 0, -12);
      hall.wall_texture = tex.brick;
      hall.floor_texture = static_cast<int16_t>(tex.gold + 1 + (gx * kHalls + gz) % 180);
      hall.ceiling_texture = tex.planks;
      hall.Each(2, 2, 3, 5, [](tools::demo::SquarePlan& s) { s.floor = -2; });
      hall.Each(5, 5, 6, 6, [](tools::demo::SquarePlan& s) { s.open_below = true; });
      hall.lights = {{(1 + gx * kSize + 4) * 1024, -2000, (1 + gz * kSize + 4) * 1024, 3000, 4096}};
      rooms.push_back(hall);
    }
  }
  for (int gx = 0; gx < kHalls; ++gx) {
    for (int gz = 0; gz < kHalls; ++gz) {
      tools::demo::RoomPlan pool(1 + gx * kSize + 5, 1 + gz * kSize + 5, 2, 2, 6, 0);
      pool.water = true;
      pool.wall_texture = pool.floor_texture = pool.ceiling_texture = tex.tiles;
      rooms.push_back(pool);
    }
  }
  level.texture_pages = atlas.pages();
  level.object_textures = atlas.textures();
  tools::demo::BuildRooms(rooms, level);
  level.items[0].x = level.items[0].z = 1536;
  return tools::WriteLevel(level).bytes;
}

struct LevelOnDisc {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "krel_level_bench";
  std::filesystem::path file = dir / "data" / "big.kvd";
  size_t bytes = 0;
  LevelOnDisc() {
    std::filesystem::create_directories(file.parent_path());
    const auto level = LargeLevel();
    bytes = level.size();
    std::FILE* f = std::fopen(file.c_str(), "wb");
    std::fwrite(level.data(), 1, level.size(), f);
    std::fclose(f);
    pc::MapDrive('D', dir);
    DataDriveLetter = 'D';
    GameArena.start = static_cast<uint8_t*>(std::malloc(kGameArenaSize));
    GameArena.size = kGameArenaSize;
  }
};

LevelOnDisc& Disc() {
  static LevelOnDisc disc;
  return disc;
}

void BM_LoadLargeLevel(benchmark::State& state) {
  LevelOnDisc& disc = Disc();
  std::vector<uint8_t> buffer(disc.bytes);
  bench::TimeAgainstFloor(
      state,
      [&] {
        if (S_LoadLevel("data\\big.kvd", 1) != 1) state.SkipWithError(MessageBuffer);
      },
      [&] {
        std::FILE* f = std::fopen(disc.file.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
        std::fclose(f);
      });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disc.bytes));
}
BENCHMARK(BM_LoadLargeLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
