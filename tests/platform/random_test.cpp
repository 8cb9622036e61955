#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>

#include "pc/local_clock.h"
#include "platform/game_system.h"

namespace {

// The generator written out in 64-bit arithmetic.
int32_t ReferenceNext(uint64_t& seed) {
  seed = (seed * 1103515245 + 12345) % 0x100000000;
  return static_cast<int32_t>((seed >> 10) & 0x7FFF);
}

// The seeds the program starts with can only be seen before anything draws, so the check
// runs in a fresh copy of this program that runs nothing else first, whatever the order
// of the tests here.
TEST(Random, BothGeneratorsStartFromTheLoadSeed) {
  if (std::getenv("KREL_RANDOM_FRESH") == nullptr) {
    const std::string command =
        "KREL_RANDOM_FRESH=1 '" + std::filesystem::read_symlink("/proc/self/exe").string() +
        "' --gtest_filter=Random.BothGeneratorsStartFromTheLoadSeed >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << "the check failed in a fresh process";
    return;
  }
  uint64_t reference = 0xD371F947;
  for (int i = 0; i < 50; ++i) {
    const int32_t expected = ReferenceNext(reference);
    EXPECT_EQ(NextControlRandom(), expected);
    EXPECT_EQ(NextDrawRandom(), expected);
  }
}

TEST(Random, SequencesFollowTheirOwnSeedsOnly) {
  SeedControlRandom(0);
  EXPECT_EQ(NextControlRandom(), 12);
  struct Case {
    int32_t control_seed, draw_seed;
  };
  const Case cases[] = {{0, 1}, {-1, 0x7FFFFFFF}, {static_cast<int32_t>(0x80000000), 36600}};
  for (const Case& c : cases) {
    SeedControlRandom(c.control_seed);
    SeedDrawRandom(c.draw_seed);
    uint64_t control = static_cast<uint32_t>(c.control_seed);
    uint64_t draw = static_cast<uint32_t>(c.draw_seed);
    // Interleaved draws must not disturb the control sequence, and the other way round.
    for (int i = 0; i < 1000; ++i) {
      ASSERT_EQ(NextControlRandom(), ReferenceNext(control));
      if (i % 3 == 0) {
        ASSERT_EQ(NextDrawRandom(), ReferenceNext(draw));
      }
    }
  }
}

TEST(Random, ClockSeedsWeightSecondsMinutesAndHours) {
  struct Case {
    int hour, minute, second;
    uint64_t control, draw;
  };
  const Case cases[] = {
      {10, 20, 30, 36600, 35660},
      {0, 0, 0, 0, 0},
      {23, 59, 59, 59 + 57 * 59 + 3543 * 23, 59 + 43 * 59 + 3477 * 23},
  };
  for (const Case& c : cases) {
    pc::DateTime clock;
    clock.hour = c.hour;
    clock.minute = c.minute;
    clock.second = c.second;
    pc::SetLocalTime(clock);
    SeedRandomFromClock();
    uint64_t control = c.control, draw = c.draw;
    EXPECT_EQ(NextControlRandom(), ReferenceNext(control));
    EXPECT_EQ(NextDrawRandom(), ReferenceNext(draw));
  }
}

TEST(WobbleTables, FollowTheSineAndTheDrawGenerator) {
  SeedDrawRandom(4242);
  SeedControlRandom(99);
  BuildWobbleTables();
  uint64_t draw = 4242;
  for (int i = 0; i < kWobbleTableSize; ++i) {
    const double sine = std::round(16384.0 * std::sin(i * std::numbers::pi / 16.0));
    EXPECT_EQ(WobbleTable[i], std::floor(2.0 * sine / 16384.0)) << i;
    EXPECT_EQ(ShimmerTable[i], std::floor(768.0 * sine / 16384.0)) << i;
    EXPECT_EQ(ShimmerOffsetTable[i], (ReferenceNext(draw) >> 5) - 511) << i;
  }
  EXPECT_EQ(WobbleTable[8], 2);
  EXPECT_EQ(WobbleTable[24], -2);
  EXPECT_EQ(ShimmerTable[16], 0);
  // The control sequence is left alone.
  uint64_t control = 99;
  EXPECT_EQ(NextControlRandom(), ReferenceNext(control));
}

}  // namespace
