// Prints the constant sine and arctangent tables of the fixed-point maths as a C++ source
// (base/math_tables.cpp): gen_math_tables > base/math_tables.cpp
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

void PrintTable(const char* name, const char* size, int count, long (*entry)(int)) {
  std::printf("\nconst uint16_t %s[%s] = {", name, size);
  for (int i = 0; i < count; ++i) {
    std::printf("%s%ld,", i % 12 == 0 ? "\n    " : " ", entry(i));
  }
  std::printf("\n};\n");
}

// 16384 x sin over a quarter wave, 16 angle units a step.
long SineEntry(int i) {
  return std::lround(16384.0 * std::sin(i * std::numbers::pi / 2048.0));
}

// atan(i / 2048) as a 16-bit angle, up to 45 degrees.
long AtanEntry(int i) {
  return std::lround(std::atan(i / 2048.0) * 65536.0 / (2.0 * std::numbers::pi));
}

}  // namespace

int main() {
  std::printf("// Made by gen_math_tables; do not edit.\n// clang-format off\n");
  std::printf("#include \"base/fixed_point.h\"\n");
  PrintTable("SineTable", "kSineTableSize", 1025, SineEntry);
  PrintTable("AtanTable", "kAtanTableSize", 2049, AtanEntry);
  return 0;
}
