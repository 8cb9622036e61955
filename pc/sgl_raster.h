// The PowerVR board library's pixel engine: one depth-tested triangle of screen-space
// vertices into a 5:6:5 page. Private to the library; tests reach it directly.
#pragma once

#include <cstdint>

#include "pc/sgl_library.h"

namespace pc {

struct SglRasterTarget {
  uint16_t* pixels = nullptr;  // rows of `width`
  float* depth = nullptr;      // inverse depth a pixel, 0 = farthest
  int width = 0;
  int height = 0;
};

struct SglRasterState {
  bool gouraud = false;
  const uint8_t* texels = nullptr;  // 4 bytes a texel (red, green, blue, alpha); null: untextured
  int textureWidth = 0;
  int textureHeight = 0;
  bool useAlpha = false;  // a non-zero alpha byte makes the texel transparent
  bool translucent = false;
  int32_t opacity = 255;
  float tint[3] = {1.0f, 1.0f, 1.0f};
};

// Pixels are sampled at their integer coordinates; a pixel exactly on an edge belongs to
// the triangle whose top or left edge it is, so faces sharing an edge never overlap. Both
// windings draw.
void SglRasteriseTriangle(const SglRasterTarget& target, const SglRasterState& state,
                          const SglVertex& a, const SglVertex& b, const SglVertex& c);

// Which pixel loops draw. Each triangle's choices get a loop of their own, sixteen or eight
// pixels at a time where the processor can, else four; every loop draws exactly what the
// plain per-pixel one draws, which the tests check by choosing. A choice the processor
// cannot take falls back to the next narrower loop.
enum SglPixelLoops { kSglFastestLoops, kSglEightPixelLoops, kSglFourPixelLoops, kSglPlainLoop };
void SetSglPixelLoops(SglPixelLoops loops);

uint16_t SglPack565(int red, int green, int blue);

}  // namespace pc
