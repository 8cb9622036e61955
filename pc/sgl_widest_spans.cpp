// Built with 512-bit vector instructions. Nothing here may be an inline function or a
// template another file also uses: the linker could keep this file's copy for all callers,
// and processors without those instructions would then meet them.
#include "pc/sgl_spans.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "pc/sgl_lanes.h"

namespace pc {
namespace {

using Float16 = float __attribute__((vector_size(64)));
using Int16 = int32_t __attribute__((vector_size(64)));
using Halves16 = uint16_t __attribute__((vector_size(32)));

// Lanes come and go by mask: a short run reads and writes only its own pixels.
struct SixteenLanes : SglPlainLanes<Float16, Int16, Halves16> {
  static __mmask16 Count(int count) { return static_cast<__mmask16>((1u << count) - 1); }
  static F Columns(int x) {
    const I columns = I{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15} + x;
    return __builtin_convertvector(columns, F);
  }
  // Lanes past `count` hold NaN, which passes no comparison.
  static F LoadDepth(const float* at, int count) {
    return reinterpret_cast<F>(
        _mm512_mask_loadu_ps(_mm512_set1_ps(__builtin_nanf("")), Count(count), at));
  }
  static void StoreDepth(float* at, F v, int count) {
    _mm512_mask_storeu_ps(at, Count(count), reinterpret_cast<__m512>(v));
  }
  static I LoadPixels(const uint16_t* at, int count) {
    return __builtin_convertvector(
        reinterpret_cast<Halves16>(_mm256_maskz_loadu_epi16(Count(count), at)), I);
  }
  static void StorePixels(uint16_t* at, I colour, I keep, int count) {
    const __mmask16 drawn = Count(count) & _mm512_movepi32_mask(reinterpret_cast<__m512i>(keep));
    _mm256_mask_storeu_epi16(at, drawn,
                             reinterpret_cast<__m256i>(__builtin_convertvector(colour, Halves16)));
  }
  // Four bytes a texel, red first: one little-endian word each.
  static I Gather(const uint8_t* texels, I index) {
    return reinterpret_cast<I>(_mm512_mask_i32gather_epi32(
        _mm512_setzero_si512(), 0xFFFF, reinterpret_cast<__m512i>(index), texels, 4));
  }
  static bool Any(I mask) { return _mm512_movepi32_mask(reinterpret_cast<__m512i>(mask)) != 0; }
};

}  // namespace

SglSpanLoop SglWidestSpanLoop(int choice) {
  return SglSpanLoopFor<SixteenLanes>(choice);
}

}  // namespace pc

#else  // other processors never take the widest loop (SglWidestSpansSupported is false)

namespace pc {
SglSpanLoop SglWidestSpanLoop(int) {
  return nullptr;
}
}  // namespace pc

#endif
