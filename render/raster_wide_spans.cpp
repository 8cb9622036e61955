// Textured rows sixteen pixels at a time: u and v step in the lanes of one register each,
// and the depth-cue row (256 bytes, four registers) is applied by byte permutes. The texels
// of sixteen pixels mostly lie in a small patch of the page; such a patch is loaded whole
// and picked from by a byte permute, and only wider spreads are gathered texel by texel,
// which costs several times as much. Built with 512-bit vector instructions; see
// raster_spans.h.
#include "render/raster_spans.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <type_traits>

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

// Bytes table[offset] of a 256-byte table in four registers (or of a 128-byte one in the
// first two, for offsets below 128): bit 7 picks the half, the low 7 bits the byte.
template <int kRegisters>
[[gnu::always_inline]] inline __m512i LookUp(const __m512i* table, __m512i offsets) {
  const __m512i low = _mm512_permutex2var_epi8(table[0], offsets, table[1]);
  if constexpr (kRegisters == 2) {
    return low;
  } else {
    const __m512i high = _mm512_permutex2var_epi8(table[2], offsets, table[3]);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(offsets), low, high);
  }
}

// The texels from a patch of the page at `at`: 2^kHeightLog2 page rows from `row` on,
// 2^kWidthLog2 columns from `column` on, neither running past the page's edges. Each lane's
// texel must lie inside the patch.
template <int kWidthLog2, int kHeightLog2>
[[gnu::always_inline]] inline __m128i PatchTexels(const uint8_t* at, int32_t row, int32_t column,
                                                  __m512i u, __m512i v) {
  constexpr int kWidth = 1 << kWidthLog2, kHeight = 1 << kHeightLog2;
  constexpr int kRegisters = kWidth * kHeight / 64, kRowsARegister = 64 / kWidth;
  static_assert(kRegisters == 2 || kRegisters == 4);
  __m512i patch[kRegisters];
  for (int k = 0; k < kRegisters; ++k) {
    const uint8_t* first = at + k * kRowsARegister * 256;
    if constexpr (kWidth == 64) {
      patch[k] = _mm512_loadu_si512(first);
    } else if constexpr (kWidth == 32) {
      patch[k] = _mm512_inserti64x4(
          _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(first))),
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 256)), 1);
    } else {
      static_assert(kWidth == 16);
      const auto piece = [&](int j) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + j * 256));
      };
      __m512i p = _mm512_castsi128_si512(piece(0));
      p = _mm512_inserti32x4(p, piece(1), 1);
      p = _mm512_inserti32x4(p, piece(2), 2);
      patch[k] = _mm512_inserti32x4(p, piece(3), 3);
    }
  }
  // Row and column within the patch, as byte offsets into it.
  const __m512i r = _mm512_sub_epi32(_mm512_srli_epi32(v, 16), _mm512_set1_epi32(row));
  const __m512i c = _mm512_sub_epi32(_mm512_srli_epi32(u, 16), _mm512_set1_epi32(column));
  const __m512i offset = _mm512_ternarylogic_epi32(
      _mm512_slli_epi32(_mm512_and_si512(r, _mm512_set1_epi32(kHeight - 1)), kWidthLog2), c,
      _mm512_set1_epi32(kWidth - 1), 0xF8);
  const __m512i picked =
      LookUp<kRegisters>(patch, _mm512_castsi128_si512(_mm512_cvtepi32_epi8(offset)));
  return _mm512_castsi512_si128(picked);
}

// The patches, cheapest first, by width x height in texels; without one, texels are gathered.
enum class Patch { k64x2, k32x4, k64x4, k16x8, k32x8, k16x16, kNone };

