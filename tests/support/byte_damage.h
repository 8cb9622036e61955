// Seeded damage for the fuzz tests of file readers: byte flips and cuts made from a good
// file, drawn from one generator so a failing iteration can be replayed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace testsupport {

class ByteDamage {
 public:
  explicit ByteDamage(uint32_t seed) : random_(seed) {}

  // A number from 0 to n - 1; n must be above 0.
  size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  // One to eight bytes, each at a place `where` chooses, changed to another value.
  template <class Where>
  void Flip(std::vector<uint8_t>& bytes, Where where) {
    for (size_t flips = 1 + Below(8); flips > 0; --flips) {
      bytes[where()] ^= static_cast<uint8_t>(1 + Below(255));
    }
  }

 private:
  std::mt19937 random_;
};

}  // namespace testsupport
