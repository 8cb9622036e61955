#include "pc/sgl_raster.h"

#include <algorithm>
#include <cmath>

#include "pc/triangle_setup.h"

namespace pc {
namespace {

int Channel(uint32_t colour, int shift) {
  return static_cast<int>((colour >> shift) & 0xFF);
}

int Wrap(float coordinate, int size) {
  const float t = std::floor(coordinate * static_cast<float>(size));
  // Anything too far out to wrap exactly is as good as texel 0.
  if (!(t > -1e9f && t < 1e9f)) return 0;
  const int i = static_cast<int>(t);
  return ((i % size) + size) % size;
}

// The attributes a triangle carries, in plane order: inverse depth (the depth tested and
// the w that undoes perspective), the three colour channels, and u and v over depth.
enum Attr { kZ, kR, kG, kB, kU, kV, kAttrs };

}  // namespace

uint16_t SglPack565(int red, int green, int blue) {
  return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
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
    for (int ch = 0; ch < 3; ++ch) {
      // Without shading every pixel takes the first vertex's colour.
      values[kR + ch][i] =
          static_cast<float>(Channel(state.gouraud ? s.colour : a.colour, 16 - 8 * ch));
    }
    values[kU][i] = s.u * s.inverseDepth;
    values[kV][i] = s.v * s.inverseDepth;
  }
  AttributePlane planes[kAttrs];
  for (int k = 0; k < kAttrs; ++k) planes[k] = setup.Plane(values[k]);

  setup.ForEachSpan([&](int y, int x0, int x1) {
    float row[kAttrs];
    for (int k = 0; k < kAttrs; ++k) row[k] = planes[k].Row(y);
    uint16_t* const pixels = target.pixels + static_cast<size_t>(y) * target.width;
    float* const depth = target.depth + static_cast<size_t>(y) * target.width;
    for (int x = x0; x <= x1; ++x) {
      const float fx = static_cast<float>(x);
      const auto at = [&](int k) { return row[k] + planes[k].dx * fx; };
      const float iz = at(kZ);
      if (!(iz >= depth[x])) continue;
      int colour[3];
      for (int ch = 0; ch < 3; ++ch) {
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
