// The stand-in machine's memory: 1 MB of conventional memory (with the BIOS data area at
// 0x400) and the display adapter's video memory, seen through a 64 KB window at 0xA0000
// whose position in video memory the VESA bank calls move.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace pc {

constexpr uint32_t kConventionalSize = 0x100000;
constexpr uint32_t kBiosDataArea = 0x400;
constexpr uint32_t kVideoWindowBase = 0xA0000;
constexpr uint32_t kVideoWindowSize = 0x10000;
constexpr uint32_t kVideoMemorySize = 4u * 1024 * 1024;

// A linear address range that does not lie wholly inside conventional memory, or that
// crosses the end of the video window, is a fault of the caller: it throws this.
struct BadAddress {
  uint32_t address;
  uint32_t length;
};

// Pointer to `length` bytes at linear address `address`. Inside the window at 0xA0000 the
// bytes are the video memory at the window's current position. Never cast addresses.
uint8_t* Linear(uint32_t address, uint32_t length);

uint8_t Read8(uint32_t address);
uint16_t Read16(uint32_t address);
uint32_t Read32(uint32_t address);
void Write8(uint32_t address, uint8_t value);
void Write16(uint32_t address, uint16_t value);
void Write32(uint32_t address, uint32_t value);

// The whole of video memory, as the display adapter scans it out.
std::span<uint8_t> VideoMemory();

// Position of the 64 KB window in video memory, in bytes. Both VESA windows (A and B)
// map at 0xA0000 on the adapter we model, so either one moves the same view.
void SetVideoWindowOffset(uint32_t offset);
uint32_t VideoWindowOffset();

// Conventional memory as a whole, for the DOS block allocator and the BIOS models.
std::span<uint8_t> ConventionalMemory();

}  // namespace pc
