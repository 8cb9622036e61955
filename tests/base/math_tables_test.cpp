/*
 * Recomputes both lookup tables in double precision and demands exact equality, naming the index
 * of an entry that differs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "base/fixed_point.h"

namespace {

TEST(MathTables, SineEntriesAreTheRoundedQuarterWave) {
  for (int i = 0; i < kSineTableSize; ++i) {
    const double expected = std::round(16384.0 * std::sin(i * std::numbers::pi / 2048.0));
    EXPECT_EQ(SineTable[i], expected) << "entry " << i;
  }
  EXPECT_EQ(SineTable[0], 0);
  EXPECT_EQ(SineTable[1024], 16384);
}

TEST(MathTables, AtanEntriesAreRoundedAnglesUpToFortyFiveDegrees) {
  for (int i = 0; i < kAtanTableSize; ++i) {
    // Half a turn is 32768 units, so i = 2048 gives atan(1) = pi / 4, or 8192.
    const double expected = std::round(std::atan(i / 2048.0) * 32768.0 / std::numbers::pi);
    EXPECT_EQ(AtanTable[i], expected) << "entry " << i;
  }
  EXPECT_EQ(AtanTable[2048], 8192);
}

}  // namespace
