// Codebook entries read four at a time with 256-bit vectors, for processors that have them.
// The wide reader is built on its own with those instructions; callers ask
// WideEntriesUsable() first and read the same entries field by field where it says no.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dec124 {

// How an entry's two 15-bit colours become its four pixels.
struct EntryForm {
  enum Kind : uint8_t {
    kChannels,    // each channel's five bits moved right, then left, into a 16-bit layout
    k555,         // as they stand
    k565,         // 5:6:5, the lowest green bit taking the top blue bit
    k565Doubled,  // the same, but 0 in single-colour entries (patterns 0 and 15)
  };
  Kind kind = k555;
  // kChannels: red, green, blue; bits every pixel has set.
  uint8_t right[3] = {}, left[3] = {};
  uint32_t forced = 0;
};

// True where the processor has the instructions and the wide reader is switched on.
bool WideEntriesUsable();

// Switches the wide reader on (the default) or off, so that both can be compared.
void SetWideEntries(bool on);

// Reads entries of 34 bits (a 4-bit pattern, then the first and the second colour) from bit
// `at` of the `size` bytes at `record`, as many of `count` as loads inside the record allow,
// four at a time: entry i goes to out[2i] (top row) and out[2i + 1] (bottom row), pixel k of
// it in the lanes of pattern bit k (the second colour where the bit is set). Says how many
// it read.
size_t ReadEntriesWide(const uint8_t* record, size_t size, size_t at, size_t count,
                       uint32_t* out, const EntryForm& form);

}  // namespace dec124
