// VESA BIOS Extension calls of the movie player's screen code (INT 10h through the DPMI
// real-mode call). Every call is true when AX comes back as 004Fh.
#pragma once

#include <cstdint>

constexpr int kVesaBlockSize = 512;

// The fields of a mode-information block the movie screen modes read (offsets in bytes).
constexpr int kVesaModeAttributes = 0x00;  // u16
constexpr int kVesaWindowAAttributes = 0x02;
constexpr int kVesaWindowBAttributes = 0x03;
constexpr int kVesaGranularityKb = 0x04;  // u16
constexpr int kVesaWindowSizeKb = 0x06;   // u16
constexpr int kVesaWindowASegment = 0x08;
constexpr int kVesaWindowBSegment = 0x0A;
constexpr int kVesaBytesPerLine = 0x10;
constexpr int kVesaWidth = 0x12;
constexpr int kVesaHeight = 0x14;
constexpr int kVesaBitsPerPixel = 0x19;  // u8
constexpr int kVesaImagePages = 0x1D;    // u8

bool VESA_GetInfo(uint8_t* block);
bool VESA_GetModeInfo(uint16_t mode, uint8_t* block);
bool VESA_SetMode(uint16_t mode);
bool VESA_GetMode(uint16_t* mode);
bool VESA_SetWindowA(uint16_t position);
bool VESA_SetWindowB(uint16_t position);
bool VESA_SetStart(uint16_t pixel, uint16_t line);
