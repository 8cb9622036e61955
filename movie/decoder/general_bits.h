// Reader of the frame bitstream: bits least significant first from consecutive
// little-endian 32-bit words. Reading past the data yields zero bits and marks the
// reader overrun, so the decoder can stop at the next check instead of reading on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

class GeneralBitReader {
 public:
  explicit GeneralBitReader(std::span<const uint8_t> data) : data_(data) {}

  // An n-bit field (n up to 30); n = 0 reads nothing and is 0.
  uint32_t Bits(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos_) {
      const size_t byte = pos_ >> 3;
      if (byte >= data_.size()) {
        overrun_ = true;
        continue;
      }
      v |= uint32_t{(data_[byte] >> (pos_ & 7)) & 1u} << i;
    }
    return v;
  }
  uint32_t Bit() { return Bits(1); }

  bool overrun() const { return overrun_; }
  size_t bit_pos() const { return pos_; }

 private:
  std::span<const uint8_t> data_;
  size_t pos_ = 0;
  bool overrun_ = false;
};
