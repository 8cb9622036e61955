// The movie player's screen modes: the 640 x 480 VESA mode the movies play in (15-bit
// pixels, or 16-bit on a card without them), VGA mode 13h and an unchained 320 x 240 mode;
// banks, display pages, page clears and frame copies for the general decoder path.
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

constexpr uint8_t kGraphVesa = 1;
constexpr uint8_t kGraphMode13 = 2;
constexpr uint8_t kGraphPlanar = 3;

constexpr int32_t kGraphModeDefault = 0;  // 0x110
constexpr int32_t kGraphModePlanar = -1;

// 1 on success, 0 when no usable mode, no writable window or the set failed.
int32_t GRAPH_SetScreenMode(ScreenDescriptor* copy, int32_t mode);
void GRAPH_RestoreScreenMode();
// Pages past the last one are refused.
void GRAPH_ClearPage(int32_t page, uint8_t value);
int32_t GRAPH_SetBank(int32_t bank);
int32_t GRAPH_SetDisplayPage(int32_t page);
// Double mode: 0 none, 1 pixels doubled on every other row, 2 pixels and rows doubled.
void GRAPH_ShowFrame(int32_t page, const uint8_t* frame, int32_t width, int32_t height, int32_t x,
                     int32_t y, int32_t doubleMode);
// Whether a screen mode is set (the decoders' output set-up needs one).
bool GRAPH_ModeSet();
