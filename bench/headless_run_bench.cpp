// The game program on the bundled demo data, headless and without captures, as every test
// and replay runs it: the title sitting idle until the demo runs, Esc back to the title, a
// new game through the movie before the first level, and the player running in the level.
// `x_realtime` is the machine time played over the wall time it took.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "bench/scratch.h"
#include "tools/demo/demo_data.h"

namespace {

constexpr uint64_t kRunMs = 100000;

void BM_HeadlessRun(benchmark::State& state) {
  const std::filesystem::path root = bench::ScratchFolder("bench-run");
  tools::demo::WriteDemoData(root);
  const tools::demo::DemoDataFolders folders = tools::demo::DemoDataLayout(root);
  // The title's idle count starts the demo after 30 s; Esc at 50 s ends it, Enter opens
  // the passport on "New Game" and Enter starts it; the player runs from 75 s to 85 s.
  const std::filesystem::path input = root / "input.txt";
  std::string script;
  for (const auto& [at, key, held] : {std::tuple{50000, "Esc", 200},
                                      {60000, "Enter", 200},
                                      {62000, "Enter", 200},
                                      {75000, "Up", 10000}}) {
    script += std::to_string(at) + " down " + key + "\n" + std::to_string(at + held) + " up " +
              key + "\n";
  }
  bench::WriteFile(input, script.data(), script.size());

  // The program's own environment: only the settings of this run.
  const std::string settings[] = {
      "KREL_HOST=headless",
      "KREL_DRIVE_D=" + folders.disc.string(),
      "KREL_CWD=" + folders.cwd.string(),
      "KREL_CD=" + folders.cd.string(),
      "KREL_INPUT=" + input.string(),
      "KREL_RUN_LIMIT_MS=" + std::to_string(kRunMs),
  };
  std::vector<char*> environment;
  for (const std::string& s : settings) environment.push_back(const_cast<char*>(s.c_str()));
  environment.push_back(nullptr);
  char program[] = KREL_PROGRAM;
  char* arguments[] = {program, nullptr};

  double wall_seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int status = 0;
    const int spawned = posix_spawn(&pid, program, nullptr, nullptr, arguments, environment.data());
    if (spawned == 0) waitpid(pid, &status, 0);
    wall_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (spawned != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("the game did not run to its time limit");
      break;
    }
  }
  if (wall_seconds > 0)
    state.counters["x_realtime"] = state.iterations() * (kRunMs / 1000.0) / wall_seconds;
  std::filesystem::remove_all(root);
}
BENCHMARK(BM_HeadlessRun)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
