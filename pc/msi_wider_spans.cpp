// Built with 512-bit vector instructions (with their byte and word forms and byte
// permutes). Nothing here may be an inline function or a template another file also uses:
// the linker could keep this file's copy for all callers, and processors without those
// instructions would then meet them.
#include "pc/msi_wide_spans.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstdint>
#include <type_traits>

#include "pc/msi_lanes.h"

namespace pc {
namespace {

using Float16 = float __attribute__((vector_size(64)));
using Int16 = int32_t __attribute__((vector_size(64)));
using Words16 = uint16_t __attribute__((vector_size(32)));
using Words32 = uint16_t __attribute__((vector_size(64)));

// Not std::min: a library template built here could stand in for everyone's.
int Least(int a, int b) {
  return a < b ? a : b;
}

Float16 Columns16(int x) {
  const Int16 columns = Int16{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15} + x;
  return __builtin_convertvector(columns, Float16);
}

Words16 Words(Int16 v) {
  return __builtin_convertvector(v, Words16);
}

// The palette held in eight registers of 32 entries, looked up 64 entries a step. Each
// index's 32-bit lane is two 16-bit lanes, the index and 0: the colour lands in its low half.
struct Palette {
  __m512i part[8];
  explicit Palette(const uint16_t* palette) {
    for (int i = 0; i < 8; ++i) part[i] = _mm512_loadu_si512(palette + 32 * i);
  }
  // Colours of 32 16-bit indices (only their low eight bits count).
  __m512i Look(__m512i at) const {
    const __m512i q0 = _mm512_permutex2var_epi16(part[0], at, part[1]);
    const __m512i q1 = _mm512_permutex2var_epi16(part[2], at, part[3]);
    const __m512i q2 = _mm512_permutex2var_epi16(part[4], at, part[5]);
    const __m512i q3 = _mm512_permutex2var_epi16(part[6], at, part[7]);
    const __mmask32 high = _mm512_test_epi16_mask(at, _mm512_set1_epi16(64));
    const __mmask32 top = _mm512_test_epi16_mask(at, _mm512_set1_epi16(128));
    const __m512i low = _mm512_mask_blend_epi16(high, q0, q1);
    const __m512i up = _mm512_mask_blend_epi16(high, q2, q3);
    return _mm512_mask_blend_epi16(top, low, up);
  }
  Words16 Look(Int16 index) const {
    return Words(reinterpret_cast<Int16>(Look(reinterpret_cast<__m512i>(index))));
  }
};

// The low 16-bit halves of two vectors of 32-bit lanes, the first's then the second's.
Words32 LowHalves(Int16 first, Int16 second) {
  const __m512i evens =
      _mm512_set_epi16(62, 60, 58, 56, 54, 52, 50, 48, 46, 44, 42, 40, 38, 36, 34, 32, 30, 28, 26,
                       24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4, 2, 0);
  return reinterpret_cast<Words32>(_mm512_permutex2var_epi16(
      reinterpret_cast<__m512i>(first), evens, reinterpret_cast<__m512i>(second)));
}

// c * 256 rounded down, for coordinates small enough to convert without checks: the
// conversion itself rounds down.
Int16 Floor256(Float16 c) {
  const __m512 t = reinterpret_cast<__m512>(c * 256.0f);
  return reinterpret_cast<Int16>(
      _mm512_maskz_cvt_roundps_epi32(0xFFFF, t, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

// The light level (0..256) of light values: below 0 or not a number is 0, as the plain
// rule has it (the maximum answers its second operand when either is not a number).
Int16 LightLevels32(Float16 light) {
  const __m512 l = _mm512_maskz_min_ps(
      0xFFFF, _mm512_maskz_max_ps(0xFFFF, reinterpret_cast<__m512>(light), _mm512_setzero_ps()),
      _mm512_set1_ps(256.0f));
  return reinterpret_cast<Int16>(_mm512_maskz_cvttps_epi32(0xFFFF, l));
}

Words16 LightLevels(Float16 light) {
  return Words(LightLevels32(light));
}

// The texel index at each lane's column and row of the page, in the lane's low byte (what
// lies above it is never looked at), for the lanes in `pass`.
__attribute__((always_inline)) inline Int16 Fetch(const uint8_t* texture, Int16 column, Int16 row,
                                                  __mmask16 pass) {
  // A run's texels mostly lie in a few neighbouring rows of the page, close together: when
  // every lane's does, four rows of 64 texels are read whole and the lanes' picked out.
  // The first and last lanes suggest the place; every lane is checked against it.
  const int base = Least(Least(column[0] & 255, column[15] & 255), 192);
  const int top = Least(Least(row[0] & 255, row[15] & 255), 252);
  const Int16 across = (column & 255) - base, down = (row & 255) - top;
  const __mmask16 inside =
      _mm512_mask_cmplt_epu32_mask(pass, reinterpret_cast<__m512i>(across), _mm512_set1_epi32(64)) &
      _mm512_mask_cmplt_epu32_mask(pass, reinterpret_cast<__m512i>(down), _mm512_set1_epi32(4));
  if (inside == pass) {
    const uint8_t* const at = texture + top * 256 + base;
    const __m512i where = reinterpret_cast<__m512i>((down << 6) | across);
    const __m512i upper =
        _mm512_permutex2var_epi8(_mm512_loadu_si512(at), where, _mm512_loadu_si512(at + 256));
    const __m512i lower =
        _mm512_permutex2var_epi8(_mm512_loadu_si512(at + 512), where, _mm512_loadu_si512(at + 768));
    const __mmask64 below = _mm512_test_epi8_mask(where, _mm512_set1_epi8(-128));
    return reinterpret_cast<Int16>(_mm512_mask_blend_epi8(below, upper, lower));
  }
  // Steeper runs (a floor seen at a slant) often fit eight rows: read whole, picked out a
  // pair of rows at a time, the pairs chosen by the place's high bits.
  const int top8 = Least(Least(row[0] & 255, row[15] & 255), 248);
  const Int16 down8 = (row & 255) - top8;
  const __mmask16 inside8 =
      _mm512_mask_cmplt_epu32_mask(pass, reinterpret_cast<__m512i>(across), _mm512_set1_epi32(64)) &
      _mm512_mask_cmplt_epu32_mask(pass, reinterpret_cast<__m512i>(down8), _mm512_set1_epi32(8));
  if (inside8 == pass) {
    const uint8_t* const at = texture + top8 * 256 + base;
    const __m512i where = reinterpret_cast<__m512i>((down8 << 6) | across);
    const auto pair = [&](int first) {
      return _mm512_permutex2var_epi8(_mm512_loadu_si512(at + first * 256), where,
                                      _mm512_loadu_si512(at + first * 256 + 256));
    };
    const __mmask64 odd = _mm512_test_epi8_mask(where, _mm512_set1_epi8(-128));
    const __m512i upper = _mm512_mask_blend_epi8(odd, pair(0), pair(2));
    const __m512i lower = _mm512_mask_blend_epi8(odd, pair(4), pair(6));
    const __mmask16 below = _mm512_test_epi32_mask(where, _mm512_set1_epi32(256));
    return reinterpret_cast<Int16>(_mm512_mask_blend_epi32(below, upper, lower));
  }
  // Otherwise each texel is read as the 32-bit word holding it from the page's start, so
  // that no read leaves the page, and shifted down to the low byte. Lanes that failed read
  // nothing.
  const Int16 word = ((row << 8) & 0xFF00) | (column & 0xFC);
  const Int16 read = reinterpret_cast<Int16>(_mm512_mask_i32gather_epi32(
      _mm512_setzero_si512(), pass, reinterpret_cast<__m512i>(word), texture, 1));
  return read >> ((column & 3) << 3);
}

// Sixteen pixels up to their texels: depth, the texel index each lane reads (in its low
// byte; what lies above is never looked at) and which lanes are drawn. Lanes past the span
// hold nothing and pass nothing; a stored NaN passes nothing either.
template <bool kNearest, bool kKeep>
__attribute__((always_inline)) inline __mmask16 Texels(const RowPlanes& s,
                                                       const CoordinateLimits<Float16>& limits,
                                                       const uint8_t* texture, const float* depth,
                                                       int x, Float16 fx, __mmask16 lanes,
                                                       Float16& z, Int16& index) {
  z = s.z + s.dz * fx;
  index = Int16{};
  __mmask16 pass = lanes;
  if (!kNearest) {
    const __m512 stored = _mm512_maskz_loadu_ps(lanes, depth + x);
    pass = _mm512_mask_cmp_ps_mask(lanes, reinterpret_cast<__m512>(z), stored, _CMP_GE_OQ);
    if (pass == 0) return 0;
  }
  const Float16 inverse = 1.0f / (s.w + s.dw * fx);
  Float16 u = (s.u + s.du * fx) * inverse, v = (s.v + s.dv * fx) * inverse;
  if (kKeep) {
    u = KeepWithin(u, limits.uLow, limits.uHigh);
    v = KeepWithin(v, limits.vLow, limits.vHigh);
  }
  const Int16 column = Floor256(u), row = Floor256(v);
  index = Fetch(texture, column, row, pass);
  return _mm512_mask_test_epi32_mask(pass, reinterpret_cast<__m512i>(index),
                                     _mm512_set1_epi32(0xFF));
}

template <bool kGrey, bool kNearest, bool kKeep>
__attribute__((always_inline)) inline void DrawSixteen(
    const RowPlanes& s, const CoordinateLimits<Float16>& limits, const uint8_t* texture,
    const Palette& palette, uint16_t* pixels, float* depth, int x, Float16 fx, __mmask16 lanes) {
  Float16 z;
  Int16 index;
  const __mmask16 keep = Texels<kNearest, kKeep>(s, limits, texture, depth, x, fx, lanes, z, index);
  if (keep == 0) return;
  const Words16 texel = palette.Look(index);
  const Words16 r = LightLevels(s.r + s.dr * fx);
  // In 16-bit lanes: every product fits.
  const Words16 colour =
      kGrey ? LightTexelLanes(texel, r, r, r)
            : LightTexelLanes(texel, r, LightLevels(s.g + s.dg * fx), LightLevels(s.b + s.db * fx));
  _mm512_mask_storeu_ps(depth + x, keep, reinterpret_cast<__m512>(z));
  _mm256_mask_storeu_epi16(pixels + x, keep, reinterpret_cast<__m256i>(colour));
}

// Thirty-two pixels as two sixteens up to their texels, then their colours 32 at a time.
template <bool kGrey, bool kNearest, bool kKeep>
__attribute__((always_inline)) inline void DrawThirtyTwo(
    const RowPlanes& s, const CoordinateLimits<Float16>& limits, const uint8_t* texture,
    const Palette& palette, uint16_t* pixels, float* depth, int x, Float16 fx, __mmask32 lanes) {
  const Float16 fx2 = fx + 16.0f;
  Float16 z, z2;
  Int16 index, index2;
  const __mmask16 keep =
      Texels<kNearest, kKeep>(s, limits, texture, depth, x, fx, lanes & 0xFFFF, z, index);
  const __mmask16 keep2 =
      Texels<kNearest, kKeep>(s, limits, texture, depth, x + 16, fx2, lanes >> 16, z2, index2);
  const __mmask32 both = keep | (static_cast<__mmask32>(keep2) << 16);
  if (both == 0) return;
  const Words32 texel =
      reinterpret_cast<Words32>(palette.Look(reinterpret_cast<__m512i>(LowHalves(index, index2))));
  const auto level = [&](float at, float step) {
    return LowHalves(LightLevels32(at + step * fx), LightLevels32(at + step * fx2));
  };
  const Words32 r = level(s.r, s.dr);
  const Words32 colour = kGrey ? LightTexelLanes(texel, r, r, r)
                               : LightTexelLanes(texel, r, level(s.g, s.dg), level(s.b, s.db));
  _mm512_mask_storeu_ps(depth + x, keep, reinterpret_cast<__m512>(z));
  _mm512_mask_storeu_ps(depth + x + 16, keep2, reinterpret_cast<__m512>(z2));
  _mm512_mask_storeu_epi16(pixels + x, both, reinterpret_cast<__m512i>(colour));
}

template <bool kGrey, bool kKeep>
void DrawSpans(const MsiTexturedSpan& span, const MsiSpanRow* rows, int count) {
  // Everything the loop reads is held in locals: the stores to the page and the depth
  // would otherwise make the compiler fetch it again for every pixel.
  const uint8_t* const texture = span.texture;
  const Palette palette(span.palette);
  const CoordinateLimits<Float16> limits = LimitsOf<Float16>(span);
  for (int i = 0; i < count; ++i) {
    const MsiSpanRow& row = rows[i];
    const RowPlanes planes = PlanesOf(span, row);
    uint16_t* const pixels = row.pixels;
    float* const depth = row.depth;
    const int x1 = row.x1;
    const auto draw = [&](auto nearest) {
      int x = row.x0;
      // Columns as floats, stepped exactly (they are whole numbers far below 2^24).
      Float16 fx = Columns16(x);
      for (; x + 31 <= x1; x += 32, fx += 32.0f)
        DrawThirtyTwo<kGrey, nearest(), kKeep>(planes, limits, texture, palette, pixels, depth, x,
                                               fx, 0xFFFFFFFFu);
      const int left = x1 - x + 1;
      if (left > 16) {
        const __mmask32 lanes = static_cast<__mmask32>((uint64_t{1} << left) - 1);
        DrawThirtyTwo<kGrey, nearest(), kKeep>(planes, limits, texture, palette, pixels, depth, x,
                                               fx, lanes);
      } else if (left > 0) {
        const __mmask16 lanes = static_cast<__mmask16>((1u << left) - 1);
        DrawSixteen<kGrey, nearest(), kKeep>(planes, limits, texture, palette, pixels, depth, x, fx,
                                             lanes);
      }
    };
    if (row.nearest)
      draw(std::true_type{});
    else
      draw(std::false_type{});
  }
}

}  // namespace

void MsiDrawTexturedSpansWider(const MsiTexturedSpan& span, const MsiSpanRow* rows, int count) {
  WithSpanFlags(span, [&](auto grey, auto keep) {
    DrawSpans<decltype(grey)::value, decltype(keep)::value>(span, rows, count);
  });
}

}  // namespace pc

#else  // other processors never take the wider loop (MsiWiderSpansSupported is false)

namespace pc {
void MsiDrawTexturedSpansWider(const MsiTexturedSpan&, const MsiSpanRow*, int) {}
}  // namespace pc

#endif
