#include "pc/sgl_raster.h"

#include <algorithm>
#include <cmath>

namespace pc {
namespace {

struct Edge {
  double ax, ay, dx, dy;
  bool inclusive;  // top or left edge: a pixel on it is inside
  double At(double x, double y) const { return dx * (y - ay) - dy * (x - ax); }
};

Edge MakeEdge(const SglVertex& a, const SglVertex& b) {
  const double dx = double{b.x} - a.x;
  const double dy = double{b.y} - a.y;
  return Edge{a.x, a.y, dx, dy, dy < 0 || (dy == 0 && dx > 0)};
}

bool Inside(const Edge& e, double value) {
  return value > 0 || (value == 0 && e.inclusive);
}

int Channel(uint32_t colour, int shift) {
  return static_cast<int>((colour >> shift) & 0xFF);
}

int Wrap(float coordinate, int size) {
  const int t = static_cast<int>(std::floor(coordinate * static_cast<float>(size)));
  return ((t % size) + size) % size;
}

}  // namespace

uint16_t SglPack565(int red, int green, int blue) {
  return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

void SglRasteriseTriangle(const SglRasterTarget& target, const SglRasterState& state,
                          const SglVertex& a, const SglVertex& b, const SglVertex& c) {
  const SglVertex* v[3] = {&a, &b, &c};
  double area = (double{b.x} - a.x) * (double{c.y} - a.y) - (double{c.x} - a.x) * (double{b.y} - a.y);
  if (area == 0 || !std::isfinite(area)) return;
  // One winding for the edge tests; the first vertex stays first (it gives a flat colour).
  if (area < 0) {
    std::swap(v[1], v[2]);
    area = -area;
  }
  const Edge e0 = MakeEdge(*v[1], *v[2]);
  const Edge e1 = MakeEdge(*v[2], *v[0]);
  const Edge e2 = MakeEdge(*v[0], *v[1]);
  const double minX = std::min({v[0]->x, v[1]->x, v[2]->x});
  const double maxX = std::max({v[0]->x, v[1]->x, v[2]->x});
  const double minY = std::min({v[0]->y, v[1]->y, v[2]->y});
  const double maxY = std::max({v[0]->y, v[1]->y, v[2]->y});
  const int x0 = static_cast<int>(std::max(0.0, std::ceil(minX)));
  const int x1 = static_cast<int>(std::min(double(target.width - 1), std::floor(maxX)));
  const int y0 = static_cast<int>(std::max(0.0, std::ceil(minY)));
  const int y1 = static_cast<int>(std::min(double(target.height - 1), std::floor(maxY)));
  const SglVertex& flat = a;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const double w0 = e0.At(x, y), w1 = e1.At(x, y), w2 = e2.At(x, y);
      if (!Inside(e0, w0) || !Inside(e1, w1) || !Inside(e2, w2)) continue;
      const double l0 = w0 / area, l1 = w1 / area, l2 = w2 / area;
      const auto plane = [&](float p0, float p1, float p2) {
        return static_cast<float>(l0 * p0 + l1 * p1 + l2 * p2);
      };
      const float iz = plane(v[0]->inverseDepth, v[1]->inverseDepth, v[2]->inverseDepth);
      const size_t at = static_cast<size_t>(y) * target.width + x;
      if (!(iz >= target.depth[at])) continue;
      int colour[3];
      for (int ch = 0; ch < 3; ++ch) {
        const int shift = 16 - 8 * ch;
        colour[ch] = state.gouraud
                         ? static_cast<int>(plane(static_cast<float>(Channel(v[0]->colour, shift)),
                                                  static_cast<float>(Channel(v[1]->colour, shift)),
                                                  static_cast<float>(Channel(v[2]->colour, shift))))
                         : Channel(flat.colour, shift);
      }
      if (state.texels != nullptr) {
        const float u =
            plane(v[0]->u * v[0]->inverseDepth, v[1]->u * v[1]->inverseDepth, v[2]->u * v[2]->inverseDepth) / iz;
        const float t =
            plane(v[0]->v * v[0]->inverseDepth, v[1]->v * v[1]->inverseDepth, v[2]->v * v[2]->inverseDepth) / iz;
        const uint8_t* texel = state.texels + 4 * (static_cast<size_t>(Wrap(t, state.textureHeight)) *
                                                       state.textureWidth +
                                                   Wrap(u, state.textureWidth));
        if (state.useAlpha && texel[3] != 0) continue;
        for (int ch = 0; ch < 3; ++ch) colour[ch] = texel[ch] * std::clamp(colour[ch], 0, 255) / 255;
      }
      for (int ch = 0; ch < 3; ++ch) {
        colour[ch] = std::clamp(static_cast<int>(static_cast<float>(colour[ch]) * state.tint[ch]), 0, 255);
      }
      uint16_t& out = target.pixels[at];
      if (state.translucent) {
        const int behind[3] = {(out >> 11) << 3, ((out >> 5) & 63) << 2, (out & 31) << 3};
        const int op = std::clamp(state.opacity, 0, 255);
        for (int ch = 0; ch < 3; ++ch) colour[ch] = (colour[ch] * op + behind[ch] * (255 - op)) / 255;
      } else {
        target.depth[at] = iz;
      }
      out = SglPack565(colour[0], colour[1], colour[2]);
    }
  }
}

}  // namespace pc
