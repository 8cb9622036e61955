// Fixed-point trigonometry and the integer square root. Angles are 16-bit (0x10000 a
// turn), sines are 14-bit fractions (0x4000 = 1.0). The game, the platform layer and the
// tools all use these, so they sit below every subsystem.
#pragma once

#include <cstdint>

constexpr int kFracShift = 14;
constexpr int32_t kFracOne = 1 << kFracShift;

// A fraction times a value, back to the value's scale.
inline int32_t FracMul(int32_t fraction, int32_t value) {
  return (fraction * value) >> kFracShift;
}
// World units to view units (x 16384) and back.
inline int32_t ToViewUnits(int32_t world) {
  return world << kFracShift;
}
inline int32_t FromViewUnits(int32_t view) {
  return view >> kFracShift;
}

// Angles use only their low 16 bits.
inline uint32_t AngleBits(int32_t angle) {
  return static_cast<uint32_t>(angle) & 0xFFFF;
}

// Quarter-wave sine, 16 angle units a step; constant data made by gen_math_tables.
constexpr int kSineTableSize = 1025;
constexpr int kAtanTableSize = 2049;
extern const uint16_t SineTable[kSineTableSize];
extern const uint16_t AtanTable[kAtanTableSize];
extern const int32_t AtanOctantTable[8];

int32_t FixedSin(int32_t angle);
int32_t FixedCos(int32_t angle);
// The angle of the vector (a along heading 0, b along heading 0x4000), 0..0xFFFF.
int32_t FixedAtan2(int32_t a, int32_t b);
uint32_t IntSqrt(uint32_t n);
