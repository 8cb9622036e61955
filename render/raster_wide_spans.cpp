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
#include <array>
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

// The texels from a patch of the page at `at`, 2^kHeightLog2 page rows by 2^kWidthLog2
// columns, not running past the page's edges, at row r and column c of the patch in the
// lanes (taken modulo the patch's height and width).
template <int kWidthLog2, int kHeightLog2>
[[gnu::always_inline]] inline __m128i PickFromPatch(const uint8_t* at, __m512i r, __m512i c) {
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
  const __m512i offset = _mm512_ternarylogic_epi32(
      _mm512_slli_epi32(_mm512_and_si512(r, _mm512_set1_epi32(kHeight - 1)), kWidthLog2), c,
      _mm512_set1_epi32(kWidth - 1), 0xF8);
  const __m512i picked =
      LookUp<kRegisters>(patch, _mm512_castsi128_si512(_mm512_cvtepi32_epi8(offset)));
  return _mm512_castsi512_si128(picked);
}

// The texels from a patch of the page at `at`: 2^kHeightLog2 page rows from `row` on,
// 2^kWidthLog2 columns from `column` on, neither running past the page's edges. Each lane's
// texel must lie inside the patch.
template <int kWidthLog2, int kHeightLog2>
[[gnu::always_inline]] inline __m128i PatchTexels(const uint8_t* at, int32_t row, int32_t column,
                                                  __m512i u, __m512i v) {
  return PickFromPatch<kWidthLog2, kHeightLog2>(
      at, _mm512_sub_epi32(_mm512_srli_epi32(v, 16), _mm512_set1_epi32(row)),
      _mm512_sub_epi32(_mm512_srli_epi32(u, 16), _mm512_set1_epi32(column)));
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

static_assert(static_cast<int32_t>(Patch::kNone) == kSlowRun && kHalfPatches > kSlowRun);

// Width and height of each patch, in the order of Patch.
constexpr int kPatchWidth[] = {64, 32, 64, 16, 32, 16};
constexpr int kPatchHeight[] = {2, 4, 4, 8, 8, 16};

// For each plan kind, the highest first column (or row) its patch may start at and stay on
// the page; -1, below every column, for slow runs and kinds past the last.
constexpr std::array<int32_t, kLanes> FirstLimits(const int (&extent)[6]) {
  std::array<int32_t, kLanes> limits{};
  limits.fill(-1);
  for (int k = 0; k < 6; ++k) limits[kWholePatches + k] = limits[kHalfPatches + k] = 256 - extent[k];
  return limits;
}
constexpr std::array<int32_t, kLanes> kColumnLimits = FirstLimits(kPatchWidth);
constexpr std::array<int32_t, kLanes> kRowLimits = FirstLimits(kPatchHeight);

// The texels of n pixels (1..16) of the run planned at m.
template <bool kTransparent>
[[gnu::always_inline]] inline __m128i PlannedTexels(const uint8_t* page, int n,
                                                    const RunPlans& plans, int m) {
  const int32_t u = plans.u[m], v = plans.v[m], du = plans.du[m], dv = plans.dv[m];
  const int32_t at = plans.at[m];
  // Row and column from the (first) patch's corner.
  const auto row = [&] { return _mm512_srli_epi32(Stepped(v, dv), 16); };
  const auto column = [&] { return _mm512_srli_epi32(Stepped(u, du), 16); };
  const auto whole = [&](auto width_log2, auto height_log2) {
    return PickFromPatch<width_log2(), height_log2()>(page + at, row(), column());
  };
  const auto halves = [&](auto width_log2, auto height_log2) {
    // The second half's rows and columns count from its own patch's corner.
    const int32_t second = plans.second_at[m];
    const __m512i r = _mm512_mask_sub_epi32(row(), 0xFF00, row(),
                                            _mm512_set1_epi32((second >> 8) - (at >> 8)));
    const __m512i c = _mm512_mask_sub_epi32(column(), 0xFF00, column(),
                                            _mm512_set1_epi32((second & 255) - (at & 255)));
    const __m128i low = PickFromPatch<width_log2(), height_log2()>(page + at, r, c);
    const __m128i high = PickFromPatch<width_log2(), height_log2()>(page + second, r, c);
    return _mm_mask_blend_epi8(0xFF00, low, high);
  };
  switch (plans.kind[m]) {
    case kWholePatches + static_cast<int>(Patch::k64x2):
      return whole(Int<6>{}, Int<1>{});
    case kWholePatches + static_cast<int>(Patch::k32x4):
      return whole(Int<5>{}, Int<2>{});
    case kWholePatches + static_cast<int>(Patch::k64x4):
      return whole(Int<6>{}, Int<2>{});
    case kWholePatches + static_cast<int>(Patch::k16x8):
      return whole(Int<4>{}, Int<3>{});
    case kWholePatches + static_cast<int>(Patch::k32x8):
      return whole(Int<5>{}, Int<3>{});
    case kWholePatches + static_cast<int>(Patch::k16x16):
      return whole(Int<4>{}, Int<4>{});
    case kHalfPatches + static_cast<int>(Patch::k64x2):
      return halves(Int<6>{}, Int<1>{});
    case kHalfPatches + static_cast<int>(Patch::k32x4):
      return halves(Int<5>{}, Int<2>{});
    case kHalfPatches + static_cast<int>(Patch::k64x4):
      return halves(Int<6>{}, Int<2>{});
    case kHalfPatches + static_cast<int>(Patch::k16x8):
      return halves(Int<4>{}, Int<3>{});
    case kHalfPatches + static_cast<int>(Patch::k32x8):
      return halves(Int<5>{}, Int<3>{});
    case kHalfPatches + static_cast<int>(Patch::k16x16):
      return halves(Int<4>{}, Int<4>{});
    default:
      return RunTexels<kTransparent>(page, n, u, du, v, dv);
  }
}

template <bool kTransparent>
void PerspectiveRows(const PlannedRow* rows, int count, const RunPlans& plans,
                     const uint8_t* page) {
  // Rows mostly keep the depth-cue row of the row before: it stays in registers.
  ShadeRow shade = LoadShadeRow(0);
  int32_t shade_row = 0;
  for (int i = 0; i < count; ++i) {
    const PlannedRow& p = rows[i];
    uint8_t* dst = p.dst;
    int32_t s = p.s;
    const bool one_shade_row = OnOneShadeRow(s, p.ds, p.count);
    if (((s >> 16) & (kDepthCueRows - 1)) != shade_row) {
      shade_row = (s >> 16) & (kDepthCueRows - 1);
      shade = LoadShadeRow(s);
    }
    const auto run = [&](int here, int m) __attribute__((always_inline)) {
      const __m128i texels = PlannedTexels<kTransparent>(page, here, plans, m);
      if (one_shade_row) {
        PutOnShadeRow<kTransparent>(dst, here, texels, shade);
      } else {
        PutShaded<kTransparent>(dst, here, texels, s, p.ds);
      }
    };
    // One place draws every run, whole or last, to keep the loop small.
    for (int n = p.count, m = p.first_end;; n -= kLanes, dst += kLanes, m += p.end_step,
             s += p.ds * kLanes) {
      const bool last = n <= kLanes;
      run(last ? n : kLanes, last ? p.last_end : m);
      if (last) break;
    }
  }
}

// The converter answers the lowest integer for NaN and out of range, so only a positive
// overflow is turned to the highest.
inline __m512i TruncateFloats(__m512 f) {
  const __m512i i = _mm512_cvttps_epi32(f);
  const __mmask16 high = _mm512_mask_cmp_ps_mask(
      _mm512_cmpeq_epi32_mask(i, _mm512_set1_epi32(INT32_MIN)), f, _mm512_setzero_ps(), _CMP_GT_OQ);
  return _mm512_mask_mov_epi32(i, high, _mm512_set1_epi32(INT32_MAX));
}

// Sixteen runs planned in the lanes, stored from `slot` on: first texel positions u and v,
// their steps and the runs' pixel counts n, as PlanRuns plans one; the lanes outside
// `wanted` may be planned otherwise.
inline void PlanRunLanes(__mmask16 wanted, __m512i u, __m512i v, __m512i du, __m512i dv,
                         __m512i n, RunPlans* plans, int slot) {
  // The cheapest patch that holds `pixels` pixels (|d| x (pixels - 1) < (extent - 1) x
  // 65536 both ways, as PatchFor asks), from the kinds from `first` on; set last.
  const auto choose = [](__m512i du, __m512i dv, int pixels, int32_t first) {
    const auto below = [&](__m512i d, int extent) {
      return _mm512_cmple_epu32_mask(_mm512_abs_epi32(d),
                                     _mm512_set1_epi32(((extent - 1) * 65536 - 1) / (pixels - 1)));
    };
    const __mmask16 across64 = below(du, 64), across32 = below(du, 32), across16 = below(du, 16);
    const __mmask16 down2 = below(dv, 2), down4 = below(dv, 4), down8 = below(dv, 8);
    const __mmask16 down16 = below(dv, 16);
    __m512i kind = _mm512_set1_epi32(kSlowRun);
    const auto fits = [&](__mmask16 yes, Patch patch) {
      kind = _mm512_mask_mov_epi32(kind, yes,
                                   _mm512_set1_epi32(first + static_cast<int32_t>(patch)));
    };
    fits(across16 & down16, Patch::k16x16);
    fits(across32 & down8, Patch::k32x8);
    fits(across16 & down8, Patch::k16x8);
    fits(across64 & down4, Patch::k64x4);
    fits(across32 & down4, Patch::k32x4);
    fits(across64 & down2, Patch::k64x2);
    return kind;
  };
  const __m512i slow = _mm512_set1_epi32(kSlowRun), one = _mm512_set1_epi32(1);
  const __m512i eight = _mm512_set1_epi32(kLanes / 2);
  __m512i kind = choose(du, dv, kLanes, kWholePatches);
  // Each patch starts at the lowest column and row its pixels reach and must not wrap round
  // the page (a slow run's limit is below every column).
  const __m512i byte = _mm512_set1_epi32(255);
  const auto lowest = [&](__m512i from, __m512i d, __m512i count) {
    const __m512i low =
        _mm512_mask_add_epi32(from, _mm512_cmplt_epi32_mask(d, _mm512_setzero_si512()), from,
                              _mm512_mullo_epi32(d, _mm512_sub_epi32(count, one)));
    return _mm512_and_si512(_mm512_srai_epi32(low, 16), byte);
  };
  // A run no patch holds takes one for each half, if one does.
  const __mmask16 halved = _mm512_mask_cmpeq_epi32_mask(wanted, kind, slow);
  __m512i column, row, last_column, last_row, second_at = _mm512_setzero_si512();
  if (halved == 0) {
    column = last_column = lowest(u, du, n);
    row = last_row = lowest(v, dv, n);
  } else {
    kind = _mm512_mask_mov_epi32(kind, halved, choose(du, dv, kLanes / 2, kHalfPatches));
    const __m512i count = _mm512_mask_min_epi32(n, halved, n, eight);
    column = lowest(u, du, count);
    row = lowest(v, dv, count);
    const __m512i rest = _mm512_max_epi32(_mm512_sub_epi32(n, eight), one);
    const __m512i second_column = lowest(_mm512_add_epi32(u, _mm512_slli_epi32(du, 3)), du, rest);
    const __m512i second_row = lowest(_mm512_add_epi32(v, _mm512_slli_epi32(dv, 3)), dv, rest);
    last_column = _mm512_mask_max_epi32(column, halved, column, second_column);
    last_row = _mm512_mask_max_epi32(row, halved, row, second_row);
    second_at = _mm512_maskz_or_epi32(halved, _mm512_slli_epi32(second_row, 8), second_column);
  }
  const __m512i column_limit =
      _mm512_permutexvar_epi32(kind, _mm512_loadu_si512(kColumnLimits.data()));
  const __m512i row_limit = _mm512_permutexvar_epi32(kind, _mm512_loadu_si512(kRowLimits.data()));
  const __mmask16 inside = _mm512_cmple_epi32_mask(last_column, column_limit) &
                           _mm512_cmple_epi32_mask(last_row, row_limit);
  const __m512i at_column = _mm512_maskz_mov_epi32(inside, column);
  const __m512i at_row = _mm512_maskz_mov_epi32(inside, row);
  _mm512_storeu_si512(plans->kind + slot, _mm512_mask_mov_epi32(slow, inside, kind));
  _mm512_storeu_si512(plans->at + slot, _mm512_or_si512(_mm512_slli_epi32(at_row, 8), at_column));
  _mm512_storeu_si512(plans->second_at + slot, _mm512_maskz_mov_epi32(inside, second_at));
  _mm512_storeu_si512(plans->u + slot, _mm512_sub_epi32(u, _mm512_slli_epi32(at_column, 16)));
  _mm512_storeu_si512(plans->v + slot, _mm512_sub_epi32(v, _mm512_slli_epi32(at_row, 16)));
  _mm512_storeu_si512(plans->du + slot, du);
  _mm512_storeu_si512(plans->dv + slot, dv);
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
                            PlannedRow* rows, int* row_count, int* ends_used, RunPlans* plans) {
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
    // Each end's texel position, u x q / q and v x q / q truncated; each run is planned as
    // soon as its end is known.
    const auto divide = [](__m512 at_uq, __m512 at_vq, __m512 at_q, __m512i* u, __m512i* v) {
      *u = TruncateFloats(_mm512_div_ps(at_uq, at_q));
      *v = TruncateFloats(_mm512_div_ps(at_vq, at_q));
    };
    __m512i u_from, v_from, u_to, v_to;
    divide(a[0].at, a[1].at, a[2].at, &u_from, &v_from);
    // Each lane's sums stop at its own last whole run, so that after the loop u_from and
    // v_from hold the start of each lane's last run.
    for (int k = 1; k <= most_whole; ++k) {
      const __mmask16 more = _mm512_cmpge_epi32_mask(whole, _mm512_set1_epi32(k));
      for (Attribute& t : a) {
        t.at = _mm512_mask_add_ps(t.at, more, t.at, t.run_step);
        _mm512_storeu_ps(t.out + k * kLanes, t.at);
      }
      divide(a[0].at, a[1].at, a[2].at, &u_to, &v_to);
      PlanRunLanes(more & drawn, u_from, v_from, _mm512_srai_epi32(_mm512_sub_epi32(u_to, u_from), 4),
                   _mm512_srai_epi32(_mm512_sub_epi32(v_to, v_from), 4),
                   _mm512_set1_epi32(kLanes), plans, used + (k - 1) * kLanes);
      u_from = u_to;
      v_from = v_to;
    }
    // The last end lies on the row's right end, unless the window cut the row there.
    const __mmask16 cut = _mm512_cmpgt_epi32_mask(xr, window);
    const __m512i rest_pixels = _mm512_sub_epi32(pixels, _mm512_slli_epi32(whole, 4));
    const __m512 rest = _mm512_cvtepi32_ps(rest_pixels);
    const int last = used + (most_whole + 1) * kLanes;
    __m512 final_end[3];
    for (int i = 0; i < 3; ++i) {
      Attribute& t = a[i];
      const __m512 at_cut = _mm512_add_ps(t.at, _mm512_mul_ps(t.step, rest));
      final_end[i] = _mm512_mask_blend_ps(cut, t.right, at_cut);
      _mm512_storeu_ps(t.out + (last - used), final_end[i]);
    }
    // The last run divides the way by its own length.
    divide(final_end[0], final_end[1], final_end[2], &u_to, &v_to);
    const __m512d rest_low = _mm512_cvtepi32_pd(_mm512_castsi512_si256(rest_pixels));
    const __m512d rest_high = _mm512_cvtepi32_pd(_mm512_extracti64x4_epi64(rest_pixels, 1));
    PlanRunLanes(drawn, u_from, v_from, DivideLanes(_mm512_sub_epi32(u_to, u_from), rest_low, rest_high),
                 DivideLanes(_mm512_sub_epi32(v_to, v_from), rest_low, rest_high), rest_pixels,
                 plans, last);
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

void DrawAffineRowsWide(const AffineBatch& rows, int count, const uint8_t* page, bool transparent) {
  if (transparent) {
    AffineRows<true>(rows, count, page);
  } else {
    AffineRows<false>(rows, count, page);
  }
}

void PlanRuns(const PlannedRow* rows, int count, const RunEnd* ends, RunPlans* plans) {
  const auto wrapped = [](int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); };
  // The lowest column (or row) `pixels` pixels reach from `from` stepping by d.
  const auto lowest = [&](int32_t from, int32_t d, int pixels) {
    return ((d >= 0 ? from : wrapped(int64_t{from} + int64_t{d} * (pixels - 1))) >> 16) & 255;
  };
  const auto plan = [&](int slot, const RunEnd& from, int32_t du, int32_t dv, int n) {
    int32_t kind = kSlowRun, column = 0, row = 0, second_at = 0;
    const Patch patch = PatchFor(du, dv);
    const Patch half = PatchFor(du, dv, 8);
    if (patch != Patch::kNone) {
      const int width = kPatchWidth[static_cast<int>(patch)];
      const int height = kPatchHeight[static_cast<int>(patch)];
      if (lowest(from.u, du, n) <= 256 - width && lowest(from.v, dv, n) <= 256 - height) {
        kind = kWholePatches + static_cast<int32_t>(patch);
        column = lowest(from.u, du, n);
        row = lowest(from.v, dv, n);
      }
    } else if (half != Patch::kNone) {
      const int width = kPatchWidth[static_cast<int>(half)];
      const int height = kPatchHeight[static_cast<int>(half)];
      const int first = std::min(n, 8), rest = std::max(n - 8, 1);
      const int32_t u_half = wrapped(int64_t{from.u} + int64_t{du} * 8);
      const int32_t v_half = wrapped(int64_t{from.v} + int64_t{dv} * 8);
      const int32_t column0 = lowest(from.u, du, first), row0 = lowest(from.v, dv, first);
      const int32_t column1 = lowest(u_half, du, rest), row1 = lowest(v_half, dv, rest);
      if (std::max(column0, column1) <= 256 - width && std::max(row0, row1) <= 256 - height) {
        kind = kHalfPatches + static_cast<int32_t>(half);
        column = column0;
        row = row0;
        second_at = row1 * 256 + column1;
      }
    }
    plans->kind[slot] = kind;
    plans->at[slot] = row * 256 + column;
    plans->second_at[slot] = second_at;
    plans->u[slot] = wrapped(int64_t{from.u} - column * 65536);
    plans->v[slot] = wrapped(int64_t{from.v} - row * 65536);
    plans->du[slot] = du;
    plans->dv[slot] = dv;
  };
  // Whole runs step by a sixteenth of the way between their ends; the last run, whole or
  // not, divides the way by its own length.
  for (int i = 0; i < count; ++i) {
    const PlannedRow& p = rows[i];
    int n = p.count, e = p.first_end;
    for (; n > kLanes; n -= kLanes, e += p.end_step) {
      const RunEnd from = ends[e], to = ends[e + p.end_step];
      plan(e, from, wrapped(int64_t{to.u} - from.u) >> 4, wrapped(int64_t{to.v} - from.v) >> 4,
           kLanes);
    }
    const RunEnd from = ends[e], to = ends[p.last_end];
    plan(p.last_end, from, wrapped(int64_t{to.u} - from.u) / n, wrapped(int64_t{to.v} - from.v) / n,
         n);
  }
}

void DrawPlannedPerspectiveRowsWide(const PlannedRow* rows, int count, const RunPlans& plans,
                                    const uint8_t* page, bool transparent) {
  if (transparent) {
    PerspectiveRows<true>(rows, count, plans, page);
  } else {
    PerspectiveRows<false>(rows, count, plans, page);
  }
}

void DrawPerspectiveRowsWide(const PlannedRow* rows, int count, const RunEnd* ends,
                             const uint8_t* page, bool transparent) {
  static RunPlans plans;
  PlanRuns(rows, count, ends, &plans);
  DrawPlannedPerspectiveRowsWide(rows, count, plans, page, transparent);
}

#endif
