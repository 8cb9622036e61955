// Built with 512-bit vector instructions (with their byte and word forms). Nothing here may
// be an inline function or a template another file also uses: the linker could keep this
// file's copy for all callers, and processors without those instructions would then meet
// them.
#include "pc/msi_wide_spans.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <type_traits>

#include "pc/msi_lanes.h"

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

// The byte at each index of a table, read as the 32-bit word holding it from the table's
// start, so that no read leaves a table whose size is a multiple of four. Lanes outside
// `lanes` read nothing and hold 0.
Int16 GatherBytes(const uint8_t* table, Int16 index, __mmask16 lanes) {
  const Int16 words = reinterpret_cast<Int16>(_mm512_mask_i32gather_epi32(
      _mm512_setzero_si512(), lanes, reinterpret_cast<__m512i>(index & ~3), table, 1));
  return (words >> ((index & 3) << 3)) & 0xFF;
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

// The texel columns or rows of coordinates small enough to convert without checks: the
// conversion itself rounds down.
Int16 Texels(Float16 c) {
  const __m512 t = reinterpret_cast<__m512>(c * 256.0f);
  return reinterpret_cast<Int16>(
             _mm512_maskz_cvt_roundps_epi32(0xFFFF, t, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC)) &
         255;
}

template <bool kGrey, bool kNearest>
__attribute__((always_inline)) inline void DrawSixteen(const RowPlanes& s, const uint8_t* texture, const Palette& palette,
                 uint16_t* pixels, float* depth, int x, __mmask16 lanes) {
  const Float16 fx = Columns16(x);
  const Float16 z = s.z + s.dz * fx;
  __mmask16 pass = lanes;
  if (!kNearest) {
    const __m512 stored = _mm512_maskz_loadu_ps(lanes, depth + x);
    // Lanes past the span hold nothing and pass nothing; a stored NaN passes nothing either.
    pass = _mm512_mask_cmp_ps_mask(lanes, reinterpret_cast<__m512>(z), stored, _CMP_GE_OQ);
    if (pass == 0) return;
  }
  const Float16 inverse = 1.0f / (s.w + s.dw * fx);
  const Int16 at = (Texels((s.v + s.dv * fx) * inverse) << 8) | Texels((s.u + s.du * fx) * inverse);
  const Int16 index = GatherBytes(texture, at, pass);
  const __mmask16 keep = _mm512_mask_test_epi32_mask(pass, reinterpret_cast<__m512i>(index),
                                                     reinterpret_cast<__m512i>(index));
  if (keep == 0) return;
  const Words16 texel = palette.Look(index);
  const Words16 r = Words(LightLevelLanes<Float16, Int16>(s.r + s.dr * fx));
  const Words16 colour =
      kGrey ? Light(texel, r, r, r)
            : Light(texel, r, Words(LightLevelLanes<Float16, Int16>(s.g + s.dg * fx)),
                    Words(LightLevelLanes<Float16, Int16>(s.b + s.db * fx)));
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
      for (; x + 15 <= x1; x += 16)
        DrawSixteen<kGrey, nearest()>(planes, texture, palette, pixels, depth, x, 0xFFFF);
      if (x <= x1) {
        const __mmask16 lanes = static_cast<__mmask16>((1u << (x1 - x + 1)) - 1);
        DrawSixteen<kGrey, nearest()>(planes, texture, palette, pixels, depth, x, lanes);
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
