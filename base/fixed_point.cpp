#include "base/fixed_point.h"

#include <cstdlib>

// Indexed by 4 x (a < 0) + 2 x (b < 0) + (|b| > |a|). Entry 2 is one short of a full turn
// so that |entry + atan| always fits in 16 bits.
const int32_t AtanOctantTable[8] = {0, -16384, -65535, 49152, -32768, 16384, 32768, -49152};

int32_t FixedSin(int32_t angle) {
  uint32_t a = AngleBits(angle);
  const bool negate = a >= 0x8000;
  if (negate) a -= 0x8000;
  if (a > 0x4000) a = 0x8000 - a;
  const int32_t value = SineTable[a >> 4];
  return negate ? -value : value;
}

int32_t FixedCos(int32_t angle) {
  return FixedSin(angle + 0x4000);
}

int32_t FixedAtan2(int32_t a, int32_t b) {
  if (a == 0 && b == 0) return 0;
  const int64_t abs_a = std::llabs(static_cast<int64_t>(a));
  const int64_t abs_b = std::llabs(static_cast<int64_t>(b));
  const int octant = (a < 0 ? 4 : 0) + (b < 0 ? 2 : 0) + (abs_b > abs_a ? 1 : 0);
  const int64_t smaller = abs_b > abs_a ? abs_a : abs_b;
  const int64_t larger = abs_b > abs_a ? abs_b : abs_a;
  const int32_t t = AtanTable[(smaller * 2048) / larger];
  return std::abs(AtanOctantTable[octant] + t);
}

uint32_t IntSqrt(uint32_t n) {
  uint32_t bit = 1u << 30;
  uint32_t root = 0;
  while (bit != 0) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}