// Which patch holds every texel of 16 pixels (or of `pixels`) stepping by du and dv,
// wherever they start. A step of d crosses at most 15 |d| / 65536 + 1 texel edges in 15
// pixels.
inline Patch PatchFor(int32_t du, int32_t dv, int pixels = 16) {
  const int64_t across = std::abs(static_cast<int64_t>(du)) * (pixels - 1);
  const int64_t down = std::abs(static_cast<int64_t>(dv)) * (pixels - 1);
  const auto fits = [&](int width, int height) {
    return across < (int64_t{width - 1} << 16) && down < (int64_t{height - 1} << 16);
  };
  if (fits(64, 2)) return Patch::k64x2;
  if (fits(32, 4)) return Patch::k32x4;
  if (fits(64, 4)) return Patch::k64x4;
  if (fits(16, 8)) return Patch::k16x8;
  if (fits(32, 8)) return Patch::k32x8;
  if (fits(16, 16)) return Patch::k16x16;
  return Patch::kNone;
}

// The texels of n pixels (1..16) whose u and v start at u0, v0 and step by du, dv (the
// same in the lanes of u and v), in the low n bytes; the patch from PatchFor.
template <int kWidthLog2, int kHeightLog2>
[[gnu::always_inline]] inline __m128i Texels(const uint8_t* page, int n, int32_t u0, int32_t du,
                                             int32_t v0, int32_t dv, __m512i u, __m512i v) {
  if constexpr (kWidthLog2 != 0) {
    constexpr int kWidth = 1 << kWidthLog2, kHeight = 1 << kHeightLog2;
    // The patch starts at the lowest column and row the pixels reach; it must not wrap
    // round the page.
    const int32_t column = ((du >= 0 ? u0 : u0 + du * (n - 1)) >> 16) & 255;
    const int32_t row = ((dv >= 0 ? v0 : v0 + dv * (n - 1)) >> 16) & 255;
    if (column <= 256 - kWidth && row <= 256 - kHeight) {
      return PatchTexels<kWidthLog2, kHeightLog2>(page + row * 256 + column, row, column, u, v);
    }
  }
  return _mm512_cvtepi32_epi8(GatherBytes(FirstLanes(n), TexelIndex(u, v), page));
}

template <int N>
using Int = std::integral_constant<int, N>;

