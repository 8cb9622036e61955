// Times a piece of work next to its physical floor (a memset or memcpy of the same bytes,
// or a plain read of the same file) in alternating pairs, so that both see the same machine
// at the same moment; reports the work's own time and the median ratio as "x_floor".
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

template <class Work, class Floor>
void TimeAgainstFloor(benchmark::State& state, Work work, Floor floor) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> ratios;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    work();
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    floor();
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    const std::chrono::duration<double> w = t1 - t0, f = t2 - t1;
    state.SetIterationTime(w.count());
    if (f.count() > 0) ratios.push_back(w.count() / f.count());
  }
  if (ratios.empty()) return;
  std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
  state.counters["x_floor"] = ratios[ratios.size() / 2];
}

}  // namespace bench
