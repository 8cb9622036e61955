/*
 * Prepares palette pages and face corners for the board. Corner coordinates have 256 steps to a
 * texel, while maps have four bytes a texel with alpha 255 for transparent. The insetting comes
 * before the opacity test, which reads the moved corners and the alpha that ConvertTexturePage
 * wrote. Bleeding changes colours and never alpha.
 */
#include "display/powervr/texture_maps.h"

#include <algorithm>

namespace {

bool IsTriangle(const ObjectTexture& t) {
  return t.corner[3].u == 0 && t.corner[3].v == 0;
}

// 320 steps are 1.25 texels. With the centre at 8192, 0 becomes 320 and 16384 becomes 16064, while
// 8000 lies within 322 and goes halfway, to 8096. The limit keeps a corner from crossing the
// centre.
int32_t Inset(int32_t x, int32_t centre) {
  if (x < centre - 322) return x + 320;
  if (x > centre + 322) return x - 320;
  return (centre + x) >> 1;
}

// Twice the signed area of (a, b, p), in texel units.
double Side(double ax, double ay, double bx, double by, double px, double py) {
  return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

}  // namespace

int32_t ConvertTexturePage(const uint8_t* page, const uint8_t* palette, uint8_t* map) {
  int32_t transparent = 0;
  for (int32_t i = 0; i < kMapSide * kMapSide; ++i) {
    const uint8_t index = page[i];
    for (int c = 0; c < 3; ++c) {
      const uint8_t v = palette[index * 3 + c];
      // Repeating the top two bits at the bottom stretches 6 bits over the full range: 63 gives
      // 255, 32 gives 130 and 0 stays 0.
      map[i * 4 + c] = static_cast<uint8_t>((v << 2) | (v >> 4));
    }
    map[i * 4 + 3] = index == 0 ? 255 : 0;
    if (index == 0) transparent = 1;
  }
  return transparent;
}

void InsetTextureCoordinates(ObjectTexture& texture) {
  const int corners = IsTriangle(texture) ? 3 : 4;
  int32_t su = 0, sv = 0;
  for (int i = 0; i < corners; ++i) {
    su += texture.corner[i].u;
    sv += texture.corner[i].v;
  }
  const int32_t cu = corners == 4 ? su >> 2 : su / 3;
  const int32_t cv = corners == 4 ? sv >> 2 : sv / 3;
  for (int i = 0; i < corners; ++i) {
    texture.corner[i].u = static_cast<uint16_t>(Inset(texture.corner[i].u, cu));
    texture.corner[i].v = static_cast<uint16_t>(Inset(texture.corner[i].v, cv));
  }
}

void BleedTransparentTexels(uint8_t* map) {
  static constexpr int kAround[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, -1},
                                        {0, 1},   {1, -1}, {1, 0},  {1, 1}};
  for (int row = 0; row < kMapSide; ++row) {
    for (int col = 0; col < kMapSide; ++col) {
      uint8_t* texel = map + (row * kMapSide + col) * 4;
      if (texel[3] == 0) continue;
      int sum[3] = {0, 0, 0};
      int count = 0;
      for (const auto& [dr, dc] : kAround) {
        const int r = row + dr, c = col + dc;
        if (r < 0 || r >= kMapSide || c < 0 || c >= kMapSide) continue;
        const uint8_t* n = map + (r * kMapSide + c) * 4;
        // Only opaque neighbours count, and alpha is not changed, so a texel coloured earlier in
        // this pass does not spread its colour further.
        if (n[3] != 0) continue;
        for (int k = 0; k < 3; ++k) sum[k] += n[k];
        ++count;
      }
      // Without an opaque neighbour the mean would divide by zero.
      if (count == 0) continue;
      for (int k = 0; k < 3; ++k) texel[k] = static_cast<uint8_t>(sum[k] / count);
    }
  }
}

int32_t IsTextureAreaOpaque(const uint8_t* map, const ObjectTexture& texture) {
  const bool triangle = texture.corner[3].u == 0;
  const int corners = triangle ? 3 : 4;
  int u0 = 255, u1 = 0, v0 = 255, v1 = 0;
  for (int i = 0; i < corners; ++i) {
    u0 = std::min(u0, texture.corner[i].u >> 8);
    u1 = std::max(u1, texture.corner[i].u >> 8);
    v0 = std::min(v0, texture.corner[i].v >> 8);
    v1 = std::max(v1, texture.corner[i].v >> 8);
  }
  // A triangle counts only the texels on the inner side of its slanted edge.
  int from = 0, to = 1, inside = 2;
  if (triangle) {
    const TextureCorner* c = texture.corner;
    // Finds the slanted edge of a right-angled triangle from which corners share a coordinate;
    // insetting keeps equal coordinates equal. With corners (0, 0), (64, 0), (0, 64) the first two
    // share v and the last two share nothing, so the edge runs from 1 to 2 and corner 0 is inside.
    if (c[0].u == c[1].u || c[0].v == c[1].v) {
      if (c[2].u == c[1].u || c[2].v == c[1].v) {
        from = 0, to = 2, inside = 1;
      } else {
        from = 1, to = 2, inside = 0;
      }
    }
  }
  const auto at = [&](int i) {
    return std::pair{texture.corner[i].u / 256.0, texture.corner[i].v / 256.0};
  };
  const auto [ax, ay] = at(from);
  const auto [bx, by] = at(to);
  const auto [ix, iy] = at(inside);
  const double insideSide = Side(ax, ay, bx, by, ix, iy);
  for (int row = v0; row < v1; ++row) {
    for (int col = u0; col < u1; ++col) {
      if (triangle) {
        const double s = Side(ax, ay, bx, by, col + 0.5, row + 0.5);
        // Comparing with the sign of the inside corner works for either winding. A texel centre
        // exactly on the edge counts as inside.
        if ((s < 0 && insideSide > 0) || (s > 0 && insideSide < 0)) continue;
      }
      if (map[(row * kMapSide + col) * 4 + 3] != 0) return 0;
    }
  }
  return 1;
}
