// Built with 256-bit vector instructions. Nothing here may be an inline function or a
// template another file also uses: the linker could keep this file's copy for all callers,
// and processors without those instructions would then meet them.
#include "pc/sgl_spans.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include <cstring>

#include "pc/sgl_lanes.h"

namespace pc {
namespace {

using Float8 = float __attribute__((vector_size(32)));
using Int8 = int32_t __attribute__((vector_size(32)));
using Short8 = int16_t __attribute__((vector_size(16)));

struct EightLanes {
  using F = Float8;
  using I = Int8;
  static constexpr int kLanes = 8;
  static F Columns(int x) {
    const I columns = I{0, 1, 2, 3, 4, 5, 6, 7} + x;
    return __builtin_convertvector(columns, F);
  }
  // Lanes past `count` hold NaN, which passes no comparison. A short run goes lane by lane:
  // a copy of a varying length would be a library call.
  static F LoadDepth(const float* at, int count) {
    const float nan = __builtin_nanf("");
    F v = {nan, nan, nan, nan, nan, nan, nan, nan};
    if (count == 8) {
      std::memcpy(&v, at, sizeof v);
    } else {
      for (int i = 0; i < count; ++i) v[i] = at[i];
    }
    return v;
  }
  static void StoreDepth(float* at, F v, int count) {
    if (count == 8) {
      std::memcpy(at, &v, sizeof v);
    } else {
      for (int i = 0; i < count; ++i) at[i] = v[i];
    }
  }
  static I LoadPixels(const uint16_t* at, int count) {
    if (count == 8) {
      Short8 v;
      std::memcpy(&v, at, sizeof v);
      return __builtin_convertvector(v, I) & 0xFFFF;
    }
    I v = {};
    for (int i = 0; i < count; ++i) v[i] = at[i];
    return v;
  }
  static void StorePixels(uint16_t* at, I colour, I keep, int count) {
    const Short8 drawn = __builtin_convertvector(keep, Short8);
    const Short8 colours = __builtin_convertvector(colour, Short8);
    if (count == 8) {
      Short8 old;
      std::memcpy(&old, at, sizeof old);
      const Short8 out = (colours & drawn) | (old & ~drawn);
      std::memcpy(at, &out, sizeof out);
      return;
    }
    for (int i = 0; i < count; ++i)
      at[i] = static_cast<uint16_t>((colours[i] & drawn[i]) | (at[i] & ~drawn[i]));
  }
  // Four bytes a texel, red first: one little-endian word each.
  static I Gather(const uint8_t* texels, I index) {
    I words;
    for (int i = 0; i < 8; ++i)
      std::memcpy(&words[i], texels + 4 * static_cast<size_t>(index[i]), 4);
    return words;
  }
  static bool Any(I mask) { return _mm256_movemask_ps(reinterpret_cast<__m256>(mask)) != 0; }
};

}  // namespace

SglSpanLoop SglWideSpanLoop(int choice) {
  return SglSpanLoopFor<EightLanes>(choice);
}

}  // namespace pc

#else  // other processors never take the wide loop (SglWideSpansSupported is false)

namespace pc {
SglSpanLoop SglWideSpanLoop(int) {
  return nullptr;
}
}  // namespace pc

#endif
