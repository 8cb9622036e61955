// The contact sheet program on a long run's captures: 48 pictures of 640x480 that look as a
// game's do (a shaded backdrop, textured blocks of colour and a little noise), made into one
// sheet, next to the floor of reading the same files and writing and flushing as many bytes
// as the sheet holds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/floor_ratio.h"
#include "bench/scratch.h"
#include "host/png_file.h"

// Measures the contact sheet program as a separate process, so its start-up and exit count too.
// The captures are written once before timing; then each iteration spawns the program on their
// folder, waits for it, and runs the floor, which reads the same files and writes a file of the
// sheet's size. The floor needs the sheet that the run just before it made.
extern char** environ;

namespace {

constexpr int kCaptures = 48, kWidth = 640, kHeight = 480;

// Draws one picture from the shared generator, so successive calls give different pictures while
// the fixed seed repeats the same set on every run.
pc::Picture Capture(std::mt19937& random) {
  pc::Picture picture{kWidth, kHeight, std::vector<uint8_t>(kWidth * kHeight * 3)};
  const auto put = [&](int x, int y, int r, int g, int b) {
    uint8_t* p = picture.rgb.data() + (static_cast<size_t>(y) * kWidth + x) * 3;
    p[0] = static_cast<uint8_t>(r);
    p[1] = static_cast<uint8_t>(g);
    p[2] = static_cast<uint8_t>(b);
  };
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) put(x, y, y / 4, y / 3, 60 + y / 8);
  }
  for (int block = 0; block < 40; ++block) {
    const int w = 20 + static_cast<int>(random() % 200), h = 20 + static_cast<int>(random() % 150);
    // Blocks are at most 219 by 169, so the modulus stays positive and the whole block lies inside
    // the picture.
    const int left = static_cast<int>(random() % (kWidth - w)),
              top = static_cast<int>(random() % (kHeight - h));
    const int r = static_cast<int>(random() % 200), g = static_cast<int>(random() % 200),
              b = static_cast<int>(random() % 200);
    for (int y = top; y < top + h; ++y) {
      for (int x = left; x < left + w; ++x) {
        // Adds 0 or 24 by a checker of 8x4 cells, plus noise of 0 to 7. With a base colour of at
        // most 199 the sum peaks at 230 and fits a byte.
        const int shade = ((x / 8 + y / 4) % 2) * 24 + static_cast<int>(random() % 8);
        put(x, y, r + shade, g + shade, b + shade);
      }
    }
  }
  return picture;
}

void BM_ContactSheet(benchmark::State& state) {
  const std::filesystem::path dir = bench::ScratchFolder("sheet-bench");
  const std::filesystem::path shots = dir / "shots", sheet = dir / "sheet.png";
  std::filesystem::create_directory(shots);
  std::mt19937 random(7);
  std::vector<std::filesystem::path> files;
  for (int i = 0; i < kCaptures; ++i) {
    char name[32];
    // Zero-padded numbers make name order match capture order: frame_000000, frame_000060, up to
    // frame_002820.
    std::snprintf(name, sizeof name, "frame_%06d.png", i * 60);
    files.push_back(shots / name);
    std::string why;
    if (!host::WritePng(files.back(), Capture(random), &why))
      bench::Stop("cannot write " + files.back().string(), why);
  }
  // posix_spawn takes non-const char pointers, so the arguments live in named strings that outlast
  // the loop.
  std::string program = KREL_CONTACT_SHEET, folder = shots.string(), out = sheet.string();
  char* arguments[] = {program.data(), folder.data(), out.data(), nullptr};
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  // Only standard output is silenced; the program's error messages still show.
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<uint8_t> buffer;
  size_t readBytes = 0;
  bench::TimeAgainstFloor(
      state,
      [&] {
        pid_t pid = 0;
        int status = 0;
        // A run counts only if the child was started, reaped and exited normally with code 0.
        if (posix_spawn(&pid, program.c_str(), &quiet, nullptr, arguments, environ) != 0 ||
            ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
          state.SkipWithError("the contact sheet was not made");
      },
      [&] {
        // Reset on each pass, so the counter reports one reading of the captures and not the sum
        // over iterations.
        readBytes = 0;
        for (const auto& file : files) {
          buffer.resize(std::filesystem::file_size(file));
          std::FILE* f = std::fopen(file.c_str(), "rb");
          readBytes += std::fread(buffer.data(), 1, buffer.size(), f);
          std::fclose(f);
        }
        // Only the size matters here: the bytes written are whatever the buffer holds after the
        // reads.
        buffer.resize(std::filesystem::file_size(sheet));
        const int fd = ::open((dir / "floor.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        benchmark::DoNotOptimize(::write(fd, buffer.data(), buffer.size()));
        ::fsync(fd);
        ::close(fd);
      });
  posix_spawn_file_actions_destroy(&quiet);
  state.counters["read_MB"] = static_cast<double>(readBytes) / 1e6;
  state.counters["sheet_MB"] = static_cast<double>(std::filesystem::file_size(sheet)) / 1e6;
}
BENCHMARK(BM_ContactSheet)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