// Calls f with the patch's width and height log2 as compile-time values.
template <typename F>
[[gnu::always_inline]] inline auto WithPatch(Patch patch, F f) {
  switch (patch) {
    case Patch::k64x2:
      return f(Int<6>{}, Int<1>{});
    case Patch::k32x4:
      return f(Int<5>{}, Int<2>{});
    case Patch::k64x4:
      return f(Int<6>{}, Int<2>{});
    case Patch::k16x8:
      return f(Int<4>{}, Int<3>{});
    case Patch::k32x8:
      return f(Int<5>{}, Int<3>{});
    case Patch::k16x16:
      return f(Int<4>{}, Int<4>{});
    default:
      return f(Int<0>{}, Int<0>{});
  }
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

// The first n texels put through one depth-cue row.
template <bool kTransparent>
inline void PutOnShadeRow(uint8_t* dst, int n, __m128i texels, const ShadeRow& shade) {
  const __m512i x = _mm512_castsi128_si512(texels);
  const __m512i low = _mm512_permutex2var_epi8(shade.q0, x, shade.q1);
  const __m512i high = _mm512_permutex2var_epi8(shade.q2, x, shade.q3);
  const __m512i shaded = _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
  __mmask16 lanes = FirstLanes(n);
  if (kTransparent) lanes &= _mm_test_epi8_mask(texels, texels);
  _mm_mask_storeu_epi8(dst, lanes, _mm512_castsi512_si128(shaded));
}

// The first n texels with a shade s stepping by ds across depth-cue rows: each pixel's
// row is gathered.
template <bool kTransparent>
inline void PutAcrossShadeRows(uint8_t* dst, int n, __m128i texels, int32_t s, int32_t ds) {
  const __m512i texel = _mm512_cvtepu8_epi32(texels);
  const __m512i row =
      _mm512_and_si512(_mm512_srai_epi32(Stepped(s, ds), 16), _mm512_set1_epi32(kDepthCueRows - 1));
  const __m512i at = _mm512_or_si512(_mm512_slli_epi32(row, 8), texel);
  __mmask16 lanes = FirstLanes(n);
  const __m512i shaded = GatherBytes(lanes, at, &DepthCueTable[0][0]);
  if (kTransparent) lanes &= _mm_test_epi8_mask(texels, texels);
  _mm_mask_storeu_epi8(dst, lanes, _mm512_cvtepi32_epi8(shaded));
}

// The first n texels with a shade s stepping by ds that moves to the next (or the one
// before) depth-cue row once, somewhere along them: the pixels before the move are put
// through the first row, the rest through the second.
template <bool kTransparent>
inline void PutAcrossTwoShadeRows(uint8_t* dst, int n, __m128i texels, int32_t s, int32_t ds,
                                  int32_t second) {
  const __m512i x = _mm512_castsi128_si512(texels);
  const __mmask64 high_half = _mm512_movepi8_mask(x);
  const ShadeRow a = LoadShadeRow(s);
  const ShadeRow b = LoadShadeRow(second << 16);
  const __m512i on_a = _mm512_mask_blend_epi8(high_half, _mm512_permutex2var_epi8(a.q0, x, a.q1),
                                              _mm512_permutex2var_epi8(a.q2, x, a.q3));
  const __m512i on_b = _mm512_mask_blend_epi8(high_half, _mm512_permutex2var_epi8(b.q0, x, b.q1),
                                              _mm512_permutex2var_epi8(b.q2, x, b.q3));
  const __mmask16 first =
      _mm512_cmpeq_epi32_mask(_mm512_srai_epi32(Stepped(s, ds), 16), _mm512_set1_epi32(s >> 16));
  const __m128i shaded =
      _mm_mask_blend_epi8(first, _mm512_castsi512_si128(on_b), _mm512_castsi512_si128(on_a));
  __mmask16 lanes = FirstLanes(n);
  if (kTransparent) lanes &= _mm_test_epi8_mask(texels, texels);
  _mm_mask_storeu_epi8(dst, lanes, shaded);
}

// n pixels (1..16) whose shade may or may not keep one depth-cue row.
template <bool kTransparent>
inline void PutShaded(uint8_t* dst, int n, __m128i texels, int32_t s, int32_t ds) {
  if (OnOneShadeRow(s, ds, n)) {
    PutOnShadeRow<kTransparent>(dst, n, texels, LoadShadeRow(s));
    return;
  }
  // Mostly the shade moves one row along the pixels, and stays inside 32 bits, so that the
  // lanes' sums are the true ones.
  const int64_t last = s + static_cast<int64_t>(ds) * (n - 1);
  const int64_t rows_moved = (last >> 16) - (s >> 16);
  if ((rows_moved == 1 || rows_moved == -1) && last >= INT32_MIN && last <= INT32_MAX) {
    PutAcrossTwoShadeRows<kTransparent>(dst, n, texels, s, ds, static_cast<int32_t>(last >> 16));
  } else {
    PutAcrossShadeRows<kTransparent>(dst, n, texels, s, ds);
  }
}

template <bool kTransparent, int kWidthLog2, int kHeightLog2>
void OneAffineRow(const AffineRow& r, const uint8_t* page) {
  __m512i u = Stepped(r.u, r.du), v = Stepped(r.v, r.dv);
  const __m512i du = _mm512_set1_epi32(r.du * kLanes), dv = _mm512_set1_epi32(r.dv * kLanes);
  int32_t u0 = r.u, v0 = r.v, s = r.s;
  uint8_t* dst = r.dst;
  const bool one_shade_row = OnOneShadeRow(r.s, r.ds, r.count);
  // The common row keeps one depth-cue row from end to end: it is loaded once.
  const ShadeRow shade = LoadShadeRow(r.s);
  for (int n = r.count; n > 0; n -= kLanes, dst += kLanes) {
    const int here = std::min(n, kLanes);
    const __m128i texels = Texels<kWidthLog2, kHeightLog2>(page, here, u0, r.du, v0, r.dv, u, v);
    if (one_shade_row) {
      PutOnShadeRow<kTransparent>(dst, here, texels, shade);
    } else {
      PutShaded<kTransparent>(dst, here, texels, s, r.ds);
    }
    u = _mm512_add_epi32(u, du);
    v = _mm512_add_epi32(v, dv);
    u0 += r.du * kLanes;
    v0 += r.dv * kLanes;
    s += r.ds * kLanes;
  }
}

template <bool kTransparent>
void AffineRows(const AffineBatch& b, int count, const uint8_t* page) {
  for (int i = 0; i < count; ++i) {
    const AffineRow row{b.dst[i], b.count[i], b.s[i], b.ds[i], b.u[i], b.v[i], b.du[i], b.dv[i]};
    WithPatch(PatchFor(row.du, row.dv), [&](auto width_log2, auto height_log2) {
      OneAffineRow<kTransparent, width_log2(), height_log2()>(row, page);
    });
  }
}

// a / b in the lanes (b >= 1), truncated toward zero as integer division does. Through
// doubles it is exact: |a / b| < 2^31 leaves a rounding error below 2^-22 / b, less than the
// 1 / b that parts a quotient that is not whole from either integer beside it.
inline __m512i DivideLanes(__m512i a, __m512d b_low, __m512d b_high) {
  const __m256i low =
      _mm512_cvttpd_epi32(_mm512_div_pd(_mm512_cvtepi32_pd(_mm512_castsi512_si256(a)), b_low));
  const __m256i high = _mm512_cvttpd_epi32(
      _mm512_div_pd(_mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(a, 1)), b_high));
  return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// The packed lanes of x, stored from `at` on (a whole vector is written).
inline void PutPacked(int32_t* at, __mmask16 lanes, __m512i x) {
  _mm512_storeu_si512(at, _mm512_maskz_compress_epi32(lanes, x));
}

// The texels of n pixels (1..16) as in Texels, from one patch for the first eight and
// another for the rest: a gather costs more than two patches. False, with nothing done,
// when either patch would wrap round the page.
template <int kWidthLog2, int kHeightLog2>
[[gnu::always_inline]] inline bool HalfPatchTexels(const uint8_t* page, int n, int32_t u0,
                                                   int32_t du, int32_t v0, int32_t dv, __m512i u,
                                                   __m512i v, __m128i* texels) {
  constexpr int kWidth = 1 << kWidthLog2, kHeight = 1 << kHeightLog2, kHalf = kLanes / 2;
  const auto lowest = [](int32_t from, int32_t d, int count) {
    return ((d >= 0 ? from : from + d * (count - 1)) >> 16) & 255;
  };
  const int first = std::min(n, kHalf), rest = std::max(n - kHalf, 1);
  const int32_t u_half = u0 + du * kHalf, v_half = v0 + dv * kHalf;
  const int32_t column0 = lowest(u0, du, first), row0 = lowest(v0, dv, first);
  const int32_t column1 = lowest(u_half, du, rest), row1 = lowest(v_half, dv, rest);
  if (std::max(column0, column1) > 256 - kWidth || std::max(row0, row1) > 256 - kHeight) {
    return false;
  }
  const __m128i low =
      PatchTexels<kWidthLog2, kHeightLog2>(page + row0 * 256 + column0, row0, column0, u, v);
  if (n <= kHalf) {
    *texels = low;
    return true;
  }
  const __m128i high =
      PatchTexels<kWidthLog2, kHeightLog2>(page + row1 * 256 + column1, row1, column1, u, v);
  *texels = _mm_mask_blend_epi8(0xFF00, low, high);
  return true;
}

// n pixels (1..16) of a perspective run.
template <bool kTransparent>
[[gnu::always_inline]] inline __m128i RunTexels(const uint8_t* page, int n, int32_t u0, int32_t du,
                                                int32_t v0, int32_t dv) {
  const __m512i u = Stepped(u0, du), v = Stepped(v0, dv);
  const Patch patch = PatchFor(du, dv);
  if (patch == Patch::kNone) {
    __m128i texels;
    const bool halved =
        WithPatch(PatchFor(du, dv, 8), [&](auto width_log2, auto height_log2) -> bool {
          if constexpr (width_log2() == 0) {
            return false;
          } else {
            return HalfPatchTexels<width_log2(), height_log2()>(page, n, u0, du, v0, dv, u, v,
                                                                &texels);
          }
        });
    if (halved) return texels;
  }
  return WithPatch(patch, [&](auto width_log2, auto height_log2) {
    return Texels<width_log2(), height_log2()>(page, n, u0, du, v0, dv, u, v);
  });
}

template <bool kTransparent>
void PerspectiveRows(const PlannedRow* rows, int count, const RunEnd* ends, const uint8_t* page) {
  for (int i = 0; i < count; ++i) {
    const PlannedRow& p = rows[i];
    const RunEnd* e = ends + p.first_end;
    const RunEnd* const final_end = ends + p.last_end;
    uint8_t* dst = p.dst;
    int32_t s = p.s;
    const bool one_shade_row = OnOneShadeRow(s, p.ds, p.count);
    const ShadeRow shade = LoadShadeRow(s);
    const auto run = [&](int here, int32_t du, int32_t dv) {
      const __m128i texels = RunTexels<kTransparent>(page, here, e[0].u, du, e[0].v, dv);
      if (one_shade_row) {
        PutOnShadeRow<kTransparent>(dst, here, texels, shade);
      } else {
        PutShaded<kTransparent>(dst, here, texels, s, p.ds);
      }
    };
    // Whole runs step by a sixteenth of the way between their ends; the last run, whole or
    // not, divides the way by its own length.
    int n = p.count;
    for (; n > kLanes; n -= kLanes, dst += kLanes, e += p.end_step, s += p.ds * kLanes) {
      const RunEnd to = e[p.end_step];
      run(kLanes, (to.u - e[0].u) >> 4, (to.v - e[0].v) >> 4);
    }
    run(n, (final_end->u - e[0].u) / n, (final_end->v - e[0].v) / n);
  }
}

}  // namespace

