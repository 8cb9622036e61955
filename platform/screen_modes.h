// Screen modes for the screen record (mode 13h or a VESA mode), back-buffer clears and
// copies to the screen, palette fades run on the 60 Hz tick, and the VGA text font.
#pragma once

#include <cstdint>

extern int32_t ScreenBytesPerPixel;  // of the current mode
extern uint16_t BankStep;            // VESA banks per 64 KB

void S_QueryVesaModes();
int32_t S_SetVesaMode(uint16_t mode);
// 0 when the wanted mode was set, 1 when the 320 x 200 mode 13h fallback was used.
int32_t S_SetVideoMode(struct ScreenInfo* record);
void S_ClearBackBuffer();
void S_CopyBackBuffer();
void S_CopyWindowToScreen();

// Fades from the palette now shown to `target` (768 bytes of 6-bit values, kept by the
// caller) over `steps` ticks.
void S_StartPaletteFade(int32_t steps, const uint8_t* target);
void S_PaletteFadeStep();
void S_WaitPaletteFade();

// Waits until the next vertical retrace begins.
void S_WaitVerticalRetrace();

constexpr int kTextFontBytes = 256 * 16;
void S_ReadTextFont(uint8_t* buffer);
void S_WriteTextFont(const uint8_t* buffer);
