// The movie player's VGA services: BIOS video calls (through the DPMI real-mode call), the
// unchained 320 x 240 mode, and the routines that program VGA registers and copy frames
// into VGA memory directly.
#pragma once

#include <cstdint>

// BIOS video services (INT 10h).
void VGA_SetMode13();
void VGA_SetTextMode();
// 0 when no conventional memory could be had for the colours, else 1. At most 256 colours.
int VGA_SetPalette(const uint8_t* colours, int first, int count);
void VGA_SetCursor(int page, int column, int row);
void VGA_GetCursor(int page, int* column, int* row);
// Positive lines scroll up (06h), negative ones down (07h).
void VGA_Scroll(int lines, int attribute, int top, int left, int bottom, int right);
void VGA_WriteChar(int character, int page, int attribute, int count);
void VGA_WriteTeletype(int character, int page, int colour);
void VGA_GreySumPalette(int first, int count);
bool VGA_DefaultPaletteLoading(bool disable);
bool VGA_CursorEmulation(bool disable);
void VGA_Set320x240();
void VGA_SetUnchained();
void VGA_SetStart(uint16_t address);

// Registers and video memory at 0xA0000.
void VGA_LoadPalette(const uint8_t* colours);
void VGA_LoadPaletteSync(const uint8_t* colours);
void VGA_WaitRetraceStart();
void VGA_WaitRetrace();
void PulsePort61();
void VGA_BlankScreen();
void VGA_UnblankScreen();
void VGA_Unchain();
void VGA_SetPage(int page);
void VGA_CopyPlanar200(const uint8_t* frame, uint32_t offset);
void VGA_CopyPlanar240(const uint8_t* frame, uint32_t offset);
// A frame of 384 bytes a row whose 320 x 200 picture starts at column 32, row 32.
void VGA_CopyPlanarWindow(const uint8_t* frame, uint32_t offset);
// Writes only the 32-bit words that differ from the previous frame; the caller keeps the
// previous frame equal to the screen.
void VGA_CopyChanged200(const uint8_t* frame, const uint8_t* previous);
void VGA_CopyChangedWindow(const uint8_t* frame, const uint8_t* previous);