// Sixteen rows of the edge table at a time, clipped and divided in the lanes; the rows with
// something to draw are packed into the batch.
int PlanAffineRowsWide(const AffineEdges& edges, int row, int bottom, int width,
                       AffineBatch* batch, int* row_count) {
  const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi32(1);
  const __m512i window = _mm512_set1_epi32(width);
  int planned = 0;
  while (row < bottom && planned < kPlannedRows) {
    const int n = std::min(bottom - row, kLanes);
    const __mmask16 lanes = FirstLanes(n);
    const auto field = [&](const int32_t* f) { return _mm512_maskz_loadu_epi32(lanes, f + row); };
    const __m512i xl = _mm512_srai_epi32(field(edges.left_x), 16);
    const __m512i xr = _mm512_srai_epi32(field(edges.right_x), 16);
    __mmask16 drawn = _mm512_mask_cmpgt_epi32_mask(lanes, xr, xl);
    drawn = _mm512_mask_cmpgt_epi32_mask(drawn, xr, zero);
    drawn = _mm512_mask_cmplt_epi32_mask(drawn, xl, window);
    // Rows are planned until the batch is full: the drawn lanes past that wait for the next.
    int next = row + n;
    const int room = kPlannedRows - planned;
    if (__builtin_popcount(drawn) > room) {
      unsigned kept = 0;
      for (int k = 0; k < room; ++k) {
        const unsigned rest = drawn & ~kept;
        kept |= rest & (0u - rest);
      }
      drawn = static_cast<__mmask16>(kept);
      next = row + 32 - __builtin_clz(drawn);
    }
    if (drawn != 0) {
      const __m512i skipped = _mm512_max_epi32(_mm512_sub_epi32(zero, xl), zero);
      const __m512i left = _mm512_add_epi32(xl, skipped);
      const __m512i span = _mm512_mask_mov_epi32(one, drawn, _mm512_sub_epi32(xr, xl));
      const __m512d span_low = _mm512_cvtepi32_pd(_mm512_castsi512_si256(span));
      const __m512d span_high = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(span, 1));
      const auto plan = [&](const int32_t* left_end, const int32_t* right_end, int32_t* start,
                            int32_t* step) {
        const __m512i from = field(left_end);
        const __m512i d =
            DivideLanes(_mm512_sub_epi32(field(right_end), from), span_low, span_high);
        PutPacked(step + planned, drawn, d);
        PutPacked(start + planned, drawn, _mm512_add_epi32(from, _mm512_mullo_epi32(skipped, d)));
      };
      plan(edges.left_shade, edges.right_shade, batch->s, batch->ds);
      plan(edges.left_u, edges.right_u, batch->u, batch->du);
      plan(edges.left_v, edges.right_v, batch->v, batch->dv);
      PutPacked(batch->row + planned, drawn, _mm512_add_epi32(_mm512_set1_epi32(row), Lanes()));
      PutPacked(batch->xl + planned, drawn, left);
      PutPacked(batch->count + planned, drawn,
                _mm512_sub_epi32(_mm512_min_epi32(xr, window), left));
      planned += __builtin_popcount(drawn);
    }
    row = next;
  }
  *row_count = planned;
  return row;
}

