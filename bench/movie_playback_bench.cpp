// A doubled 320x240 movie played headless through the game's movie operations, as the
// movie request plays it: paced by the movie clock under virtual time, so the run takes only
// as long as reading, decoding and showing the frames. Every fifth frame is a keyframe of
// random two-colour blocks, the heaviest a frame can be; the others are random frames of the
// format, light enough for reading at one block a step to keep up. Reports the movie's own
// length over the wall time it took (x_realtime).
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <vector>

#include "bench/scratch.h"
#include "movie/fmv_player.h"
#include "pc/drives.h"
#include "pc/machine.h"
#include "pc/scheduler.h"
#include "pc/sound_kit_timer.h"
#include "pc/vesa_bios.h"
#include "tools/format124_writer.h"
#include "tools/movie_writer.h"

namespace {

// A chunk must fit the 1 MB ring whole.
constexpr int32_t kWidth = 320, kHeight = 240, kChunks = 12, kFramesPerChunk = 5;
constexpr float kFps = 15.0f;

std::filesystem::path WriteBenchMovie() {
  const auto folder = bench::ScratchFolder("movie-bench");
  std::filesystem::create_directories(folder / "fmv");
  tools::MovieDescription m;
  m.width = kWidth;
  m.height = kHeight;
  m.framesPerChunk = kFramesPerChunk;
  m.soundRate = m.channels = m.precision = 0;
  m.soundType = "0";
  std::mt19937 rng(11);
  tools::Depths124 depths{};
  const uint32_t superblocks = (kWidth / 8) * (kHeight / 8);
  for (int c = 0; c < kChunks; ++c) {
    tools::MovieChunk chunk;
    for (int f = 0; f < kFramesPerChunk; ++f) {
      if (f != 0) {
        chunk.frames.push_back(tools::DrawnFrame(tools::WriteFrame124(
            tools::RandomFrame124(rng, superblocks, depths), superblocks, depths)));
        continue;
      }
      std::vector<uint16_t> image(kWidth * kHeight);
      for (int32_t y = 0; y < kHeight; y += 2) {
        for (int32_t x = 0; x < kWidth; x += 2) {
          const uint16_t a = rng() & 0x7FFF, b = rng() & 0x7FFF;
          for (int k = 0; k < 4; ++k) image[(y + k / 2) * kWidth + x + k % 2] = rng() % 2 ? a : b;
        }
      }
      chunk.frames.push_back(tools::DrawnFrame(tools::WriteFrame124(
          tools::ExactImageFrame(image, kWidth, kHeight, rng()), superblocks, depths)));
    }
    m.chunks.push_back(std::move(chunk));
  }
  tools::SaveMovie(folder / "fmv" / "bench.rpl", m);
  return folder;
}

// One play of the movie; the frames shown.
int32_t PlayOnce() {
  FmvStartTimer(-1, nullptr);
  RplState* state = nullptr;
  RplVideoHandle* video = nullptr;
  int32_t shown = 0;
  if (FmvOpen(&state, nullptr, 0, "D:\\FMV\\BENCH.RPL", 0x100000) == 0 &&
      FmvCreateVideo(&video, kWidth, kHeight, 0, 0, 0, 0, 640, 480, 0, 0x45) == 0 &&
      FmvPrebuffer(state, video, nullptr) == 0 && FmvEnterVideoMode() == 0 &&
      FmvSetupVideoOutput(video, 0) == 0 && FmvStartClock(state) == 0) {
    const int32_t limit = kChunks * kFramesPerChunk - 2;
    while (state->framesShown < limit) {
      const int32_t before = state->framesShown;
      if (FmvPlayFrame(state, video, nullptr, nullptr, 0, 0) != 0) break;
      if (state->framesShown == before) pc::WaitForInterrupt();
    }
    shown = state->framesShown;
  }
  FmvFreeVideo(video);
  FmvClose(state);
  FmvStopTimer();
  return shown;
}

void BM_MoviePlayback2x(benchmark::State& st) {
  pc::InstallMachine();
  pc::InstallVesaBios();
  pc::SetClockKind(pc::ClockKind::Virtual);
  pc::TimerStart(pc::kTimerBiosRate);
  pc::MapDrive('D', WriteBenchMovie());
  double movieSeconds = 0, wallSeconds = 0;
  for (auto _ : st) {
    const auto start = std::chrono::steady_clock::now();
    const int32_t shown = PlayOnce();
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    movieSeconds += shown / kFps;
    if (shown != kChunks * kFramesPerChunk - 2) st.SkipWithError("the movie did not play");
  }
  st.counters["x_realtime"] = movieSeconds / wallSeconds;
  pc::TimerStop();
  pc::UnmapDrive('D');
}
BENCHMARK(BM_MoviePlayback2x)->Unit(benchmark::kMillisecond);

}  // namespace
