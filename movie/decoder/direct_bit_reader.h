// The frame's bit stream: 32-bit little-endian words, fields taken lowest bit first. The
// reader is bounded by the frame record: past its end it yields one bits, which end every
// loop of the superblock syntax and make skip codes long, and it remembers that it ran over.
#pragma once

#include <algorithm>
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

  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) { Restore({}); }

  // Reads an n-bit field, 0 <= n <= 32.
  [[gnu::always_inline]] uint32_t Read(unsigned n) {
    const uint32_t value = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
    Skip(n);
    return value;
  }

  // The next 32 bits, the next one lowest, without taking them. At least 32 bits are
  // always waiting in the buffer, so a decoder can look at a few fields at once and then
  // take as many bits as they held.
  [[gnu::always_inline]] uint32_t Peek() const { return static_cast<uint32_t>(bits_); }

  // Takes n bits, 0 <= n <= 32: never more than the one refill after them. Inlined
  // everywhere: the decoders take a field or two per macroblock.
  [[gnu::always_inline]] void Skip(unsigned n) {
    bits_ >>= n;
    waiting_ -= n;
    if (waiting_ < 32) {
      bits_ |= uint64_t{Word(next_++)} << waiting_;
      waiting_ += 32;
    }
  }

  // Takes `count` fields of n bits each, 32 < n <= 56, handing field i to take(i, bits)
  // with the field in the low n bits of `bits` (what lies above them is the stream after
  // it). Runs of fixed-size records, like codebook entries, are read straight from the
  // record by 64-bit loads at their bit position while a load stays inside it.
  template <class Take>
  void ReadFields(unsigned n, uint64_t count, Take take) {
    size_t at = next_ * 32 - waiting_;
    uint64_t i = 0;
    if (size_ >= 8) {
      const size_t last = (size_ - 7) * 8 - 1;  // the last bit a load can start at
      const uint64_t loaded = at > last ? 0 : (last - at) / n + 1;
      for (const uint64_t end = std::min(count, loaded); i < end; ++i, at += n) {
        take(i, Load64(at / 8) >> (at % 8));
      }
      Restore({at / 32, static_cast<uint32_t>(at % 32)});
    }
    for (; i < count; ++i) {
      const uint64_t low = Read(32);
      take(i, low | uint64_t{Read(n - 32)} << 32);
    }
  }

  // Lets read(record, size, at) take fields straight from the record, from the reader's bit
  // `at` on: it says how many bits it took, and the reader then stands after them.
  template <class Read>
  void TakeStraight(Read read) {
    const size_t at = next_ * 32 - waiting_;
    const size_t taken = read(data_, size_, at);
    if (taken != 0) Restore({(at + taken) / 32, static_cast<uint32_t>((at + taken) % 32)});
  }

  Position Save() const {
    const size_t taken = next_ * 32 - waiting_;
    return Position{taken / 32, static_cast<uint32_t>(taken % 32)};
  }
  void Restore(Position p) {
    next_ = p.word;
    bits_ = Word(next_++);
    waiting_ = 32;
    Read(p.bit);
  }

  // True once a field has taken a bit past the record's end.
  bool Overrun() const { return next_ * 32 - waiting_ > size_ * 8; }

 private:
  [[gnu::always_inline]] uint32_t Word(size_t index) const {
    const size_t at = index * 4;
    if (at + 4 <= size_) [[likely]] {
      if constexpr (std::endian::native == std::endian::little) {
        uint32_t w;
        std::memcpy(&w, data_ + at, 4);
        return w;
      }
      return uint32_t{data_[at]} | uint32_t{data_[at + 1]} << 8 | uint32_t{data_[at + 2]} << 16 |
             uint32_t{data_[at + 3]} << 24;
    }
    return LastWord(at);
  }

  uint64_t Load64(size_t at) const {
    uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&w, data_ + at, 8);
    } else {
      for (unsigned i = 0; i < 8; ++i) w |= uint64_t{data_[at + i]} << (8 * i);
    }
    return w;
  }

  // The word the record's end cuts, or one past it: ones where the record has no bytes.
  [[gnu::noinline]] uint32_t LastWord(size_t at) const {
    uint32_t w = 0xFFFFFFFF;
    for (size_t i = 0; at < size_ && i < size_ - at; ++i) {
      w &= ~(0xFFu << (8 * i));
      w |= uint32_t{data_[at + i]} << (8 * i);
    }
    return w;
  }

  const uint8_t* data_;
  size_t size_;
  uint64_t bits_ = 0;     // the waiting bits, the next one lowest
  unsigned waiting_ = 0;  // how many of them there are: 32 to 63
  size_t next_ = 0;       // the word that refills them next
};

}  // namespace dec124
