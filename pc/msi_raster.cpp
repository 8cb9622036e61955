#include "pc/msi_raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "base/cpu_features.h"
#include "pc/msi_lanes.h"
#include "pc/msi_wide_spans.h"
#include "pc/triangle_setup.h"

namespace pc {
namespace {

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

namespace {

Int4 Texel4(Float4 c) {
  return TexelLanes<Float4, Int4>(c);
}

Int4 LightLevel4(Float4 light) {
  return LightLevelLanes<Float4, Int4>(light);
}

using Short4 = int16_t __attribute__((vector_size(8)));
using Halves8 = uint16_t __attribute__((vector_size(16)));

// Writes `colours` over the first `count` pixels at `at` where `mask` is set.
void StorePixels4(uint16_t* at, Short4 colours, Int4 mask, int count) {
  const Short4 drawn = __builtin_convertvector(mask, Short4);
  if (count == 4) {
    Short4 old;
    std::memcpy(&old, at, sizeof old);
    const Short4 out = (colours & drawn) | (old & ~drawn);
    std::memcpy(at, &out, sizeof out);
    return;
  }
  for (int i = 0; i < count; ++i)
    at[i] = static_cast<uint16_t>((colours[i] & drawn[i]) | (at[i] & ~drawn[i]));
}

// The depth test of four pixels from column x of a row: their columns, their depths, the
// depths stored there and which pass.
struct DepthQuad {
  Float4 fx, z, stored;
  Int4 pass;
};

DepthQuad TestDepth4(const float* depth, float z0, float dz, int x, int count) {
  DepthQuad q;
  q.fx = Columns4(x);
  q.z = Step4(z0, dz, q.fx);
  q.stored = Load4(depth + x, count);
  q.pass = DepthPasses4(q.z, q.stored);
  return q;
}

// Eight pixels a store: a plain fill through the captures of a span loop stays a pixel a
// store, the compiler fearing the page's stores reach the colour.
void FillPixels(uint16_t* at, int count, uint16_t colour) {
  // Black, the view's clear, is the library's own fill.
  if (colour == 0) {
    std::memset(at, 0, static_cast<size_t>(count) * sizeof *at);
    return;
  }
  using Short8 = uint16_t __attribute__((vector_size(16)));
  const Short8 eight = Short8{} + colour;
  int i = 0;
  for (; i + 8 <= count; i += 8) std::memcpy(at + i, &eight, sizeof eight);
  for (; i < count; ++i) at[i] = colour;
}

bool AnyLane(Int4 mask) {
  return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
}

// MsiGouraudColour four at a time, for channels small enough to convert without checks.
Int4 GouraudColours4(Float4 r, Float4 g, Float4 b) {
  const Float4 zero = {};
  const auto channel = [&](Float4 v, int shift, int max) {
    const Int4 c = __builtin_convertvector(v > 0 ? v : zero, Int4) >> shift;
    return c < max ? c : Int4{} + max;
  };
  return (channel(r, 3, 31) << 11) | (channel(g, 2, 63) << 5) | channel(b, 3, 31);
}

// MsiBlend four at a time, the opacity already kept to 0..100.
Int4 BlendLanes(Int4 source, Int4 behind, int32_t opacity) {
  // Every mix is at most 63 x 100, so it divides in 16-bit lanes, a multiply each.
  using Words4 = uint16_t __attribute__((vector_size(8)));
  const auto mix = [opacity](Int4 s, Int4 d) {
    const Words4 sum = __builtin_convertvector(s * opacity + d * (100 - opacity), Words4);
    return __builtin_convertvector(sum / 100, Int4);
  };
  const Int4 r = mix(source >> 11, behind >> 11);
  const Int4 g = mix((source >> 5) & 63, (behind >> 5) & 63);
  const Int4 b = mix(source & 31, behind & 31);
  return (r << 11) | (g << 5) | b;
}

// A plane whose every value on a page of up to width x height stays far inside the range
// of a 32-bit integer, whatever the rounding.
bool Bounded(const AttributePlane& p, int width, int height) {
  const double reach = std::fabs(double{p.base}) + std::fabs(double{p.dx}) * width +
                       std::fabs(double{p.dy}) * height;
  return reach < 1e9;
}

// The row's depth in memory, after the clear it may still owe.
float* DepthRow(const MsiTarget& target, int y) {
  float* depth = target.depth + static_cast<size_t>(y) * target.width;
  if (target.rows != nullptr && target.rows[y].cleared) {
    std::fill_n(depth, target.width, 0.0f);
    target.rows[y].cleared = false;
  }
  return depth;
}

// Whether a span whose depth runs from za to zb (a plane is monotonic along a row, so
// nothing between lies beyond its ends) is at least as near as everything in its row.
bool PassesWholeRow(const MsiTarget& target, int y, float za, float zb) {
  return target.rows != nullptr && std::isfinite(za) && std::isfinite(zb) &&
         std::min(za, zb) >= target.rows[y].bound;
}

// Keeps the row's bound over depths written in a span from za to zb.
void RaiseBound(const MsiTarget& target, int y, float za, float zb) {
  if (target.rows == nullptr) return;
  float& bound = target.rows[y].bound;
  if (!std::isfinite(za) || !std::isfinite(zb))
    bound = __builtin_nanf("");
  else if (!std::isnan(bound))
    bound = std::max({bound, za, zb});
}

// The least and greatest texture coordinates of a triangle's corners, on each axis.
struct CoordinateRange {
  float uLow, uHigh, vLow, vHigh;
};

// Whether keeping a perspective triangle's texture coordinates between its corners' least
// and greatest can change no texel its pixels read, so that a loop may leave the keeping
// out. The coordinate a loop reads at pixel (x, y) is P(x, y) / W(x, y), each plane stepped
// in floats as Row and the loops have it, the quotient divided or multiplied by the
// reciprocal. On the grid every pixel lies inside the triangle or on its edges, where the
// planes' exact values are a weighted mean of their exact values at the corners (worked out
// here in doubles): the exact quotient lies between the corners' quotients. The float steps
// carry each plane at most 4 units of float rounding times its reach (|base| + |dx| x +
// |dy| y) away, which bounds how far the quotient read strays; twice that bound is allowed.
// Keeping changes nothing when the texel column (or row) of every coordinate within it of
// the corners' quotients is that of the coordinate kept: nothing falls into the texel before
// the one the least lies in, or past the one the greatest lies in. Not on the grid, or with
// anything not finite, far out or near 0, the answer is no. Kept out of line: in the
// rasteriser it would crowd the row loops out of it.
__attribute__((noinline)) bool KeepingChangesNothing(const TriangleSetup& setup, const float xs[3],
                                                     const float ys[3], const AttributePlane& w,
                                                     const AttributePlane& u,
                                                     const AttributePlane& v,
                                                     const CoordinateRange& range, int width,
                                                     int height) {
  if (!setup.OnGrid()) return false;
  constexpr double kRound = 0x1p-24;  // a float's rounding, relative
  // Every pixel's column and row lie in 0..width-1 and 0..height-1.
  const auto reach = [&](const AttributePlane& q) {
    return std::fabs(double{q.base}) + std::fabs(double{q.dx}) * width +
           std::fabs(double{q.dy}) * height;
  };
  const auto at = [&](const AttributePlane& q, int i) {
    return double{q.base} + double{q.dx} * xs[i] + double{q.dy} * ys[i];
  };
  const double wReach = reach(w);
  if (!(wReach < 1e30)) return false;
  double wLeast = 1e300, inverse[3];
  for (int i = 0; i < 3; ++i) {
    const double wi = at(w, i);
    if (!(wi > 0)) return false;
    wLeast = std::min(wLeast, wi);
    inverse[i] = 1 / wi;
  }
  // The least w a pixel's steps can give, far from 0 so that its reciprocal is a plain
  // number and what rounds below the normal floats is lost in the allowance.
  const double wFloor = wLeast - 4 * kRound * wReach;
  if (!(wFloor > 1e-30)) return false;
  const double overFloor = 1 / wFloor;
  // The texel a coordinate far below 2^55 in size lies in: 256 times a float is exact.
  const auto texel = [](float c) {
    const double t = 256.0 * c;
    const double whole = static_cast<double>(static_cast<int64_t>(t));
    return whole > t ? whole - 1 : whole;
  };
  const auto changesNothing = [&](const AttributePlane& p, float low, float high) {
    const double pReach = reach(p);
    if (!(pReach < 1e30)) return false;
    double least = 1e300, most = -1e300;
    for (int i = 0; i < 3; ++i) {
      const double quotient = at(p, i) * inverse[i];
      least = std::min(least, quotient);
      most = std::max(most, quotient);
    }
    // How far a pixel's quotient can lie from the corners': the planes' rounding over the
    // least w, then the reciprocal's and the product's own. Twice that is allowed, and a
    // little more for what rounds below the normal floats.
    const double size = std::max(std::fabs(least), std::fabs(most));
    if (!(size < 1e6) || !(std::fabs(low) < 1e6) || !(std::fabs(high) < 1e6)) return false;
    const double bound =
        4 * kRound * (pReach + size * wReach) * overFloor * (1 + 3 * kRound) + 3 * kRound * size;
    const double stray = 2 * bound + 1e-12;
    return least - stray >= texel(low) / 256 && most + stray < (texel(high) + 1) / 256;
  };
  return changesNothing(u, range.uLow, range.uHigh) && changesNothing(v, range.vLow, range.vHigh);
}

}  // namespace

namespace {

MsiSpanLoops& Loops() {
  static MsiSpanLoops loops = kMsiFastestLoops;
  return loops;
}

}  // namespace

bool MsiWideSpansSupported() {
  return CpuHasAvx2();
}

bool MsiWiderSpansSupported() {
  return CpuHasAvx512();
}

void SetMsiSpanLoops(MsiSpanLoops loops) {
  Loops() = loops;
}

void MsiClearDepth(const MsiTarget& target) {
  for (int y = 0; y < target.height; ++y) target.rows[y] = MsiDepthRow{};
}

void MsiRasteriseTriangle(const MsiTarget& target, const MsiDrawState& state, const MsiVertex& a,
                          const MsiVertex& b, const MsiVertex& c) {
  const MsiVertex* v[3] = {&a, &b, &c};
  const float xs[3] = {a.x, b.x, c.x}, ys[3] = {a.y, b.y, c.y};
  const TriangleSetup setup(xs, ys, target.width, target.height);
  if (setup.Empty()) return;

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
  AttributePlane planes[kAttrs];
  for (int k = 0; k < kAttrs; ++k) planes[k] = setup.Plane(values[k]);
  // What a pixel reads lies between its corners' coordinates, but the planes' rounding can
  // carry a pixel on an edge just past them: a sprite's first column and row, which meet its
  // tile's edge exactly, would read the texels beside the tile. Every read is kept between.
  const float uLow = std::min({a.u, b.u, c.u}), uHigh = std::max({a.u, b.u, c.u});
  const float vLow = std::min({a.v, b.v, c.v}), vHigh = std::max({a.v, b.v, c.v});

  // Rows of the page, with every plane's value at the row's column 0. A span's depth is
  // written between the ends' values, which the row's bound follows.
  const auto rowSpans = [&](auto&& span) {
    setup.ForEachSpan([&](int y, int x0, int x1) {
      float row[kAttrs];
      for (int k = 0; k < kAttrs; ++k) row[k] = planes[k].Row(y);
      span(y, target.pixels + static_cast<size_t>(y) * target.width, x0, x1, row);
      if (state.depthWrite) {
        const float dz = planes[kZ].dx;
        RaiseBound(target, y, row[kZ] + dz * static_cast<float>(x0),
                   row[kZ] + dz * static_cast<float>(x1));
      }
    });
  };
  // The same with the row of the depth.
  const auto spans = [&](auto&& span) {
    rowSpans([&](int y, uint16_t* pixels, int x0, int x1, const float* row) {
      span(pixels, DepthRow(target, y), x0, x1, row);
    });
  };

  // The game's usual states get loops of their own, four or eight pixels at a time;
  // everything else takes the general one.
  const bool usual = Loops() != kMsiPlainLoop && state.depthTest &&
                     state.depthCompare == kMsiGreaterEqual && state.depthWrite &&
                     state.writeMask == 0xFFFF && (!state.blend || state.opacity >= 100);
  const auto constant = [&](int k) { return planes[k].Constant(); };
  if (usual && !state.textured && constant(kR) && constant(kG) && constant(kB)) {
    const uint16_t colour = MsiGouraudColour(values[kR][0], values[kG][0], values[kB][0]);
    const Short4 colours = Short4{} + static_cast<int16_t>(colour);
    const float dz = planes[kZ].dx;
    rowSpans([&](int y, uint16_t* pixels, int x0, int x1, const float* row) {
      const float z0 = row[kZ];
      const float za = z0 + dz * static_cast<float>(x0), zb = z0 + dz * static_cast<float>(x1);
      if (PassesWholeRow(target, y, za, zb)) {
        FillPixels(pixels + x0, x1 - x0 + 1, colour);
        // A level span (columns are never negative, so every pixel's depth is za) at +0
        // over a cleared row leaves it cleared: the view's clear at the start of a frame.
        if (dz == 0 && za == 0 && !std::signbit(za) && target.rows[y].cleared) return;
        float* depth = DepthRow(target, y);
        if (dz == 0) {
          std::fill(depth + x0, depth + x1 + 1, za);
          return;
        }
        ForEachQuad(x0, x1,
                    [&](int x, int n) { Store4(depth + x, Step4(z0, dz, Columns4(x)), n); });
        return;
      }
      float* depth = DepthRow(target, y);
      ForEachQuad(x0, x1, [&](int x, int n) {
        const DepthQuad q = TestDepth4(depth, z0, dz, x, n);
        Store4(depth + x, q.pass ? q.z : q.stored, n);
        StorePixels4(pixels + x, colours, q.pass, n);
      });
    });
    return;
  }
  if (usual && !state.textured && Bounded(planes[kR], target.width, target.height) &&
      Bounded(planes[kG], target.width, target.height) &&
      Bounded(planes[kB], target.width, target.height)) {
    const float dz = planes[kZ].dx, dr = planes[kR].dx, dg = planes[kG].dx, db = planes[kB].dx;
    spans([&](uint16_t* pixels, float* depth, int x0, int x1, const float* row) {
      const float z0 = row[kZ], r0 = row[kR], g0 = row[kG], b0 = row[kB];
      ForEachQuad(x0, x1, [&](int x, int n) {
        const auto [fx, z, stored, pass] = TestDepth4(depth, z0, dz, x, n);
        if (!AnyLane(pass)) return;
        const Int4 colour =
            GouraudColours4(Step4(r0, dr, fx), Step4(g0, dg, fx), Step4(b0, db, fx));
        Store4(depth + x, pass ? z : stored, n);
        StorePixels4(pixels + x, __builtin_convertvector(colour, Short4), pass, n);
      });
    });
    return;
  }
  // Shading mixed into what is there (a shadow): the gouraud loop with the mix.
  if (Loops() != kMsiPlainLoop && !state.textured && state.depthTest &&
      state.depthCompare == kMsiGreaterEqual && state.depthWrite && state.writeMask == 0xFFFF &&
      state.blend && state.opacity < 100 && Bounded(planes[kR], target.width, target.height) &&
      Bounded(planes[kG], target.width, target.height) &&
      Bounded(planes[kB], target.width, target.height)) {
    const float dz = planes[kZ].dx, dr = planes[kR].dx, dg = planes[kG].dx, db = planes[kB].dx;
    const int32_t opacity = std::clamp(state.opacity, 0, 100);
    spans([&](uint16_t* pixels, float* depth, int x0, int x1, const float* row) {
      const float z0 = row[kZ], r0 = row[kR], g0 = row[kG], b0 = row[kB];
      ForEachQuad(x0, x1, [&](int x, int n) {
        const auto [fx, z, stored, pass] = TestDepth4(depth, z0, dz, x, n);
        if (!AnyLane(pass)) return;
        const Int4 colour =
            GouraudColours4(Step4(r0, dr, fx), Step4(g0, dg, fx), Step4(b0, db, fx));
        using Words4 = uint16_t __attribute__((vector_size(8)));
        Words4 old = {};
        if (n == 4) {
          std::memcpy(&old, pixels + x, sizeof old);
        } else {
          for (int i = 0; i < n; ++i) old[i] = pixels[x + i];
        }
        const Int4 behind = __builtin_convertvector(old, Int4);
        const Int4 mixed = BlendLanes(colour, behind, opacity);
        Store4(depth + x, pass ? z : stored, n);
        StorePixels4(pixels + x, __builtin_convertvector(mixed, Short4), pass, n);
      });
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
    // Light planes that are the same plane give the same level at every pixel.
    const auto same = [&](int j, int k) {
      return planes[j].base == planes[k].base && planes[j].dx == planes[k].dx &&
             planes[j].dy == planes[k].dy;
    };
    const bool grey = same(kR, kG) && same(kG, kB);
    // Everything the loop reads is held in locals: the stores to the page and the depth
    // would otherwise make the compiler fetch it again for every pixel.
    const uint8_t* const texture = state.texture;
    const uint16_t* const palette = state.palette;
    const float dz = planes[kZ].dx, dw = planes[kW].dx, du = planes[kU].dx, dv = planes[kV].dx;
    const float dr = planes[kR].dx, dg = planes[kG].dx, db = planes[kB].dx;
    const bool wider = Loops() == kMsiFastestLoops && MsiWiderSpansSupported();
    if (wider || (Loops() <= kMsiEightPixelLoops && MsiWideSpansSupported())) {
      // Keeping the coordinates between the corners' matters on a sprite, whose edges read
      // exactly on its tile's edges; the world's faces read half a texel in from theirs, far
      // beyond the planes' rounding, and the check lets their loops leave it out.
      const bool keepWithin = !KeepingChangesNothing(
          setup, xs, ys, planes[kW], planes[kU], planes[kV],
          CoordinateRange{uLow, uHigh, vLow, vHigh}, target.width, target.height);
      const MsiTexturedSpan span{texture, palette, grey, dz,    dw,   du,    dv,        dr,
                                 dg,      db,      uLow, uHigh, vLow, vHigh, keepWithin};
      const auto draw = wider ? MsiDrawTexturedSpansWider : MsiDrawTexturedSpansWide;
      // Rows go to the loop in batches, so that what it sets up for a triangle is set up
      // once and one row's work overlaps the next.
      constexpr int kBatch = 64;
      MsiSpanRow batch[kBatch];
      int count = 0;
      // A depth plane kept far inside the float range has a finite depth at every end of
      // every span, which saves asking row by row.
      const bool finite =
          target.rows != nullptr && Bounded(planes[kZ], target.width, target.height);
      setup.ForEachSpan([&](int y, int x0, int x1) {
        const float z0 = planes[kZ].Row(y);
        const float za = z0 + dz * static_cast<float>(x0), zb = z0 + dz * static_cast<float>(x1);
        bool nearest;
        float* depth;
        if (finite) {
          // PassesWholeRow, DepthRow and RaiseBound, knowing the ends finite.
          MsiDepthRow& known = target.rows[y];
          nearest = std::min(za, zb) >= known.bound;
          depth = target.depth + static_cast<size_t>(y) * target.width;
          if (known.cleared) {
            std::fill_n(depth, target.width, 0.0f);
            known.cleared = false;
          }
          if (!std::isnan(known.bound)) known.bound = std::max({known.bound, za, zb});
        } else {
          nearest = PassesWholeRow(target, y, za, zb);
          depth = DepthRow(target, y);
          RaiseBound(target, y, za, zb);
        }
        batch[count++] = MsiSpanRow{target.pixels + static_cast<size_t>(y) * target.width,
                                    depth,
                                    x0,
                                    x1,
                                    nearest,
                                    z0,
                                    planes[kW].Row(y),
                                    planes[kU].Row(y),
                                    planes[kV].Row(y),
                                    planes[kR].Row(y),
                                    planes[kG].Row(y),
                                    planes[kB].Row(y)};
        if (count == kBatch) {
          draw(span, batch, count);
          count = 0;
        }
      });
      if (count > 0) draw(span, batch, count);
      return;
    }
    const Float4 uLow4 = Float4{} + uLow, uHigh4 = Float4{} + uHigh;
    const Float4 vLow4 = Float4{} + vLow, vHigh4 = Float4{} + vHigh;
    spans([&](uint16_t* pixels, float* depth, int x0, int x1, const float* row) {
      const float z0 = row[kZ], w0 = row[kW], u0 = row[kU], v0 = row[kV];
      const float r0 = row[kR], g0 = row[kG], b0 = row[kB];
      ForEachQuad(x0, x1, [&](int x, int n) {
        const auto [fx, z, stored, pass] = TestDepth4(depth, z0, dz, x, n);
        if (!AnyLane(pass)) return;
        const Float4 inverse = 1.0f / Step4(w0, dw, fx);
        const Int4 at = Texel4(KeepWithin(Step4(v0, dv, fx) * inverse, vLow4, vHigh4)) * 256 +
                        Texel4(KeepWithin(Step4(u0, du, fx) * inverse, uLow4, uHigh4));
        // Every lane reads a texel (its place is always on the page); only the lanes that
        // pass the depth test with a texel other than 0 are drawn.
        const uint8_t i0 = texture[at[0]], i1 = texture[at[1]], i2 = texture[at[2]],
                      i3 = texture[at[3]];
        const Int4 keep = pass & (Int4{i0, i1, i2, i3} != 0);
        if (!AnyLane(keep)) return;
        const Int4 texel = {palette[i0], palette[i1], palette[i2], palette[i3]};
        const Int4 r = LightLevel4(Step4(r0, dr, fx));
        const Int4 colour = grey ? LightTexelLanes<Int4, Halves8>(texel, r)
                                 : LightTexelLanes(texel, r, LightLevel4(Step4(g0, dg, fx)),
                                                   LightLevel4(Step4(b0, db, fx)));
        Store4(depth + x, keep ? z : stored, n);
        StorePixels4(pixels + x, __builtin_convertvector(colour, Short4), keep, n);
      });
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
        const uint8_t index = state.texture[MsiTexel(KeepWithin(t, vLow, vHigh)) * 256 +
                                            MsiTexel(KeepWithin(u, uLow, uHigh))];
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
