// The frame's bit stream: 32-bit little-endian words, fields taken lowest bit first. The
// reader is bounded by the frame record: past its end it yields one bits, which end every
// loop of the superblock syntax and make skip codes long, and it remembers that it ran over.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace dec124 {

class BitReader {
 public:
  // The reader's state as a pair: the word holding the next bit, and the bits of it read.
  struct Position {
    size_t word = 0;
    uint32_t bit = 0;
  };

  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  // Reads an n-bit field, 0 <= n <= 30.
  uint32_t Read(unsigned n) {
    if (n == 0) return 0;
    const uint32_t value = static_cast<uint32_t>(Pair() >> pos_.bit) & ((1u << n) - 1);
    pos_.bit += n;
    if (pos_.bit >= 32) {
      pos_.bit -= 32;
      ++pos_.word;
    }
    return value;
  }

  Position Save() const { return pos_; }
  void Restore(Position p) { pos_ = p; }

  // True once a field has taken a bit past the record's end.
  bool Overrun() const { return pos_.word * 32 + pos_.bit > size_ * 8; }

 private:
  // The word holding the next bit and the one after it.
  uint64_t Pair() const {
    const size_t at = pos_.word * 4;
    if constexpr (std::endian::native == std::endian::little) {
      if (at + 8 <= size_) {
        uint64_t pair;
        std::memcpy(&pair, data_ + at, 8);
        return pair;
      }
    }
    return Word(pos_.word) | (uint64_t{Word(pos_.word + 1)} << 32);
  }

  uint32_t Word(size_t index) const {
    const size_t at = index * 4;
    if (at + 4 <= size_) {
      return uint32_t{data_[at]} | uint32_t{data_[at + 1]} << 8 | uint32_t{data_[at + 2]} << 16 |
             uint32_t{data_[at + 3]} << 24;
    }
    uint32_t w = 0xFFFFFFFF;
    for (size_t i = 0; at < size_ && i < size_ - at; ++i) {
      w &= ~(0xFFu << (8 * i));
      w |= uint32_t{data_[at + i]} << (8 * i);
    }
    return w;
  }

  const uint8_t* data_;
  size_t size_;
  Position pos_;
};

}  // namespace dec124