// Sixteen rows of the edge table at a time as the plain planning does them one by one: the
// same float operations in the same order, lane by lane, so the same roundings. The k-th
// end of lane j goes to 16 k + j; the last end of every lane to the group's last sixteen
// places, whatever its run count.
int PlanPerspectiveRowsWide(const PerspectiveEdges& edges, int row, int bottom, int width,
                            uint8_t* origin, ptrdiff_t pitch, float* uq, float* vq, float* q,
                            PlannedRow* rows, int* row_count, int* ends_used) {
  const __m512i zero = _mm512_setzero_si512(), one = _mm512_set1_epi32(1);
  const __m512i window = _mm512_set1_epi32(width);
  int planned = 0, used = 0;
  while (row < bottom && planned <= kPlannedRows - kLanes) {
    const int n = std::min(bottom - row, kLanes);
    const __mmask16 lanes = FirstLanes(n);
    const auto field = [&](const int32_t* f) { return _mm512_maskz_loadu_epi32(lanes, f + row); };
    const auto float_field = [&](const float* f) { return _mm512_maskz_loadu_ps(lanes, f + row); };
    const __m512i xl = _mm512_srai_epi32(field(edges.left_x), 16);
    const __m512i xr = _mm512_srai_epi32(field(edges.right_x), 16);
    __mmask16 drawn = _mm512_mask_cmpgt_epi32_mask(lanes, xr, xl);
    drawn = _mm512_mask_cmpgt_epi32_mask(drawn, xr, zero);
    drawn = _mm512_mask_cmplt_epi32_mask(drawn, xl, window);
    if (drawn == 0) {
      row += n;
      continue;
    }
    const __m512i skipped = _mm512_max_epi32(_mm512_sub_epi32(zero, xl), zero);
    const __m512i left = _mm512_add_epi32(xl, skipped);
    const __m512i pixels =
        _mm512_mask_mov_epi32(one, drawn, _mm512_sub_epi32(_mm512_min_epi32(xr, window), left));
    const __m512i whole = _mm512_srli_epi32(_mm512_sub_epi32(pixels, one), 4);
    const int most_whole = _mm512_reduce_max_epi32(whole);
    const int need = kLanes * (most_whole + 2);
    if (used > 0 && used + need > kWideBatchEnds) break;
    const __m512i span = _mm512_mask_mov_epi32(one, drawn, _mm512_sub_epi32(xr, xl));
    const __m512 fw = _mm512_cvtepi32_ps(span);
    const __m512 skip = _mm512_cvtepi32_ps(skipped);
    const __m512 sixteen = _mm512_set1_ps(16.0f);
    struct Attribute {
      __m512 at, step, run_step, right;
      float* out;
    };
    const auto attribute = [&](const float* left_end, const float* right_end, float* out) {
      const __m512 l = float_field(left_end), r = float_field(right_end);
      const __m512 d = _mm512_div_ps(_mm512_sub_ps(r, l), fw);
      return Attribute{_mm512_add_ps(l, _mm512_mul_ps(d, skip)), d, _mm512_mul_ps(d, sixteen), r,
                       out + used};
    };
    Attribute a[3] = {attribute(edges.left_uq, edges.right_uq, uq),
                      attribute(edges.left_vq, edges.right_vq, vq),
                      attribute(edges.left_q, edges.right_q, q)};
    for (Attribute& t : a) _mm512_storeu_ps(t.out, t.at);
    // Each lane's sums stop at its own last whole run.
    for (int k = 1; k <= most_whole; ++k) {
      const __mmask16 more = _mm512_cmpge_epi32_mask(whole, _mm512_set1_epi32(k));
      for (Attribute& t : a) {
        t.at = _mm512_mask_add_ps(t.at, more, t.at, t.run_step);
        _mm512_storeu_ps(t.out + k * kLanes, t.at);
      }
    }
    // The last end lies on the row's right end, unless the window cut the row there.
    const __mmask16 cut = _mm512_cmpgt_epi32_mask(xr, window);
    const __m512 rest = _mm512_cvtepi32_ps(_mm512_sub_epi32(pixels, _mm512_slli_epi32(whole, 4)));
    const int last = used + (most_whole + 1) * kLanes;
    for (Attribute& t : a) {
      const __m512 at_cut = _mm512_add_ps(t.at, _mm512_mul_ps(t.step, rest));
      _mm512_storeu_ps(t.out + (last - used), _mm512_mask_blend_ps(cut, t.right, at_cut));
    }
    // The shade steps as integers divide.
    const __m512i left_shade = field(edges.left_shade);
    const __m512d span_low = _mm512_cvtepi32_pd(_mm512_castsi512_si256(span));
    const __m512d span_high = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(span, 1));
    const __m512i ds =
        DivideLanes(_mm512_sub_epi32(field(edges.right_shade), left_shade), span_low, span_high);
    const __m512i s = _mm512_add_epi32(left_shade, _mm512_mullo_epi32(skipped, ds));
    alignas(64) int32_t lane_left[kLanes], lane_pixels[kLanes], lane_s[kLanes], lane_ds[kLanes];
    _mm512_store_si512(lane_left, left);
    _mm512_store_si512(lane_pixels, pixels);
    _mm512_store_si512(lane_s, s);
    _mm512_store_si512(lane_ds, ds);
    for (unsigned m = drawn; m != 0; m &= m - 1) {
      const int j = __builtin_ctz(m);
      rows[planned++] = PlannedRow{origin + static_cast<ptrdiff_t>(row + j) * pitch + lane_left[j],
                                   lane_pixels[j], lane_s[j], lane_ds[j], used + j, kLanes,
                                   last + j};
    }
    used += need;
    row += n;
  }
  *row_count = planned;
  *ends_used = used;
  return row;
}

