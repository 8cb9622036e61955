// The level's 8-bit texture pages as the PowerVR board takes them: 32-bit maps with
// colour 0 transparent, texture corners pulled inward so the board's filtering does not
// reach neighbouring texels, transparent texels coloured like their neighbours, and the
// test that lets a face with transparency on its page draw as opaque when none lies under
// it.
#pragma once

#include <cstdint>

#include "world/level_types.h"

constexpr int32_t kMapSide = 256;
constexpr int32_t kMapBytes = kMapSide * kMapSide * 4;  // red, green, blue, alpha a texel

// One 256 x 256 page of palette indices through the 6-bit palette (768 bytes) into `map`:
// a value v becomes (v << 2) OR (v >> 4); index 0 gets alpha 255 (transparent), every
// other 0. Returns 1 when any texel had index 0.
int32_t ConvertTexturePage(const uint8_t* page, const uint8_t* palette, uint8_t* map);

// Moves each corner 1.25 texels toward the texture's centre, or halfway when it lies
// closer. A triangle (fourth corner (0, 0)) keeps its fourth corner, so it stays one.
void InsetTextureCoordinates(ObjectTexture& texture);

// Every transparent texel takes the mean colour of its opaque neighbours inside the page
// (it stays transparent); with none it is left as it is.
void BleedTransparentTexels(uint8_t* map);

// 1 when no texel under the face is transparent.
int32_t IsTextureAreaOpaque(const uint8_t* map, const ObjectTexture& texture);
