// The frame's bit stream: 32-bit little-endian words, fields taken lowest bit first. The
// reader is bounded by the frame record: past its end it yields one bits, which end every
// loop of the superblock syntax and make skip codes long, and it remembers that it ran over.
//
// The reader is only a bit position: the bits at it come from one unaligned 64-bit load,
// which shows at least 57 of them, so taking a field never waits on a refill branch. Loads
// that would reach past the record go through a slower path that stops at its last byte.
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

  BitReader(const uint8_t* data, size_t size)
      : data_(data), size_(size), loadable_(size >= 8 ? (size - 7) * 8 : 0) {}

  // Reads an n-bit field, 0 <= n <= 32.
  [[gnu::always_inline]] uint32_t Read(unsigned n) {
    const uint32_t value = static_cast<uint32_t>(Window() & ((uint64_t{1} << n) - 1));
    at_ += n;
    return value;
  }

  // The next 32 bits, the next one lowest, without taking them, so a decoder can look at a
  // few fields at once and then take as many bits as they held.
  [[gnu::always_inline]] uint32_t Peek() const { return static_cast<uint32_t>(Window()); }

  // Takes n bits, 0 <= n <= 32.
  [[gnu::always_inline]] void Skip(unsigned n) { at_ += n; }

  // Takes `count` fields of n bits each, 32 < n <= 56, handing field i to take(i, bits)
  // with the field in the low n bits of `bits` (what lies above them is the stream after
  // it). Runs of fixed-size records, like codebook entries, are read straight from the
  // record by 64-bit loads at their bit position while a load stays inside it.
  template <class Take>
  void ReadFields(unsigned n, uint64_t count, Take take) {
    uint64_t i = 0;
    if (size_ >= 8) {
      const size_t last = (size_ - 7) * 8 - 1;  // the last bit a load can start at
      const uint64_t loaded = at_ > last ? 0 : (last - at_) / n + 1;
      for (const uint64_t end = std::min(count, loaded); i < end; ++i, at_ += n) {
        take(i, Load64(at_ / 8) >> (at_ % 8));
      }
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
    at_ += read(data_, size_, at_);
  }

  // The next 57 bits at least, the next one lowest, held in a register: a run of short
  // fields is cut from it by shifts alone, and the reader then takes as many bits as they
  // held (Skip). Past the record's end it shows ones, as Read does.
  class Look {
   public:
    explicit Look(uint64_t bits) : bits_(bits) {}
    // Cuts an n-bit field, 0 <= n <= 32; all the fields cut from one look hold 57 bits at most.
    [[gnu::always_inline]] uint32_t Take(unsigned n) {
      const uint32_t value = static_cast<uint32_t>((bits_ >> used_) & ((uint64_t{1} << n) - 1));
      used_ += n;
      return value;
    }
    // The next 32 bits without taking them; only those of the 57 not yet cut are the stream's.
    [[gnu::always_inline]] uint32_t Peek() const { return static_cast<uint32_t>(bits_ >> used_); }
    [[gnu::always_inline]] void Skip(unsigned n) { used_ += n; }
    unsigned Used() const { return used_; }

   private:
    uint64_t bits_;
    unsigned used_ = 0;
  };
  [[gnu::always_inline]] Look LookAhead() const { return Look(Window()); }

  // Takes the bits cut from `look`.
  [[gnu::always_inline]] void Consume(const Look& look) { at_ += look.Used(); }

  // Takes the bits cut from `look`, then looks again from there.
  [[gnu::always_inline]] void Advance(Look& look) {
    at_ += look.Used();
    look = LookAhead();
  }

  Position Save() const { return Position{at_ / 32, static_cast<uint32_t>(at_ % 32)}; }
  void Restore(Position p) { at_ = p.word * 32 + p.bit; }

  // True once a field has taken a bit past the record's end.
  bool Overrun() const { return at_ > size_ * 8; }

 private:
  // At least 57 bits from the reader's position, the next one lowest.
  [[gnu::always_inline]] uint64_t Window() const {
    if (at_ < loadable_) [[likely]] return Load64(at_ / 8) >> (at_ % 8);
    return LastBytes(at_ / 8) >> (at_ % 8);
  }

  [[gnu::always_inline]] uint64_t Load64(size_t at) const {
    uint64_t w = 0;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(&w, data_ + at, 8);
    } else {
      for (unsigned i = 0; i < 8; ++i) w |= uint64_t{data_[at + i]} << (8 * i);
    }
    return w;
  }

  // The eight bytes from `at` where the record's end cuts them: ones where it has no bytes.
  [[gnu::noinline]] uint64_t LastBytes(size_t at) const {
    uint64_t w = ~uint64_t{0};
    for (size_t i = 0; at < size_ && i < size_ - at; ++i) {
      w &= ~(uint64_t{0xFF} << (8 * i));
      w |= uint64_t{data_[at + i]} << (8 * i);
    }
    return w;
  }

  const uint8_t* data_;
  size_t size_;
  size_t loadable_;  // bits before this one start a load that stays inside the record
  size_t at_ = 0;    // the next bit's position in the record
};

}  // namespace dec124
