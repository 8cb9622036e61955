// Textured rows sixteen pixels at a time: u and v step in the lanes of one register each,
// the texels come in by one gather, and the depth-cue row (256 bytes, four registers) is
// applied by byte permutes. Built with 512-bit vector instructions; see raster_spans.h.
#include "render/raster_spans.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include "world/level_data.h"

// This compiler's vector headers fill unused lanes from registers they call uninitialised,
// and then warn about their own placeholders.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

namespace {

constexpr int kLanes = 16;

inline __m512i Lanes() {
  return _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// from, from + step, from + 2 step ... in the lanes, wrapping as 32-bit sums do.
inline __m512i Stepped(int32_t from, int32_t step) {
  return _mm512_add_epi32(_mm512_set1_epi32(from),
                          _mm512_mullo_epi32(Lanes(), _mm512_set1_epi32(step)));
}

inline __mmask16 FirstLanes(int n) {
  return static_cast<__mmask16>((1u << n) - 1);
}

// ((v >> 16) & 255) x 256 + ((u >> 16) & 255): the page wraps at 256 both ways.
inline __m512i TexelIndex(__m512i u, __m512i v) {
  return _mm512_ternarylogic_epi32(_mm512_set1_epi32(0xFF00), _mm512_srli_epi32(v, 8),
                                   _mm512_srli_epi32(u, 16), 0xCA);
}

// table[index] in the low byte of each lane (the bytes above are left over). Each lane
// reads the aligned word holding its byte, so no read runs past the table's end.
inline __m512i GatherBytes(__mmask16 lanes, __m512i index, const uint8_t* table) {
  const __m512i three = _mm512_set1_epi32(3);
  const __m512i word = _mm512_andnot_si512(three, index);
  const __m512i shift = _mm512_slli_epi32(_mm512_and_si512(index, three), 3);
  const __m512i got = _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), lanes, word, table, 1);
  return _mm512_srlv_epi32(got, shift);
}

// One depth-cue row in registers: a colour's bit 7 picks the half, its low 7 bits the byte.
struct ShadeRow {
  __m512i q0, q1, q2, q3;
};
inline ShadeRow LoadShadeRow(int32_t s) {
  const uint8_t* row = DepthCueTable[(s >> 16) & (kDepthCueRows - 1)];
  return ShadeRow{_mm512_loadu_si512(row), _mm512_loadu_si512(row + 64),
                  _mm512_loadu_si512(row + 128), _mm512_loadu_si512(row + 192)};
}

// Up to 16 pixels through one depth-cue row.
template <bool kTransparent>
inline void PutOnShadeRow(uint8_t* dst, __mmask16 lanes, __m512i u, __m512i v, const uint8_t* page,
                          const ShadeRow& shade) {
  const __m128i texels = _mm512_cvtepi32_epi8(GatherBytes(lanes, TexelIndex(u, v), page));
  const __m512i x = _mm512_castsi128_si512(texels);
  const __m512i low = _mm512_permutex2var_epi8(shade.q0, x, shade.q1);
  const __m512i high = _mm512_permutex2var_epi8(shade.q2, x, shade.q3);
  const __m512i shaded = _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
  if (kTransparent) lanes &= _mm_test_epi8_mask(texels, texels);
  _mm_mask_storeu_epi8(dst, lanes, _mm512_castsi512_si128(shaded));
}

// Up to 16 pixels whose shade s crosses depth-cue rows: each pixel's row is gathered.
template <bool kTransparent>
inline void PutAcrossShadeRows(uint8_t* dst, __mmask16 lanes, __m512i u, __m512i v,
                               const uint8_t* page, __m512i s) {
  const __m512i texel =
      _mm512_and_si512(GatherBytes(lanes, TexelIndex(u, v), page), _mm512_set1_epi32(0xFF));
  const __m512i row =
      _mm512_and_si512(_mm512_srai_epi32(s, 16), _mm512_set1_epi32(kDepthCueRows - 1));
  const __m512i at = _mm512_or_si512(_mm512_slli_epi32(row, 8), texel);
  const __m512i shaded = GatherBytes(lanes, at, &DepthCueTable[0][0]);
  if (kTransparent) lanes &= _mm512_test_epi32_mask(texel, texel);
  _mm_mask_storeu_epi8(dst, lanes, _mm512_cvtepi32_epi8(shaded));
}

