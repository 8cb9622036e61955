// Seeded draws for generated test cases: the same cases on every machine and in every build.
#pragma once

#include <cstdint>

namespace testsupport {

// A linear congruential step; Next(range) gives 0 .. range - 1 from the step's upper bits.
struct SeededDraws {
  uint32_t seed;
  int Next(int range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<uint32_t>(range));
  }
};

}  // namespace testsupport
