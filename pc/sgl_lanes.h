// The PowerVR board's per-pixel rules several pixels at a time, for any width of vector:
// used by the four-pixel loops and by the eight- and sixteen-pixel ones, which are built
// with other instructions. Internal to each file that includes it, so that no file's build of them
// can stand in for another's. Every loop draws exactly what the plain per-pixel one does.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "pc/sgl_spans.h"

namespace pc {
namespace {

// L gives the vectors (F of floats, I of 32-bit ints, kLanes of each) and their memory:
// Columns, LoadDepth (lanes past the count hold NaN), StoreDepth, LoadPixels, StorePixels
// (only the kept lanes), Gather (32-bit texels by index) and Any. SglPlainLanes is the
// memory in plain vector code, for vectors F and I and S of as many 16-bit lanes.
template <class FloatLanes, class IntLanes, class ShortLanes>
struct SglPlainLanes {
  using F = FloatLanes;
  using I = IntLanes;
  using S = ShortLanes;
  static constexpr int kLanes = sizeof(I) / sizeof(int32_t);
  // A short run goes lane by lane: a copy of a varying length would be a library call.
  static F LoadDepth(const float* at, int count) {
    F v;
    if (count == kLanes) {
      std::memcpy(&v, at, sizeof v);
      return v;
    }
    for (int i = 0; i < kLanes; ++i) v[i] = i < count ? at[i] : __builtin_nanf("");
    return v;
  }
  static void StoreDepth(float* at, F v, int count) {
    if (count == kLanes) {
      std::memcpy(at, &v, sizeof v);
      return;
    }
    for (int i = 0; i < count; ++i) at[i] = v[i];
  }
  static I LoadPixels(const uint16_t* at, int count) {
    if (count == kLanes) {
      S v;
      std::memcpy(&v, at, sizeof v);
      return __builtin_convertvector(v, I) & 0xFFFF;
    }
    I v = {};
    for (int i = 0; i < count; ++i) v[i] = at[i];
    return v;
  }
  static void StorePixels(uint16_t* at, I colour, I keep, int count) {
    const S drawn = __builtin_convertvector(keep, S);
    const S colours = __builtin_convertvector(colour, S);
    if (count == kLanes) {
      S old;
      std::memcpy(&old, at, sizeof old);
      const S out = (colours & drawn) | (old & ~drawn);
      std::memcpy(at, &out, sizeof out);
      return;
    }
    for (int i = 0; i < count; ++i)
      at[i] = static_cast<uint16_t>((colours[i] & drawn[i]) | (at[i] & ~drawn[i]));
  }
  // Red, green, blue and alpha bytes as one little-endian word. Plain loads: a gather
  // instruction of this width costs more than they do.
  static I Gather(const uint8_t* texels, I index) {
    I words;
    for (int i = 0; i < kLanes; ++i) {
      const uint8_t* t = texels + 4 * static_cast<size_t>(index[i]);
      words[i] = static_cast<int32_t>(t[0] | (t[1] << 8) | (t[2] << 16) |
                                      (static_cast<uint32_t>(t[3]) << 24));
    }
    return words;
  }
};

template <class I>
I Clamp255Lanes(I c) {
  const I zero = {}, full = I{} + 255;
  c = c < zero ? zero : c;
  return c > full ? full : c;
}

// x / 255 for 0 <= x <= 255 * 255, the largest product of two channels.
template <class I>
I Div255Lanes(I x) {
  return (x * 0x8081) >> 23;
}

// The texel column (or row) of texture coordinates across a texture `size` texels wide:
// the floor of coordinate times size, wrapped. Anything too far out to wrap exactly is
// as good as texel 0.
template <class F, class I>
I WrapLanes(F coordinate, int size) {
  const F t = coordinate * static_cast<float>(size);
  const I near = (t > -1e9f) & (t < 1e9f);
  I i = __builtin_convertvector(t, I);
  // Truncation rounds negative values up; a true comparison is -1 and steps them down.
  // Exact: below 2^23 every integer is a float, above it every float is an integer.
  i += t < __builtin_convertvector(i, F);
  i = near ? i : I{};
  if ((size & (size - 1)) == 0) return i & (size - 1);  // the same as the modulo for every int
  for (int k = 0; k < static_cast<int>(sizeof(I) / sizeof(int32_t)); ++k)
    i[k] = ((i[k] % size) + size) % size;
  return i;
}

template <class L, bool kTextured, bool kShaded, bool kTinted, bool kTranslucent>
void SglSpanLanes(const SglSpanRecipe& given, const float* givenRow, uint16_t* pixels, float* depth,
                  int x0, int x1) {
  using F = typename L::F;
  using I = typename L::I;
  constexpr int kLanes = L::kLanes;
  // Copies of their own: the depth's stores could otherwise reach the caller's records,
  // and every step would read them again.
  const SglSpanRecipe r = given;
  float row[kSglAttrs];
  for (int k = 0; k < kSglAttrs; ++k) row[k] = givenRow[k];
  const auto at = [&](int k, F fx) { return row[k] + r.dx[k] * fx; };
  for (int x = x0; x <= x1; x += kLanes) {
    const int count = x1 - x + 1 < kLanes ? x1 - x + 1 : kLanes;
    const F fx = L::Columns(x);
    const F iz = at(kSglZ, fx);
    const F stored = L::LoadDepth(depth + x, count);
    I keep = iz >= stored;
    if (!L::Any(keep)) continue;
    I colour[3];
    for (int ch = 0; ch < 3; ++ch) {
      if constexpr (kShaded) {
        colour[ch] = __builtin_convertvector(at(kSglR + ch, fx), I);
      } else {
        colour[ch] = I{} + r.colour[ch];
      }
    }
    if constexpr (kTextured) {
      const F u = at(kSglU, fx) / iz;
      const F v = at(kSglV, fx) / iz;
      const I index =
          WrapLanes<F, I>(v, r.textureHeight) * r.textureWidth + WrapLanes<F, I>(u, r.textureWidth);
      const I texel = L::Gather(r.texels, index);
      if (r.useAlpha) {
        keep &= (texel >> 24) == 0;
        if (!L::Any(keep)) continue;
      }
      for (int ch = 0; ch < 3; ++ch)
        colour[ch] = Div255Lanes(((texel >> (8 * ch)) & 255) * Clamp255Lanes(colour[ch]));
    }
    if constexpr (kTinted) {
      for (int ch = 0; ch < 3; ++ch) {
        colour[ch] = Clamp255Lanes(
            __builtin_convertvector(__builtin_convertvector(colour[ch], F) * r.tint[ch], I));
      }
    }
    if constexpr (kTranslucent) {
      const I behind = L::LoadPixels(pixels + x, count);
      const I parts[3] = {(behind >> 11) << 3, ((behind >> 5) & 63) << 2, (behind & 31) << 3};
      for (int ch = 0; ch < 3; ++ch)
        colour[ch] = Div255Lanes(colour[ch] * r.opacity + parts[ch] * (255 - r.opacity));
    } else {
      L::StoreDepth(depth + x, keep ? iz : stored, count);
    }
    L::StorePixels(pixels + x,
                   ((colour[0] >> 3) << 11) | ((colour[1] >> 2) << 5) | (colour[2] >> 3), keep,
                   count);
  }
}

// Every choice's loop, by its SglSpanChoice bits. A plain table: nothing here may be
// shared with another file's build.
template <class L, int... kChoice>
SglSpanLoop SglSpanLoopFor(int choice, std::integer_sequence<int, kChoice...>) {
  static constexpr SglSpanLoop kLoops[] = {
      &SglSpanLanes<L, (kChoice & kSglSpanTextured) != 0, (kChoice & kSglSpanShaded) != 0,
                    (kChoice & kSglSpanTinted) != 0, (kChoice & kSglSpanTranslucent) != 0>...};
  return kLoops[choice];
}

template <class L>
SglSpanLoop SglSpanLoopFor(int choice) {
  return SglSpanLoopFor<L>(choice, std::make_integer_sequence<int, kSglSpanChoices>());
}

}  // namespace
}  // namespace pc
