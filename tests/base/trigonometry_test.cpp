/*
 * Checks the fixed-point sine, cosine, arctangent and integer square root against the
 * double-precision library or the defining inequality. A full turn is 65536 angle units and a sine
 * of 1 is 16384. Hand-picked cases cover the axes, wrap-around and integer limits, while sweeps
 * and seeded random inputs, the same on each run, bound the error elsewhere.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

#include "base/fixed_point.h"

namespace {

double AngleToRadians(double angle) {
  return angle * 2.0 * std::numbers::pi / 65536.0;
}

// Distance between two 16-bit angles, the short way round.
int AngleDistance(int32_t a, int32_t b) {
  // The mask wraps the difference into one turn: for a = 0xFFFB and b = 5 it is 0xFFF6, which is
  // over half a turn, so the result is 10.
  const int d = (a - b) & 0xFFFF;
  return d > 0x8000 ? 0x10000 - d : d;
}

TEST(FixedSin, EveryAngleIsWithinOneTableStepOfTheTrueSine) {
  // A table step is 16 angle units: 16384 x sin'(x) x 16 x 2pi / 65536 < 25.2.
  for (int32_t angle = 0; angle < 0x10000; ++angle) {
    const double exact = 16384.0 * std::sin(AngleToRadians(angle));
    ASSERT_NEAR(FixedSin(angle), exact, 25.2 + 0.5) << "angle " << angle;
  }
}

TEST(FixedSin, TableStepsInEveryQuadrantAreExactRoundedSines) {
  for (int32_t step = 0; step < 4096; ++step) {
    const int32_t angle = step * 16;
    const double exact = 16384.0 * std::sin(AngleToRadians(angle));
    ASSERT_EQ(FixedSin(angle), std::lround(exact)) << "angle " << angle;
  }
}

TEST(FixedSin, EdgeCases) {
  struct Case {
    int32_t angle;
    int32_t sine;
  };
  const Case cases[] = {
      {0, 0}, {0x4000, 16384}, {0x8000, 0}, {0xC000, -16384}, {-0x4000, -16384},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedSin(c.angle), c.sine) << "angle " << c.angle;
  EXPECT_EQ(FixedSin(0x12345), FixedSin(0x2345));
  EXPECT_EQ(FixedCos(0), 16384);
  for (int32_t angle = 0; angle < 0x10000; angle += 7) {
    // Stepping by 7 also visits angles between table steps, and from 0xC000 on the shifted angle
    // passes 0xFFFF and must wrap.
    ASSERT_EQ(FixedCos(angle), FixedSin(angle + 0x4000));
  }
}

TEST(FixedAtan2, EdgeCases) {
  struct Case {
    int32_t a, b, angle;
  };
  // The first component lies along angle 0 and the second along 0x4000. An exact 45 degrees down
  // from the axis would be 0xE000, but {1, -1} is pinned one unit lower.
  const Case cases[] = {
      {0, 0, 0},
      {1, 0, 0},
      {0, 1, 0x4000},
      {-1, 0, 0x8000},
      {0, -1, 0xC000},
      {1, -1, 0xDFFF},
      {-1, -1, 0xA000},
      {5, 5, 0x2000},
      {-5, 5, 0x6000},
      {INT32_MIN, 0, 0x8000},
      {0, INT32_MIN, 0xC000},
      {INT32_MAX, INT32_MAX, 0x2000},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FixedAtan2(c.a, c.b), c.angle) << "(" << c.a << ", " << c.b << ")";
  }
}

TEST(FixedAtan2, AgreesWithTheTrueAngleEverywhere) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> component(-3000000, 3000000);
  for (int i = 0; i < 20000; ++i) {
    const int32_t a = component(random), b = component(random);
    if (a == 0 && b == 0) continue;
    double exact =
        std::atan2(static_cast<double>(b), static_cast<double>(a)) * 32768.0 / std::numbers::pi;
    // std::atan2 gives negative angles for the lower half, so -16384 becomes 49152. A value
    // rounding up to 65536 is still fine, since AngleDistance treats it as 0.
    if (exact < 0) exact += 65536.0;
    const int32_t angle = FixedAtan2(a, b);
    ASSERT_GE(angle, 0);
    ASSERT_LE(angle, 0xFFFF);
    // The table index is truncated: up to one entry (5.1 angle units) plus rounding.
    ASSERT_LE(AngleDistance(angle, static_cast<int32_t>(std::lround(exact))), 6)
        << "(" << a << ", " << b << ")";
  }
}

TEST(IntSqrt, IsTheFloorOfTheRoot) {
  struct Case {
    uint32_t n, root;
  };
  // 0xFFFE0001 is 65535 squared, so one less must drop the root to 65534.
  const Case cases[] = {{0, 0},
                        {1, 1},
                        {3, 1},
                        {15, 3},
                        {16, 4},
                        {0xFFFFFFFF, 65535},
                        {0xFFFE0001, 65535},
                        {0xFFFE0000, 65534}};
  for (const Case& c : cases) EXPECT_EQ(IntSqrt(c.n), c.root) << c.n;

  std::mt19937 random(11);
  for (int i = 0; i < 100000; ++i) {
    const uint32_t n = random();
    // The root is held in 64 bits because (65535 + 1) squared is 2^32, which would wrap to 0 in 32
    // bits and fail the upper check.
    const uint64_t root = IntSqrt(n);
    ASSERT_LE(root * root, n);
    ASSERT_GT((root + 1) * (root + 1), n);
  }
}

}  // namespace
