// Built with 256-bit vector instructions. Nothing here may be an inline function or a
// template another file also uses: the linker could keep this file's copy for all callers,
// and processors without those instructions would then meet them.
#include "pc/msi_wide_spans.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstring>

#include "pc/msi_lanes.h"

namespace pc {
namespace {

using Float8 = float __attribute__((vector_size(32)));
using Int8 = int32_t __attribute__((vector_size(32)));
using Short8 = int16_t __attribute__((vector_size(16)));
using Halves16 = uint16_t __attribute__((vector_size(32)));

Float8 Columns8(int x) {
  const Int8 columns = Int8{0, 1, 2, 3, 4, 5, 6, 7} + x;
  return __builtin_convertvector(columns, Float8);
}

// `count` (1..8) floats from `at`; lanes past them hold NaN, which passes no comparison.
Float8 Load8(const float* at, int count) {
  const float nan = __builtin_nanf("");
  Float8 v = {nan, nan, nan, nan, nan, nan, nan, nan};
  if (count == 8) {
    std::memcpy(&v, at, sizeof v);
  } else {
    for (int i = 0; i < count; ++i) v[i] = at[i];
  }
  return v;
}

// The texel columns or rows of coordinates small enough to convert without checks.
Int8 Texel8(Float8 c) {
  const __m256 t = _mm256_floor_ps(reinterpret_cast<__m256>(c * 256.0f));
  return __builtin_convertvector(reinterpret_cast<Float8>(t), Int8) & 255;
}

// The light level (0..256) of light values: below 0 or not a number is 0, as the plain
// rule has it (the maximum answers its second operand when either is not a number).
Int8 LightLevel8(Float8 light) {
  const __m256 l = _mm256_min_ps(
      _mm256_max_ps(reinterpret_cast<__m256>(light), _mm256_setzero_ps()), _mm256_set1_ps(256.0f));
  return __builtin_convertvector(reinterpret_cast<Float8>(l), Int8);
}

// The byte at each index of a table, read as the 32-bit word holding it from the table's
// start, so that no read leaves a table whose size is a multiple of four.
Int8 GatherBytes(const uint8_t* table, Int8 index) {
  const Int8 words = reinterpret_cast<Int8>(_mm256_i32gather_epi32(
      reinterpret_cast<const int*>(table), reinterpret_cast<__m256i>(index & ~3), 1));
  return (words >> ((index & 3) << 3)) & 0xFF;
}

// The same for 16-bit entries of a table with an even number of them.
Int8 GatherHalves(const uint16_t* table, Int8 index) {
  const Int8 words = reinterpret_cast<Int8>(_mm256_i32gather_epi32(
      reinterpret_cast<const int*>(table), reinterpret_cast<__m256i>((index & ~1) << 1), 1));
  return (words >> ((index & 1) << 4)) & 0xFFFF;
}

bool AnyLane(Int8 mask) {
  return _mm256_movemask_ps(reinterpret_cast<__m256>(mask)) != 0;
}

template <bool kGrey, bool kKeep>
void DrawEight(const RowPlanes& s, const CoordinateLimits<Float8>& limits, const uint8_t* texture,
               const uint16_t* palette, uint16_t* pixels, float* depth, int x, Float8 fx,
               int count) {
  const Float8 z = s.z + s.dz * fx;
  const Float8 stored = Load8(depth + x, count);
  const Int8 pass = z >= stored;
  if (!AnyLane(pass)) return;
  const Float8 inverse = 1.0f / (s.w + s.dw * fx);
  Float8 u = (s.u + s.du * fx) * inverse, v = (s.v + s.dv * fx) * inverse;
  if (kKeep) {
    u = KeepWithin(u, limits.uLow, limits.uHigh);
    v = KeepWithin(v, limits.vLow, limits.vHigh);
  }
  const Int8 at = Texel8(v) * 256 + Texel8(u);
  const Int8 index = GatherBytes(texture, at);
  const Int8 keep = pass & (index != 0);
  if (!AnyLane(keep)) return;
  const Int8 texel = GatherHalves(palette, index);
  const Int8 r = LightLevel8(s.r + s.dr * fx);
  const Int8 colour =
      kGrey ? LightTexelLanes<Int8, Halves16>(texel, r)
            : LightTexelLanes(texel, r, LightLevel8(s.g + s.dg * fx), LightLevel8(s.b + s.db * fx));
  const Float8 z2 = keep ? z : stored;
  const Short8 drawn = __builtin_convertvector(keep, Short8);
  const Short8 colours = __builtin_convertvector(colour, Short8);
  if (count == 8) {
    std::memcpy(depth + x, &z2, sizeof z2);
    Short8 old;
    std::memcpy(&old, pixels + x, sizeof old);
    const Short8 out = (colours & drawn) | (old & ~drawn);
    std::memcpy(pixels + x, &out, sizeof out);
    return;
  }
  // A short run lane by lane: a copy of a varying length would be a library call.
  for (int i = 0; i < count; ++i) {
    depth[x + i] = z2[i];
    pixels[x + i] = static_cast<uint16_t>((colours[i] & drawn[i]) | (pixels[x + i] & ~drawn[i]));
  }
}

template <bool kGrey, bool kKeep>
void DrawSpans(const MsiTexturedSpan& span, const MsiSpanRow* rows, int count) {
  // Everything the loop reads is held in locals: the stores to the page and the depth
  // would otherwise make the compiler fetch it again for every pixel.
  const uint8_t* const texture = span.texture;
  const uint16_t* const palette = span.palette;
  const CoordinateLimits<Float8> limits = LimitsOf<Float8>(span);
  for (int i = 0; i < count; ++i) {
    const MsiSpanRow& row = rows[i];
    const RowPlanes planes = PlanesOf(span, row);
    uint16_t* const pixels = row.pixels;
    float* const depth = row.depth;
    const int x1 = row.x1;
    int x = row.x0;
    // Columns as floats, stepped exactly (they are whole numbers far below 2^24).
    Float8 fx = Columns8(x);
    for (; x + 7 <= x1; x += 8, fx += 8.0f)
      DrawEight<kGrey, kKeep>(planes, limits, texture, palette, pixels, depth, x, fx, 8);
    if (x <= x1)
      DrawEight<kGrey, kKeep>(planes, limits, texture, palette, pixels, depth, x, fx, x1 - x + 1);
  }
}

}  // namespace

void MsiDrawTexturedSpansWide(const MsiTexturedSpan& span, const MsiSpanRow* rows, int count) {
  WithSpanFlags(span, [&](auto grey, auto keep) {
    DrawSpans<decltype(grey)::value, decltype(keep)::value>(span, rows, count);
  });
}

}  // namespace pc

#else  // other processors never take the wide loop (MsiWideSpansSupported is false)

namespace pc {
void MsiDrawTexturedSpansWide(const MsiTexturedSpan&, const MsiSpanRow*, int) {}
}  // namespace pc

#endif
