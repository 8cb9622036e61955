// Built with 256-bit vector instructions. Nothing here may be an inline function or a
// template another file also uses: the linker could keep this file's copy for all callers,
// and processors without those instructions would then meet them.
#include "movie/decoder/wide_entries.h"

#if defined(__x86_64__)
#include <immintrin.h>

#include "base/cpu_features.h"

namespace dec124 {
namespace {

bool& WideSwitch() {
  static bool on = true;
  return on;
}

// Both colours of each entry in 32-bit lanes (first, then second), in the layout of `form`:
// each channel's five bits moved apart, then the forced bits, kept to 16 bits.
__m256i Channels(__m256i colours, const EntryForm& form) {
  const __m256i five = _mm256_set1_epi32(31);
  __m256i out = _mm256_set1_epi32(static_cast<int>(form.forced));
  const int from[3] = {10, 5, 0};
  for (int c = 0; c < 3; ++c) {
    __m256i v = _mm256_and_si256(_mm256_srl_epi32(colours, _mm_cvtsi32_si128(from[c])), five);
    v = _mm256_srl_epi32(v, _mm_cvtsi32_si128(form.right[c]));
    out = _mm256_or_si256(out, _mm256_sll_epi32(v, _mm_cvtsi32_si128(form.left[c])));
  }
  return _mm256_and_si256(out, _mm256_set1_epi32(0xFFFF));
}

template <EntryForm::Kind K>
size_t ReadFours(const uint8_t* record, size_t size, size_t at, size_t count, uint32_t* out,
                 const EntryForm& form) {
  // Each entry's 64 bits: the pattern in bits 0-3, the first colour in 4-18, the second
  // in 19-33. Spread per 16-bit pixel lane: the pattern's low byte, a colour's two bytes.
  const __m256i first = _mm256_set1_epi64x(0x7FFF), second = _mm256_set1_epi64x(0x7FFFll << 32);
  const __m256i patternLanes = _mm256_setr_epi8(
      0, -128, 0, -128, 0, -128, 0, -128, 8, -128, 8, -128, 8, -128, 8, -128,  //
      0, -128, 0, -128, 0, -128, 0, -128, 8, -128, 8, -128, 8, -128, 8, -128);
  const __m256i firstLanes = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9,  //
                                              0, 1, 0, 1, 0, 1, 0, 1, 8, 9, 8, 9, 8, 9, 8, 9);
  const __m256i secondLanes =
      _mm256_setr_epi8(4, 5, 4, 5, 4, 5, 4, 5, 12, 13, 12, 13, 12, 13, 12, 13,  //
                       4, 5, 4, 5, 4, 5, 4, 5, 12, 13, 12, 13, 12, 13, 12, 13);
  const __m256i laneBit = _mm256_set1_epi64x(0x0008000400020001ll);
  // Four entries take 136 bits, 17 bytes, so each group of four starts at the same bit of a
  // byte as the first: where in the group's bytes each entry lies, and by how many bits it is
  // moved down, is worked out once. Entries 0 and 1 lie in the group's bytes 0-12, entries 2
  // and 3 in its bytes 8-20; those are loaded as two 16-byte halves (bytes 0-15 and 8-23),
  // and each half's two entries are picked out of it by one byte shuffle.
  const unsigned bit = at % 8;
  alignas(32) int8_t pick[32];
  alignas(32) long long shifts[4];
  for (unsigned k = 0; k < 4; ++k) {
    const unsigned from = (bit + 34 * k) / 8 - (k >= 2 ? 8 : 0);
    for (unsigned j = 0; j < 8; ++j) pick[8 * k + j] = static_cast<int8_t>(from + j);
    shifts[k] = (bit + 34 * k) % 8;
  }
  const __m256i picks = _mm256_load_si256(reinterpret_cast<const __m256i*>(pick));
  const __m256i shift = _mm256_load_si256(reinterpret_cast<const __m256i*>(shifts));
  const uint8_t* group = record + at / 8;
  size_t i = 0;
  for (; i + 4 <= count && size_t(group - record) + 24 <= size; i += 4, group += 17) {
    const __m256i bytes = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(group + 8),
                                              reinterpret_cast<const __m128i*>(group));
    const __m256i x = _mm256_srlv_epi64(_mm256_shuffle_epi8(bytes, picks), shift);
    __m256i colours = _mm256_or_si256(_mm256_and_si256(_mm256_srli_epi64(x, 4), first),
                                      _mm256_and_si256(_mm256_slli_epi64(x, 13), second));
    if constexpr (K == EntryForm::kChannels) colours = Channels(colours, form);
    const __m256i bits = _mm256_and_si256(_mm256_shuffle_epi8(x, patternLanes), laneBit);
    const __m256i takesSecond = _mm256_cmpeq_epi16(bits, laneBit);
    __m256i pixels = _mm256_blendv_epi8(_mm256_shuffle_epi8(colours, firstLanes),
                                        _mm256_shuffle_epi8(colours, secondLanes), takesSecond);
    if constexpr (K == EntryForm::k565 || K == EntryForm::k565Doubled) {
      __m256i high = _mm256_set1_epi16(static_cast<short>(0xFFE0));
      if constexpr (K == EntryForm::k565Doubled) {
        // Single-colour entries: every lane takes the same colour.
        const __m256i all = _mm256_set1_epi64x(-1);
        const __m256i single = _mm256_or_si256(
            _mm256_cmpeq_epi64(takesSecond, all),
            _mm256_cmpeq_epi64(takesSecond, _mm256_setzero_si256()));
        high = _mm256_andnot_si256(_mm256_and_si256(single, _mm256_set1_epi16(0x20)), high);
      }
      pixels = _mm256_or_si256(_mm256_and_si256(_mm256_slli_epi16(pixels, 1), high),
                               _mm256_and_si256(pixels, _mm256_set1_epi16(0x1F)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), pixels);
  }
  return i;
}

}  // namespace

bool WideEntriesUsable() {
  return CpuHasAvx2() && WideSwitch();
}

void SetWideEntries(bool on) {
  WideSwitch() = on;
}

size_t ReadEntriesWide(const uint8_t* record, size_t size, size_t at, size_t count,
                       uint32_t* out, const EntryForm& form) {
  switch (form.kind) {
    case EntryForm::kChannels:
      return ReadFours<EntryForm::kChannels>(record, size, at, count, out, form);
    case EntryForm::k555:
      return ReadFours<EntryForm::k555>(record, size, at, count, out, form);
    case EntryForm::k565:
      return ReadFours<EntryForm::k565>(record, size, at, count, out, form);
    case EntryForm::k565Doubled:
      return ReadFours<EntryForm::k565Doubled>(record, size, at, count, out, form);
  }
  return 0;
}

}  // namespace dec124

#else

namespace dec124 {

bool WideEntriesUsable() {
  return false;
}

void SetWideEntries(bool) {}

size_t ReadEntriesWide(const uint8_t*, size_t, size_t, size_t, uint32_t*, const EntryForm&) {
  return 0;
}

}  // namespace dec124

#endif
