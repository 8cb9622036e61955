#include "pc/msi_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace pc {
namespace {

struct Point {
  double x, y;
};

// One edge a -> b of a triangle wound so that its inside is where every edge is positive.
struct Edge {
  double ax, ay, dx, dy;
  bool topLeft;
  double At(double x, double y) const { return dx * (y - ay) - dy * (x - ax); }
  bool Covers(double x, double y) const {
    const double e = At(x, y);
    return e > 0 || (e == 0 && topLeft);
  }
};

Edge MakeEdge(Point a, Point b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  // With this winding the inside lies to the right going down the screen: an edge going
  // up is a left edge, a flat edge going right is a top edge.
  return Edge{a.x, a.y, dx, dy, dy < 0 || (dy == 0 && dx > 0)};
}

// An attribute as a plane over the screen: value = base + dx * x + dy * y.
struct Plane {
  float base = 0, dx = 0, dy = 0;
  float Row(int y) const { return base + dy * static_cast<float>(y); }
};

Plane MakePlane(const Point* p, const float* f, double area) {
  const double f10 = f[1] - f[0];
  const double f20 = f[2] - f[0];
  const double dx = (f10 * (p[2].y - p[0].y) - f20 * (p[1].y - p[0].y)) / area;
  const double dy = (f20 * (p[1].x - p[0].x) - f10 * (p[2].x - p[0].x)) / area;
  return Plane{static_cast<float>(f[0] - dx * p[0].x - dy * p[0].y), static_cast<float>(dx),
               static_cast<float>(dy)};
}

bool Passes(uint32_t compare, float z, float stored) {
  switch (compare) {
    case kMsiNever:
      return false;
    case kMsiLess:
      return z < stored;
    case kMsiEqual:
      return z == stored;
    case kMsiLessEqual:
      return z <= stored;
    case kMsiGreater:
      return z > stored;
    case kMsiNotEqual:
      return z != stored;
    case kMsiGreaterEqual:
      return z >= stored;
    default:
      return true;
  }
}

int LightLevel(float light) {
  if (!(light > 0)) return 0;
  return light >= 256 ? 256 : static_cast<int>(light);
}

// The attributes a triangle carries, in plane order.
enum Attr { kZ, kW, kR, kG, kB, kU, kV, kAttrs };

}  // namespace

int MsiTexel(float coordinate) {
  const float t = std::floor(coordinate * 256.0f);
  // Anything too far out to wrap exactly is as good as texel 0.
  if (!(t > -1e9f && t < 1e9f)) return 0;
  return static_cast<int>(static_cast<int64_t>(t) & 255);
}

