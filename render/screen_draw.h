// Flat elements drawn over the 3D picture or on their own (sprites at screen positions,
// lines, bevelled frames, translucent boxes), the screen blank between game phases, the
// palette colour search, the tick wait and the small screen hooks.
#pragma once

#include <cstdint>

// The two colours of a bevelled frame.
constexpr int32_t kFrameDarkColour = 15;
constexpr int32_t kFrameLightColour = 31;

// Sprite stretched over (x, y) .. (x + width, y + height); the key is depth.
void DrawScreenSpriteRect(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height,
                          int32_t sprite, int32_t shade);
// Sprite whose extents are scaled by x scale and y scale (16.16); the key is depth x 8.
void DrawScreenSprite(int32_t x, int32_t y, int32_t depth, int32_t x_scale, int32_t y_scale,
                      int32_t sprite, int32_t shade);
// As DrawScreenSprite with the extents divided by 8 first.
void DrawScaledScreenSprite(int32_t x, int32_t y, int32_t depth, int32_t x_scale, int32_t y_scale,
                            int32_t sprite, int32_t shade);
// Line (x, y) .. (x + dx, y + dy).
void DrawScreenLine(int32_t x, int32_t y, int32_t depth, int32_t dx, int32_t dy, int32_t colour);
// Bevelled frame of eight lines around (x, y) .. (x + width, y + height).
void DrawScreenFrame(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height);
// Translucent darkening box; the software path does not use the colour.
void DrawScreenBox(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height,
                   int32_t colour);

// Fades to black and clears the screen; the game palette stays black until the next level
// or picture loads one.
void BlankScreen();
// Index of the game-palette entry nearest to 8-bit r, g, b; the first of equals wins.
int32_t FindNearestColour(int32_t r, int32_t g, int32_t b);
// Waits for the input to be released, then up to n ticks, ended early by a held key.
void WaitTicks(int32_t n);
void RestoreScreenAfterInventory();
// Gamma (-127..127) and the level-start hook: nothing to do on this program.
void ApplyGamma(int32_t value);
void OnLevelStart(int32_t level);
