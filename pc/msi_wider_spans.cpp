// Built with 512-bit vector instructions (with their byte and word forms). Nothing here may
// be an inline function or a template another file also uses: the linker could keep this
// file's copy for all callers, and processors without those instructions would then meet
// them.
#include "pc/msi_wide_spans.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <type_traits>

namespace pc {
namespace {

using Float16 = float __attribute__((vector_size(64)));
using Int16 = int32_t __attribute__((vector_size(64)));
using Words16 = uint16_t __attribute__((vector_size(32)));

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
  Words16 Look(Int16 index) const {
    const __m512i at = reinterpret_cast<__m512i>(index);
    const __m512i q0 = _mm512_permutex2var_epi16(part[0], at, part[1]);
    const __m512i q1 = _mm512_permutex2var_epi16(part[2], at, part[3]);
    const __m512i q2 = _mm512_permutex2var_epi16(part[4], at, part[5]);
    const __m512i q3 = _mm512_permutex2var_epi16(part[6], at, part[7]);
    const __mmask32 high = _mm512_test_epi16_mask(at, _mm512_set1_epi16(64));
    const __mmask32 top = _mm512_test_epi16_mask(at, _mm512_set1_epi16(128));
    const __m512i low = _mm512_mask_blend_epi16(high, q0, q1);
    const __m512i up = _mm512_mask_blend_epi16(high, q2, q3);
    return Words(reinterpret_cast<Int16>(_mm512_mask_blend_epi16(top, low, up)));
  }
};

// MsiLightTexel in 16-bit lanes: every product fits.
Words16 Light(Words16 texel, Words16 r, Words16 g, Words16 b) {
  const Words16 red = ((texel >> 11) * r) >> 8;
  const Words16 green = (((texel >> 5) & 63) * g) >> 8;
  const Words16 blue = ((texel & 31) * b) >> 8;
  return (red << 11) | (green << 5) | blue;
}

// A row's planes: each one's value at the row's column 0 and its step.
struct RowPlanes {
  float z, w, u, v, r, g, b;
  float dz, dw, du, dv, dr, dg, db;
};

// c * 256 rounded down, for coordinates small enough to convert without checks: the
// conversion itself rounds down.
Int16 Floor256(Float16 c) {
  const __m512 t = reinterpret_cast<__m512>(c * 256.0f);
  return reinterpret_cast<Int16>(
      _mm512_maskz_cvt_roundps_epi32(0xFFFF, t, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC));
}

// The light level (0..256) of light values: below 0 or not a number is 0, as the plain
// rule has it (the maximum answers its second operand when either is not a number).
Words16 LightLevels(Float16 light) {
  const __m512 l = _mm512_maskz_min_ps(
      0xFFFF, _mm512_maskz_max_ps(0xFFFF, reinterpret_cast<__m512>(light), _mm512_setzero_ps()),
      _mm512_set1_ps(256.0f));
  return Words(reinterpret_cast<Int16>(_mm512_maskz_cvttps_epi32(0xFFFF, l)));
}

template <bool kGrey, bool kNearest>
__attribute__((always_inline)) inline void DrawSixteen(const RowPlanes& s, const uint8_t* texture,
                                                       const Palette& palette, uint16_t* pixels,
                                                       float* depth, int x, Float16 fx,
                                                       __mmask16 lanes) {
  const Float16 z = s.z + s.dz * fx;
  __mmask16 pass = lanes;
  if (!kNearest) {
    const __m512 stored = _mm512_maskz_loadu_ps(lanes, depth + x);
    // Lanes past the span hold nothing and pass nothing; a stored NaN passes nothing either.
    pass = _mm512_mask_cmp_ps_mask(lanes, reinterpret_cast<__m512>(z), stored, _CMP_GE_OQ);
    if (pass == 0) return;
  }
  const Float16 inverse = 1.0f / (s.w + s.dw * fx);
  const Int16 column = Floor256((s.u + s.du * fx) * inverse);
  const Int16 row = Floor256((s.v + s.dv * fx) * inverse);
  // Each texel is read as the 32-bit word holding it from the page's start, so that no
  // read leaves the page, and shifted down to the low byte. Lanes that failed read nothing.
  const Int16 word = ((row << 8) & 0xFF00) | (column & 0xFC);
  const Int16 read = reinterpret_cast<Int16>(_mm512_mask_i32gather_epi32(
      _mm512_setzero_si512(), pass, reinterpret_cast<__m512i>(word), texture, 1));
  // The index is the low byte; what lies above it is never looked at.
  const Int16 index = read >> ((column & 3) << 3);
  const __mmask16 keep =
      _mm512_mask_test_epi32_mask(pass, reinterpret_cast<__m512i>(index), _mm512_set1_epi32(0xFF));
  if (keep == 0) return;
  const Words16 texel = palette.Look(index);
  const Words16 r = LightLevels(s.r + s.dr * fx);
  const Words16 colour = kGrey ? Light(texel, r, r, r)
                               : Light(texel, r, LightLevels(s.g + s.dg * fx),
                                       LightLevels(s.b + s.db * fx));
  _mm512_mask_storeu_ps(depth + x, keep, reinterpret_cast<__m512>(z));
  _mm256_mask_storeu_epi16(pixels + x, keep, reinterpret_cast<__m256i>(colour));
}

template <bool kGrey>
void DrawSpans(const MsiTexturedSpan& span, const MsiSpanRow* rows, int count) {
  // Everything the loop reads is held in locals: the stores to the page and the depth
  // would otherwise make the compiler fetch it again for every pixel.
  const uint8_t* const texture = span.texture;
  const Palette palette(span.palette);
  for (int i = 0; i < count; ++i) {
    const MsiSpanRow& row = rows[i];
    const RowPlanes planes{row.z,   row.w,   row.u,   row.v,   row.r,   row.g,   row.b,
                           span.dz, span.dw, span.du, span.dv, span.dr, span.dg, span.db};
    uint16_t* const pixels = row.pixels;
    float* const depth = row.depth;
    const int x1 = row.x1;
    const auto draw = [&](auto nearest) {
      int x = row.x0;
      // Columns as floats, stepped exactly (they are whole numbers far below 2^24).
      Float16 fx = Columns16(x);
      for (; x + 15 <= x1; x += 16, fx += 16.0f)
        DrawSixteen<kGrey, nearest()>(planes, texture, palette, pixels, depth, x, fx, 0xFFFF);
      if (x <= x1) {
        const __mmask16 lanes = static_cast<__mmask16>((1u << (x1 - x + 1)) - 1);
        DrawSixteen<kGrey, nearest()>(planes, texture, palette, pixels, depth, x, fx, lanes);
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
  if (span.grey)
    DrawSpans<true>(span, rows, count);
  else
    DrawSpans<false>(span, rows, count);
}

}  // namespace pc

#else  // other processors never take the wider loop (MsiWiderSpansSupported is false)

namespace pc {
void MsiDrawTexturedSpansWider(const MsiTexturedSpan&, const MsiSpanRow*, int) {}
}  // namespace pc

#endif
