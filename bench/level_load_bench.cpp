// Loading a large level through the game's loader, next to a plain read of the same file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "bench/floor_ratio.h"
#include "bench/scratch.h"
#include "pc/dosfile.h"
#include "pc/drives.h"
#include "platform/game_system.h"
#include "tools/demo/art.h"
#include "tools/demo/world_map.h"
#include "world/level_loader.h"

namespace {

// A grid x grid of square rooms of `size` squares from square (1, 1), each shaped by
// shape(room, column, row).
template <class Shape>
void AddRoomGrid(std::vector<tools::demo::RoomPlan>& rooms, int grid, int size, int ceiling,
                 Shape&& shape) {
  for (int gx = 0; gx < grid; ++gx) {
    for (int gz = 0; gz < grid; ++gz) {
      tools::demo::RoomPlan room(1 + gx * size, 1 + gz * size, size, size, 0, ceiling);
      shape(room, gx, gz);
      rooms.push_back(room);
    }
  }
}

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
  AddRoomGrid(rooms, kHalls, kSize, -12, [&](tools::demo::RoomPlan& hall, int gx, int gz) {
    hall.wall_texture = tex.brick;
    hall.floor_texture = static_cast<int16_t>(tex.gold + 1 + (gx * kHalls + gz) % 180);
    hall.ceiling_texture = tex.planks;
    hall.Each(2, 2, 3, 5, [](tools::demo::SquarePlan& s) { s.floor = -2; });
    hall.Each(5, 5, 6, 6, [](tools::demo::SquarePlan& s) { s.open_below = true; });
    hall.lights = {{(1 + gx * kSize + 4) * 1024, -2000, (1 + gz * kSize + 4) * 1024, 3000, 4096}};
  });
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

// Many small parts: 24 x 24 rooms of 2 x 2 squares, each with a light and a raised square,
// 2000 object textures over the demo's tiles, and 200 items.
std::vector<uint8_t> ManyPartsLevel() {
  tools::LevelDescription level = tools::MinimalLevel();
  tools::demo::TextureAtlas atlas;
  const auto tex = tools::demo::AddDemoTextures(atlas);
  std::vector<tools::demo::RoomPlan> rooms;
  constexpr int kGrid = 24, kSize = 2;
  AddRoomGrid(rooms, kGrid, kSize, -8, [&](tools::demo::RoomPlan& room, int gx, int gz) {
    room.wall_texture = tex.brick;
    room.floor_texture = (gx + gz) % 2 ? tex.gold : tex.tiles;
    room.ceiling_texture = tex.planks;
    room.Each(0, 0, 0, 0, [](tools::demo::SquarePlan& s) { s.floor = -1; });
    room.lights = {{(1 + gx * kSize + 1) * 1024, -1500, (1 + gz * kSize + 1) * 1024, 2000, 3072}};
  });
  level.texture_pages = atlas.pages();
  level.object_textures = atlas.textures();
  const size_t painted = level.object_textures.size();
  while (level.object_textures.size() < 2000)
    level.object_textures.push_back(level.object_textures[level.object_textures.size() % painted]);
  tools::demo::BuildRooms(rooms, level);
  level.items[0].x = level.items[0].z = 1536;
  for (int i = 1; i < 200; ++i) {
    ItemRecord item = level.items[0];
    item.room = static_cast<int16_t>(i);
    item.x = (1 + (i / kGrid) * kSize) * 1024 + 512;
    item.z = (1 + (i % kGrid) * kSize) * 1024 + 512;
    level.items.push_back(item);
  }
  return tools::WriteLevel(level).bytes;
}

struct LevelOnDisc {
  std::filesystem::path dir = bench::ScratchFolder("level-bench");
  std::filesystem::path file;
  size_t bytes = 0;
  LevelOnDisc(const char* name, std::vector<uint8_t> (*make)()) : file(dir / "data" / name) {
    const auto level = make();
    bytes = level.size();
    bench::WriteFile(file, level.data(), level.size());
    pc::MapDrive('D', dir);
    DataDriveLetter = 'D';
    if (GameArena.start == nullptr) {
      GameArena.start = static_cast<uint8_t*>(std::malloc(kGameArenaSize));
      GameArena.size = kGameArenaSize;
    }
  }
};

// The game's load of a level file next to a plain read of it.
void TimeLoad(benchmark::State& state, const LevelOnDisc& disc, const char* dosName) {
  std::vector<uint8_t> buffer(disc.bytes);
  bench::TimeAgainstFloor(
      state,
      [&] {
        if (S_LoadLevel(dosName, 1) != 1) state.SkipWithError(MessageBuffer);
      },
      [&] {
        std::FILE* f = std::fopen(disc.file.c_str(), "rb");
        benchmark::DoNotOptimize(std::fread(buffer.data(), 1, buffer.size(), f));
        std::fclose(f);
      });
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * disc.bytes));
}

void BM_LoadLargeLevel(benchmark::State& state) {
  static const LevelOnDisc disc("big.kvd", LargeLevel);
  TimeLoad(state, disc, "data\\big.kvd");
}
BENCHMARK(BM_LoadLargeLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LoadManyPartsLevel(benchmark::State& state) {
  static const LevelOnDisc disc("parts.kvd", ManyPartsLevel);
  TimeLoad(state, disc, "data\\parts.kvd");
}
BENCHMARK(BM_LoadManyPartsLevel)->UseManualTime()->Unit(benchmark::kMillisecond);

// The DOS file layer's own cost: a 16 KB file opened by its DOS name (spelt as the game
// spells its files), read in four parts and closed, next to the same through the C library.
void BM_DosOpenRead(benchmark::State& state) {
  constexpr size_t kBytes = 16384, kPart = 4096;
  const std::filesystem::path dir = bench::ScratchFolder("dos-bench");
  const std::filesystem::path file = dir / "data" / "small.bin";
  std::vector<uint8_t> buffer(kBytes, 0x5A);
  bench::WriteFile(file, buffer.data(), buffer.size());
  pc::MapDrive('E', dir);
  bench::TimeAgainstFloor(
      state,
      [&] {
        const int handle = pc::DosOpen("E:\\data\\small.bin", pc::DosOpenMode::Read);
        size_t got = 0;
        for (size_t at = 0; at < kBytes; at += kPart)
          got += static_cast<size_t>(pc::DosRead(handle, buffer.data() + at, kPart));
        pc::DosClose(handle);
        if (got != kBytes) state.SkipWithError("the file was not read whole");
      },
      [&] {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        for (size_t at = 0; at < kBytes; at += kPart)
          benchmark::DoNotOptimize(std::fread(buffer.data() + at, 1, kPart, f));
        std::fclose(f);
      });
  pc::UnmapDrive('E');
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_DosOpenRead)->UseManualTime();

}  // namespace