// The converter answers the lowest integer for NaN and out of range, so only a positive
// overflow is turned to the highest.
inline __m512i TruncateFloats(__m512 f) {
  const __m512i i = _mm512_cvttps_epi32(f);
  const __mmask16 high = _mm512_mask_cmp_ps_mask(
      _mm512_cmpeq_epi32_mask(i, _mm512_set1_epi32(INT32_MIN)), f, _mm512_setzero_ps(), _CMP_GT_OQ);
  return _mm512_mask_mov_epi32(i, high, _mm512_set1_epi32(INT32_MAX));
}

int DivideEndsWide(const float* uq, const float* vq, const float* q, RunEnd* ends, int count) {
  static_assert(sizeof(RunEnd) == 8);
  const __m512i first = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const __m512i second = _mm512_add_epi32(first, _mm512_set1_epi32(8));
  int k = 0;
  for (; k + kLanes <= count; k += kLanes) {
    const __m512 qs = _mm512_loadu_ps(q + k);
    const __m512i u = TruncateFloats(_mm512_div_ps(_mm512_loadu_ps(uq + k), qs));
    const __m512i v = TruncateFloats(_mm512_div_ps(_mm512_loadu_ps(vq + k), qs));
    int32_t* out = reinterpret_cast<int32_t*>(ends + k);
    _mm512_storeu_si512(out, _mm512_permutex2var_epi32(u, first, v));
    _mm512_storeu_si512(out + kLanes, _mm512_permutex2var_epi32(u, second, v));
  }
  return k;
}

void DrawAffineRowsWide(const AffineBatch& rows, int count, const uint8_t* page, bool transparent) {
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
