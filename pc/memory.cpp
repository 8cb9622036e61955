/*
 * Backs the address space with two byte arrays and turns linear addresses into pointers. The read
 * and write helpers go through `Linear`, which picks video memory for the window and conventional
 * memory elsewhere, or throws. Wider values are put together low byte first, whatever the host's
 * byte order or alignment. The two spans bypass the window.
 */
#include "pc/memory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "pc/power_on.h"

namespace pc {
namespace {

struct MemoryState {
  std::vector<uint8_t> conventional = std::vector<uint8_t>(kConventionalSize);
  std::vector<uint8_t> video = std::vector<uint8_t>(kVideoMemorySize);
  uint32_t windowOffset = 0;
};

MemoryState& State() {
  static MemoryState state;
  return state;
}

}  // namespace

uint8_t* Linear(uint32_t address, uint32_t length) {
  MemoryState& m = State();
  // Summed in 64 bits, so a range near 4 GB cannot wrap round to a small end and pass the checks.
  const uint64_t end = uint64_t{address} + length;
  if (address >= kVideoWindowBase && end <= uint64_t{kVideoWindowBase} + kVideoWindowSize) {
    // The window may hang over the end of video memory: at offset 3F8000h only its first 8000h
    // bytes have anything behind them.
    const uint64_t videoEnd = uint64_t{m.windowOffset} + (end - kVideoWindowBase);
    if (videoEnd > kVideoMemorySize) throw BadAddress{address, length};
    // The pointer does not follow the window; after a bank change it still shows the old place, so
    // ask again.
    return m.video.data() + m.windowOffset + (address - kVideoWindowBase);
  }
  // A range that crosses either edge of the window has no single run of bytes behind it: 9FFFFh
  // with length 2 throws.
  const bool touchesWindow =
      end > kVideoWindowBase && address < kVideoWindowBase + kVideoWindowSize;
  if (touchesWindow || end > kConventionalSize) throw BadAddress{address, length};
  return m.conventional.data() + address;
}

uint8_t Read8(uint32_t address) {
  return *Linear(address, 1);
}

uint16_t Read16(uint32_t address) {
  const uint8_t* p = Linear(address, 2);
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Read32(uint32_t address) {
  const uint8_t* p = Linear(address, 4);
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void Write8(uint32_t address, uint8_t value) {
  *Linear(address, 1) = value;
}

void Write16(uint32_t address, uint16_t value) {
  // The whole range is checked before the first byte is stored, so a write that throws changes
  // nothing.
  uint8_t* p = Linear(address, 2);
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

void Write32(uint32_t address, uint32_t value) {
  uint8_t* p = Linear(address, 4);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}

std::span<uint8_t> VideoMemory() {
  return State().video;
}

void SetVideoWindowOffset(uint32_t offset) {
  // Banks beyond the end of memory wrap, as the address lines of a real card would.
  State().windowOffset = offset % kVideoMemorySize;
}

uint32_t VideoWindowOffset() {
  return State().windowOffset;
}

std::span<uint8_t> ConventionalMemory() {
  return State().conventional;
}

void ResetMemoryState() {
  MemoryState& m = State();
  // Filled in place, so spans and pointers handed out earlier stay valid.
  std::fill(m.conventional.begin(), m.conventional.end(), 0);
  std::fill(m.video.begin(), m.video.end(), 0);
  m.windowOffset = 0;
}

}  // namespace pc
