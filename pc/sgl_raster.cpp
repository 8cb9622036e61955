/*
 * Draws one screen-space triangle into a 5:6:5 page. Each attribute becomes a plane over the
 * screen, and the triangle setup hands out row spans on which those planes are evaluated. The
 * triangle's choices (texture, shading, tint, translucency) pick one vector span loop, as wide as
 * the processor and the process-wide loop setting allow. The per-pixel loop at the end works
 * through the same steps one pixel at a time, and serves as the plain reference when that setting
 * asks for it.
 */
#include "pc/sgl_raster.h"

#include <algorithm>
#include <cmath>

#include "base/cpu_features.h"
#include "pc/sgl_lanes.h"
#include "pc/sgl_spans.h"
#include "pc/triangle_setup.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pc {
namespace {

SglPixelLoops& Loops() {
  static SglPixelLoops loops = kSglFastestLoops;
  return loops;
}

using Short4 = int16_t __attribute__((vector_size(8)));

struct FourLanes : SglPlainLanes<Float4, Int4, Short4> {
  static F Columns(int x) { return Columns4(x); }
  static bool Any(I mask) {
#if defined(__SSE2__)
    // A true lane of a vector comparison is all ones, so its sign bit alone tells whether the lane
    // is set.
    return _mm_movemask_ps(reinterpret_cast<__m128>(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
  }
};

int Channel(uint32_t colour, int shift) {
  return static_cast<int>((colour >> shift) & 0xFF);
}

int Wrap(float coordinate, int size) {
  // Zero inverse depth can pass the depth test and make the coordinate 0 / 0. The negated range
  // test below catches that NaN too, before the cast to int, which is undefined for it.
  const float t = std::floor(coordinate * static_cast<float>(size));
  // Anything too far out to wrap exactly is as good as texel 0.
  if (!(t > -1e9f && t < 1e9f)) return 0;
  const int i = static_cast<int>(t);
  // The remainder of a negative number is negative in C++, hence the second step: at size 64,
  // coordinate -0.25 gives -16, then 48, while 1.25 gives 80, then 16.
  return ((i % size) + size) % size;
}

enum Attr {
  kZ = kSglZ,
  kR = kSglR,
  kG = kSglG,
  kB = kSglB,
  kU = kSglU,
  kV = kSglV,
  kAttrs = kSglAttrs
};

}  // namespace

// Channels must be 0..255, since nothing masks them and a larger one would spill into its
// neighbour's bits. Low bits are dropped: (255, 128, 8) packs as 31, 32, 1, which is 0xFC01.
uint16_t SglPack565(int red, int green, int blue) {
  return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

bool SglWideSpansSupported() {
  return CpuHasAvx2();
}

bool SglWidestSpansSupported() {
  return CpuHasAvx512();
}

SglSpanLoop SglFourPixelSpanLoop(int choice) {
  return SglSpanLoopFor<FourLanes>(choice);
}

namespace {

// The widest loops the processor has, up to the ones chosen.
SglSpanLoop ChooseSpanLoop(int choice) {
  // The setting is an upper limit: each case falls to the next narrower loop when the processor
  // lacks the instructions. The plain loop never gets here, as the rasteriser tests for it first.
  switch (Loops()) {
    case kSglFastestLoops:
      if (SglWidestSpansSupported()) return SglWidestSpanLoop(choice);
      [[fallthrough]];
    case kSglEightPixelLoops:
      if (SglWideSpansSupported()) return SglWideSpanLoop(choice);
      [[fallthrough]];
    default:
      return SglFourPixelSpanLoop(choice);
  }
}

}  // namespace

void SetSglPixelLoops(SglPixelLoops loops) {
  Loops() = loops;
}

void SglRasteriseTriangle(const SglRasterTarget& target, const SglRasterState& state,
                          const SglVertex& a, const SglVertex& b, const SglVertex& c) {
  const SglVertex* v[3] = {&a, &b, &c};
  const float xs[3] = {a.x, b.x, c.x}, ys[3] = {a.y, b.y, c.y};
  const TriangleSetup setup(xs, ys, target.width, target.height);
  if (setup.Empty()) return;

  float values[kAttrs][3];
  for (int i = 0; i < 3; ++i) {
    const SglVertex& s = *v[i];
    values[kZ][i] = s.inverseDepth;
    // Shifts 16, 8 and 0 take red, green and blue from 0xAARRGGBB. The alpha byte is not read
    // here; opacity arrives through the state.
    for (int ch = 0; ch < 3; ++ch) {
      // Without shading every pixel takes the first vertex's colour.
      values[kR + ch][i] =
          static_cast<float>(Channel(state.gouraud ? s.colour : a.colour, 16 - 8 * ch));
    }
    // u and v are not linear across the screen under perspective, but their products with inverse
    // depth are, so these can be planes; dividing by the pixel's inverse depth restores them.
    values[kU][i] = s.u * s.inverseDepth;
    values[kV][i] = s.v * s.inverseDepth;
  }
  AttributePlane planes[kAttrs];
  for (int k = 0; k < kAttrs; ++k) planes[k] = setup.Plane(values[k]);

  const bool textured = state.texels != nullptr;
  if (Loops() != kSglPlainLoop &&
      (!textured || (state.textureWidth > 0 && state.textureHeight > 0))) {
    // The triangle's choices are settled here once, each combination a loop of its own.
    SglSpanRecipe recipe;
    for (int k = 0; k < kAttrs; ++k) recipe.dx[k] = planes[k].dx;
    recipe.texels = state.texels;
    recipe.textureWidth = state.textureWidth;
    recipe.textureHeight = state.textureHeight;
    recipe.useAlpha = state.useAlpha;
    recipe.opacity = std::clamp(state.opacity, 0, 255);
    // Decided from the planes, not from the gouraud flag, so a gouraud triangle with three equal
    // colours also gets the cheaper constant-colour loop.
    const bool shaded = !planes[kR].Constant() || !planes[kG].Constant() || !planes[kB].Constant();
    bool tinted = false;
    for (int ch = 0; ch < 3; ++ch) {
      recipe.tint[ch] = state.tint[ch];
      tinted = tinted || state.tint[ch] != 1.0f;
      recipe.colour[ch] = static_cast<int>(values[kR + ch][0]);
      // Without a texture the final colour is known before any pixel: 200 with a tint of 1.5 gives
      // 300, clamped to 255.
      if (!textured) {
        recipe.colour[ch] = std::clamp(
            static_cast<int>(static_cast<float>(recipe.colour[ch]) * state.tint[ch]), 0, 255);
      }
    }
    // A texel's light comes out within a channel, and a tint of 1 keeps it there; a shaded
    // colour without a texture always takes the clamp; a constant one has taken it above.
    if (!textured) tinted = shaded;
    // The bits add up to a loop number: textured, shaded and translucent without tint is 8 + 4 + 1
    // = 13.
    const int choice = (textured ? kSglSpanTextured : 0) | (shaded ? kSglSpanShaded : 0) |
                       (tinted ? kSglSpanTinted : 0) |
                       (state.translucent ? kSglSpanTranslucent : 0);
    const SglSpanLoop loop = ChooseSpanLoop(choice);
    setup.ForEachSpan([&](int y, int x0, int x1) {
      float row[kAttrs];
      for (int k = 0; k < kAttrs; ++k) row[k] = planes[k].Row(y);
      const size_t offset = static_cast<size_t>(y) * target.width;
      loop(recipe, row, target.pixels + offset, target.depth + offset, x0, x1);
    });
    return;
  }

  setup.ForEachSpan([&](int y, int x0, int x1) {
    float row[kAttrs];
    for (int k = 0; k < kAttrs; ++k) row[k] = planes[k].Row(y);
    uint16_t* const pixels = target.pixels + static_cast<size_t>(y) * target.width;
    float* const depth = target.depth + static_cast<size_t>(y) * target.width;
    for (int x = x0; x <= x1; ++x) {
      const float fx = static_cast<float>(x);
      // Computed from column 0 for each pixel instead of by adding dx repeatedly, so rounding
      // errors do not build up and the value does not depend on where the span starts.
      const auto at = [&](int k) { return row[k] + planes[k].dx * fx; };
      const float iz = at(kZ);
      // Equal depth passes, so a later face covers an earlier one at the same depth; the negated
      // form also rejects NaN.
      if (!(iz >= depth[x])) continue;
      int colour[3];
      for (int ch = 0; ch < 3; ++ch) {
        // A constant channel takes the vertex's own value, because a plane evaluated at 199.999
        // instead of 200 would truncate to 199.
        colour[ch] = planes[kR + ch].Constant() ? static_cast<int>(values[kR + ch][0])
                                                : static_cast<int>(at(kR + ch));
      }
      if (state.texels != nullptr) {
        const float u = at(kU) / iz;
        const float t = at(kV) / iz;
        const uint8_t* texel =
            state.texels +
            4 * (static_cast<size_t>(Wrap(t, state.textureHeight)) * state.textureWidth +
                 Wrap(u, state.textureWidth));
        // Skipped before the depth store, so faces drawn later can still show through the hole.
        if (state.useAlpha && texel[3] != 0) continue;
        for (int ch = 0; ch < 3; ++ch)
          colour[ch] = texel[ch] * std::clamp(colour[ch], 0, 255) / 255;
      }
      for (int ch = 0; ch < 3; ++ch) {
        colour[ch] =
            std::clamp(static_cast<int>(static_cast<float>(colour[ch]) * state.tint[ch]), 0, 255);
      }
      uint16_t& out = pixels[x];
      if (state.translucent) {
        // The page's channels return to 8-bit scale with their low bits zero, so white reads as
        // 248, 252, 248. At opacity 0 the blend yields exactly these values, and packing them
        // leaves the pixel unchanged.
        const int behind[3] = {(out >> 11) << 3, ((out >> 5) & 63) << 2, (out & 31) << 3};
        const int op = std::clamp(state.opacity, 0, 255);
        for (int ch = 0; ch < 3; ++ch)
          colour[ch] = (colour[ch] * op + behind[ch] * (255 - op)) / 255;
      } else {
        depth[x] = iz;
      }
      out = SglPack565(colour[0], colour[1], colour[2]);
    }
  });
}

}  // namespace pc