// n pixels (1..16) from dst with u, v in the lanes and the first one's shade s.
template <bool kTransparent>
inline void PutPixels(uint8_t* dst, int n, __m512i u, __m512i v, const uint8_t* page, int32_t s,
                      int32_t ds) {
  const __mmask16 lanes = FirstLanes(n);
  if (OnOneShadeRow(s, ds, n)) {
    PutOnShadeRow<kTransparent>(dst, lanes, u, v, page, LoadShadeRow(s));
  } else {
    PutAcrossShadeRows<kTransparent>(dst, lanes, u, v, page, Stepped(s, ds));
  }
}

template <bool kTransparent>
void AffineRows(const AffineRow* rows, int count, const uint8_t* page) {
  for (int i = 0; i < count; ++i) {
    const AffineRow& r = rows[i];
    __m512i u = Stepped(r.u, r.du), v = Stepped(r.v, r.dv);
    const __m512i du = _mm512_set1_epi32(r.du * kLanes), dv = _mm512_set1_epi32(r.dv * kLanes);
    uint8_t* dst = r.dst;
    int n = r.count;
    if (OnOneShadeRow(r.s, r.ds, n)) {
      // The common row: one depth-cue row from end to end, loaded once.
      const ShadeRow shade = LoadShadeRow(r.s);
      for (; n > kLanes; n -= kLanes, dst += kLanes) {
        PutOnShadeRow<kTransparent>(dst, 0xFFFF, u, v, page, shade);
        u = _mm512_add_epi32(u, du);
        v = _mm512_add_epi32(v, dv);
      }
      PutOnShadeRow<kTransparent>(dst, FirstLanes(n), u, v, page, shade);
      continue;
    }
    int32_t s = r.s;
    for (; n > kLanes; n -= kLanes, dst += kLanes, s += r.ds * kLanes) {
      PutPixels<kTransparent>(dst, kLanes, u, v, page, s, r.ds);
      u = _mm512_add_epi32(u, du);
      v = _mm512_add_epi32(v, dv);
    }
    PutPixels<kTransparent>(dst, n, u, v, page, s, r.ds);
  }
}

template <bool kTransparent>
void PerspectiveRows(const PlannedRow* rows, int count, const RunEnd* ends, const uint8_t* page) {
  for (int i = 0; i < count; ++i) {
    const PlannedRow& p = rows[i];
    const RunEnd* e = ends + p.first_end;
    uint8_t* dst = p.dst;
    int n = p.count;
    int32_t s = p.s;
    const bool one_shade_row = OnOneShadeRow(s, p.ds, n);
    const ShadeRow shade = LoadShadeRow(s);
    // Whole runs step by a sixteenth of the way between their ends; the last run, whole
    // or not, divides the way by its own length.
    for (; n > kLanes; n -= kLanes, dst += kLanes, ++e, s += p.ds * kLanes) {
      const __m512i u = Stepped(e[0].u, (e[1].u - e[0].u) >> 4);
      const __m512i v = Stepped(e[0].v, (e[1].v - e[0].v) >> 4);
      if (one_shade_row) {
        PutOnShadeRow<kTransparent>(dst, 0xFFFF, u, v, page, shade);
      } else {
        PutPixels<kTransparent>(dst, kLanes, u, v, page, s, p.ds);
      }
    }
    const __m512i u = Stepped(e[0].u, (e[1].u - e[0].u) / n);
    const __m512i v = Stepped(e[0].v, (e[1].v - e[0].v) / n);
    if (one_shade_row) {
      PutOnShadeRow<kTransparent>(dst, FirstLanes(n), u, v, page, shade);
    } else {
      PutPixels<kTransparent>(dst, n, u, v, page, s, p.ds);
    }
  }
}

}  // namespace

void DrawAffineRowsWide(const AffineRow* rows, int count, const uint8_t* page, bool transparent) {
  if (transparent) {
    AffineRows<true>(rows, count, page);
  } else {
    AffineRows<false>(rows, count, page);
  }
}

void DrawPerspectiveRowsWide(const PlannedRow* rows, int count, const RunEnd* ends,
                             const uint8_t* page, bool transparent) {
  if (transparent) {
    PerspectiveRows<true>(rows, count, ends, page);
  } else {
    PerspectiveRows<false>(rows, count, ends, page);
  }
}

#endif
