// Built with 256-bit vector instructions. Nothing here may be an inline function or a
// template another file also uses: the linker could keep this file's copy for all callers,
// and processors without those instructions would then meet them.
#include "pc/sgl_spans.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "pc/sgl_lanes.h"

namespace pc {
namespace {

using Float8 = float __attribute__((vector_size(32)));
using Int8 = int32_t __attribute__((vector_size(32)));
using Short8 = int16_t __attribute__((vector_size(16)));

struct EightLanes : SglPlainLanes<Float8, Int8, Short8> {
  static F Columns(int x) { return __builtin_convertvector(I{0, 1, 2, 3, 4, 5, 6, 7} + x, F); }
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