uint16_t MsiLightTexel(uint16_t texel, int lightR, int lightG, int lightB) {
  const int r = ((texel >> 11) * lightR) >> 8;
  const int g = (((texel >> 5) & 63) * lightG) >> 8;
  const int b = ((texel & 31) * lightB) >> 8;
  return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

uint16_t MsiGouraudColour(float r, float g, float b) {
  const auto channel = [](float v, int shift, int max) {
    if (!(v > 0)) return 0;
    return std::min(static_cast<int>(v) >> shift, max);
  };
  return static_cast<uint16_t>((channel(r, 3, 31) << 11) | (channel(g, 2, 63) << 5) |
                               channel(b, 3, 31));
}

uint16_t MsiBlend(uint16_t source, uint16_t behind, int32_t opacity) {
  const int o = std::clamp(opacity, 0, 100);
  const auto mix = [o](int s, int d) { return (s * o + d * (100 - o)) / 100; };
  const int r = mix(source >> 11, behind >> 11);
  const int g = mix((source >> 5) & 63, (behind >> 5) & 63);
  const int b = mix(source & 31, behind & 31);
  return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

void MsiRasteriseTriangle(const MsiTarget& target, const MsiDrawState& state, const MsiVertex& a,
                          const MsiVertex& b, const MsiVertex& c) {
  const MsiVertex* v[3] = {&a, &b, &c};
  for (const MsiVertex* p : v) {
    if (!std::isfinite(p->x) || !std::isfinite(p->y)) return;
  }
  Point p[3] = {{a.x, a.y}, {b.x, b.y}, {c.x, c.y}};
  double area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[2].x - p[0].x) * (p[1].y - p[0].y);
  if (area == 0) return;
  if (area < 0) {
    std::swap(p[1], p[2]);
    std::swap(v[1], v[2]);
    area = -area;
  }
  const Edge edges[3] = {MakeEdge(p[0], p[1]), MakeEdge(p[1], p[2]), MakeEdge(p[2], p[0])};

  const bool perspective = state.textured && state.perspective;
  float values[kAttrs][3];
  for (int i = 0; i < 3; ++i) {
    const MsiVertex& s = *v[i];
    const float w = perspective ? s.w : 1.0f;
    values[kZ][i] = s.z;
    values[kW][i] = w;
    values[kR][i] = state.textured ? s.lightR : s.r;
    values[kG][i] = state.textured ? s.lightG : s.g;
    values[kB][i] = state.textured ? s.lightB : s.b;
    values[kU][i] = s.u * w;
    values[kV][i] = s.v * w;
  }
  Plane planes[kAttrs];
  for (int k = 0; k < kAttrs; ++k) planes[k] = MakePlane(p, values[k], area);

  const double minY = std::min({p[0].y, p[1].y, p[2].y});
  const double maxY = std::max({p[0].y, p[1].y, p[2].y});
  const double minX = std::min({p[0].x, p[1].x, p[2].x});
  const double maxX = std::max({p[0].x, p[1].x, p[2].x});
  const int top = static_cast<int>(std::max(0.0, std::ceil(minY)));
  const int bottom = static_cast<int>(std::min(target.height - 1.0, std::floor(maxY)));
  const int left = static_cast<int>(std::max(0.0, std::ceil(minX)));
  const int right = static_cast<int>(std::min(target.width - 1.0, std::floor(maxX)));
  const auto inside = [&](int x, int y) {
    return edges[0].Covers(x, y) && edges[1].Covers(x, y) && edges[2].Covers(x, y);
  };

  // The game's usual states get loops of their own; everything else takes the general one.
  const bool usual = state.depthTest && state.depthCompare == kMsiGreaterEqual &&
                     state.depthWrite && state.writeMask == 0xFFFF &&
                     (!state.blend || state.opacity >= 100);
  const auto constant = [&](int k) { return planes[k].dx == 0 && planes[k].dy == 0; };
  const auto spans = [&](auto&& span) {
    for (int y = top; y <= bottom; ++y) {
      // Narrow the row to where the edges cross it, then settle the ends exactly.
      double lo = left;
      double hi = right;
      for (const Edge& e : edges) {
        if (e.dy == 0) continue;
        const double cross = e.ax + e.dx * (y - e.ay) / e.dy;
        if (e.dy < 0)
          lo = std::max(lo, std::floor(cross) - 1);
        else
          hi = std::min(hi, std::ceil(cross) + 1);
      }
      int x0 = static_cast<int>(std::min(lo, right + 1.0));
      int x1 = static_cast<int>(std::max(hi, left - 1.0));
      while (x0 <= x1 && !inside(x0, y)) ++x0;
      while (x1 >= x0 && !inside(x1, y)) --x1;
      if (x0 > x1) continue;
      float row[kAttrs];
      for (int k = 0; k < kAttrs; ++k) row[k] = planes[k].Row(y);
      span(target.pixels + static_cast<size_t>(y) * target.width,
           target.depth + static_cast<size_t>(y) * target.width, x0, x1, row);
    }
  };

  if (usual && !state.textured && constant(kR) && constant(kG) && constant(kB)) {
    const uint16_t colour = MsiGouraudColour(values[kR][0], values[kG][0], values[kB][0]);
    const float dz = planes[kZ].dx;
    spans([&](uint16_t* pixels, float* depth, int x0, int x1, const float* row) {
      const float z0 = row[kZ];
      // Every pixel written, with what it had where the test fails: a loop without branches.
      for (int x = x0; x <= x1; ++x) {
        const float z = z0 + dz * static_cast<float>(x);
        const bool pass = z >= depth[x];
        pixels[x] = pass ? colour : pixels[x];
        depth[x] = pass ? z : depth[x];
      }
    });
    return;
  }
  // Perspective texturing with every coordinate small enough to convert without checks
  // (what a pixel reads lies between the corners' values).
  const auto small = [&](int k) {
    for (int i = 0; i < 3; ++i) {
      const float c = values[k][i] / values[kW][i];
      if (!(c > -1e6f && c < 1e6f) || !(values[kW][i] > 0)) return false;
    }
    return true;
  };
  if (usual && perspective && state.colourKey && small(kU) && small(kV)) {
    const bool grey = constant(kR) && constant(kG) && constant(kB) &&
                      values[kR][0] == values[kG][0] && values[kG][0] == values[kB][0];
    const auto texel = [](float c) {
      const float t = c * 256.0f;
      int i = static_cast<int>(t);
      if (t < static_cast<float>(i)) --i;
      return i & 255;
    };
    // Everything the loop reads is held in locals: the stores to the page and the depth
    // would otherwise make the compiler fetch it again for every pixel.
    const uint8_t* const texture = state.texture;
    const uint16_t* const palette = state.palette;
    const float dz = planes[kZ].dx, dw = planes[kW].dx, du = planes[kU].dx, dv = planes[kV].dx;
    const float dr = planes[kR].dx, dg = planes[kG].dx, db = planes[kB].dx;
    spans([&](uint16_t* pixels, float* depth, int x0, int x1, const float* row) {
      const float z0 = row[kZ], w0 = row[kW], u0 = row[kU], v0 = row[kV];
      const float r0 = row[kR], g0 = row[kG], b0 = row[kB];
      for (int x = x0; x <= x1; ++x) {
        const float fx = static_cast<float>(x);
        const float z = z0 + dz * fx;
        if (!(z >= depth[x])) continue;
        const float inverse = 1.0f / (w0 + dw * fx);
        const float u = (u0 + du * fx) * inverse;
        const float t = (v0 + dv * fx) * inverse;
        const uint8_t index = texture[texel(t) * 256 + texel(u)];
        if (index == 0) continue;
        const int r = LightLevel(r0 + dr * fx);
        const uint16_t texel565 = palette[index];
        pixels[x] =
            grey ? MsiLightTexel(texel565, r, r, r)
                 : MsiLightTexel(texel565, r, LightLevel(g0 + dg * fx), LightLevel(b0 + db * fx));
        depth[x] = z;
      }
    });
    return;
  }

  spans([&](uint16_t* pixels, float* depth, int x0, int x1, const float* row) {
    for (int x = x0; x <= x1; ++x) {
      const float fx = static_cast<float>(x);
      const float z = row[kZ] + planes[kZ].dx * fx;
      if (state.depthTest && !Passes(state.depthCompare, z, depth[x])) continue;
      uint16_t colour;
      if (state.textured) {
        float u = row[kU] + planes[kU].dx * fx;
        float t = row[kV] + planes[kV].dx * fx;
        if (perspective) {
          const float w = row[kW] + planes[kW].dx * fx;
          u /= w;
          t /= w;
        }
        const uint8_t index = state.texture[MsiTexel(t) * 256 + MsiTexel(u)];
        if (index == 0 && state.colourKey) continue;
        colour = MsiLightTexel(state.palette[index], LightLevel(row[kR] + planes[kR].dx * fx),
                               LightLevel(row[kG] + planes[kG].dx * fx),
                               LightLevel(row[kB] + planes[kB].dx * fx));
      } else {
        colour = MsiGouraudColour(row[kR] + planes[kR].dx * fx, row[kG] + planes[kG].dx * fx,
                                  row[kB] + planes[kB].dx * fx);
      }
      if (state.blend && state.opacity < 100) colour = MsiBlend(colour, pixels[x], state.opacity);
      pixels[x] =
          static_cast<uint16_t>((pixels[x] & ~state.writeMask) | (colour & state.writeMask));
      if (state.depthWrite) depth[x] = z;
    }
  });
}

void MsiRasteriseLine(const MsiTarget& target, uint16_t colour, int x0, int y0, int x1, int y1) {
  const int dx = std::abs(x1 - x0);
  const int dy = -std::abs(y1 - y0);
  const int sx = x0 < x1 ? 1 : -1;
  const int sy = y0 < y1 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    if (x0 >= 0 && y0 >= 0 && x0 < target.width && y0 < target.height)
      target.pixels[static_cast<size_t>(y0) * target.width + x0] = colour;
    if (x0 == x1 && y0 == y1) break;
    const int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x0 += sx;
    }
    if (twice <= dx) {
      error += dx;
      y0 += sy;
    }
  }
}

}  // namespace pc
