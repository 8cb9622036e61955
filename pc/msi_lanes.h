// The board's per-pixel rules several pixels at a time, for any width of vector: used by
// the four-pixel loops and by the eight-pixel ones, which are built with other
// instructions. Internal to each file that includes it, so that no file's build of them
// can stand in for another's.
#pragma once

#include <cstdint>

#include "pc/msi_wide_spans.h"

namespace pc {
namespace {

// A textured row's planes: each one's value at the row's column 0 and its step.
struct RowPlanes {
  float z, w, u, v, r, g, b;
  float dz, dw, du, dv, dr, dg, db;
};

inline RowPlanes PlanesOf(const MsiTexturedSpan& span, const MsiSpanRow& row) {
  return RowPlanes{row.z,   row.w,   row.u,   row.v,   row.r,   row.g,   row.b,
                   span.dz, span.dw, span.du, span.dv, span.dr, span.dg, span.db};
}

// The triangle's texture coordinates' limits (MsiTexturedSpan's) in lanes, made once for
// all its rows: made at every step, each cost a broadcast there, and each choice of
// KeepWithin a comparison and a blend.
template <class F>
struct CoordinateLimits {
  F uLow, uHigh, vLow, vHigh;
};

template <class F>
CoordinateLimits<F> LimitsOf(const MsiTexturedSpan& span) {
  return CoordinateLimits<F>{F{} + span.uLow, F{} + span.uHigh, F{} + span.vLow, F{} + span.vHigh};
}

// Coordinates kept between `low` and `high` (a plain float or lanes of them); what is not a
// number stays so. Each choice is exactly a maximum or minimum instruction's (a NaN in the
// coordinate included), so that lanes take one instruction for each.
template <class F>
F KeepWithin(F c, F low, F high) {
  c = c < low ? low : c;
  return c > high ? high : c;
}

// The texel columns or rows of coordinates small enough to convert without checks.
template <class F, class I>
I TexelLanes(F c) {
  const F t = c * 256.0f;
  I i = __builtin_convertvector(t, I);
  // Truncation rounds negative coordinates up; a true comparison is -1 and steps them down.
  i += t < __builtin_convertvector(i, F);
  return i & 255;
}

// The light level (0..256) of light values.
template <class F, class I>
I LightLevelLanes(F light) {
  const F zero = {}, full = F{} + 256.0f;
  F l = light > 0 ? light : zero;
  l = l >= 256.0f ? full : l;
  return __builtin_convertvector(l, I);
}

// MsiLightTexel with one light level for all three channels. Every product fits in 16
// bits, so red and blue share a lane each in 16-bit halves and everything multiplies 16
// bits at a time: Halves is the vector of 16-bit lanes as wide as I.
template <class I, class Halves>
I LightTexelLanes(I texel, I light) {
  const Halves both = reinterpret_cast<Halves>(light | (light << 16));
  const I redBlue =
      reinterpret_cast<I>(reinterpret_cast<Halves>((texel >> 11) | ((texel & 31) << 16)) * both);
  const I green = reinterpret_cast<I>(reinterpret_cast<Halves>((texel >> 5) & 63) * both);
  return (((redBlue & 0xFFFF) >> 8) << 11) | ((green >> 8) << 5) | (redBlue >> 24);
}

template <class I>
I LightTexelLanes(I texel, I lightR, I lightG, I lightB) {
  const I r = ((texel >> 11) * lightR) >> 8;
  const I g = (((texel >> 5) & 63) * lightG) >> 8;
  const I b = ((texel & 31) * lightB) >> 8;
  return (r << 11) | (g << 5) | b;
}

}  // namespace
}  // namespace pc
