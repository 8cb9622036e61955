// The movie player's screen modes: the record that describes the movie screen mode to the
// frame decoders.
#pragma once

#include <cstdint>

// The movie screen mode as the mode set found it. The direct decoders use the window
// address, the granularity, the window flag and the depth; they take 1280 bytes a row and
// a 64 KB window whatever the mode says.
struct ScreenDescriptor {
  int32_t width = 0;
  int32_t height = 0;
  uint32_t windowAddress = 0;  // linear address of the window, a multiple of 65536
  uint32_t windowSize = 0;     // bytes
  uint32_t granularity = 0;    // bytes
  int32_t pages = 0;
  int32_t pixelKind = 0;  // 1: 8 bits a pixel, 2: 15 or 16 bits, else 0
  int32_t bytesPerPixel = 0;
  int32_t pitch = 0;
  int32_t pageSize = 0;
  int32_t windowFlag = 0;  // 1: window A is written, 0: window B
  uint8_t modeKind = 0;    // 1 VESA, 2 VGA mode 13h, 3 planar 320 x 240
  int32_t reserved[2] = {0, 0};
  int32_t depth = 0;  // 15, or 16 in mode 0x111
};
