// The PowerVR board's span loops, several pixels at a time: what a triangle's spans share,
// and the builds for processors with 256-bit vectors and gathers (eight pixels at a time)
// and with 512-bit ones (sixteen), each built on its own with those instructions: take one
// only when SglWideSpansSupported() or SglWidestSpansSupported() says so.
#pragma once

#include <cstdint>

namespace pc {

// The attributes a triangle carries, in plane order: inverse depth (the depth tested and
// the w that undoes perspective), the three colour channels, and u and v over depth.
enum SglAttr { kSglZ, kSglR, kSglG, kSglB, kSglU, kSglV, kSglAttrs };

// What every span of one triangle shares.
struct SglSpanRecipe {
  float dx[kSglAttrs] = {};  // each plane's step along a row
  const uint8_t* texels = nullptr;
  int textureWidth = 0;
  int textureHeight = 0;
  bool useAlpha = false;
  int32_t opacity = 255;  // 0..255, for translucent triangles
  float tint[3] = {1.0f, 1.0f, 1.0f};
  // The channels of a triangle whose colour does not vary: already tinted and clamped when
  // it is untextured, as the texel's light when it is textured.
  int32_t colour[3] = {};
};

// Draws the pixels x0..x1 of one row whose planes' values at column 0 are `row`.
using SglSpanLoop = void (*)(const SglSpanRecipe& recipe, const float* row, uint16_t* pixels,
                             float* depth, int x0, int x1);

// The loop for a triangle's choices, four, eight or sixteen pixels at a time.
enum SglSpanChoice {
  kSglSpanTextured = 8,
  kSglSpanShaded = 4,  // the colour varies over the triangle
  kSglSpanTinted = 2,  // the colour goes through the tint and the clamp
  kSglSpanTranslucent = 1,
  kSglSpanChoices = 16,
};
SglSpanLoop SglFourPixelSpanLoop(int choice);
SglSpanLoop SglWideSpanLoop(int choice);
bool SglWideSpansSupported();
SglSpanLoop SglWidestSpanLoop(int choice);
bool SglWidestSpansSupported();

}  // namespace pc
