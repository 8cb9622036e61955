/*
 * Does arithmetic on packed pixels without unpacking their channels. CallPixelHandler checks an
 * index and jumps through a table whose functions each carry their own index to ApplyHandler,
 * which picks a mask operation or a blend. Masks and ramp are read at call time, so results follow
 * the layout set up last.
 */
#include "movie/decoder/general_handlers.h"

#include <utility>

#include "movie/decoder/general_format.h"

uint32_t PixelAverage(uint32_t a, uint32_t b) {
  // Restores the carry lost by clearing the low bits: 7 and 5 give (6 + 4) / 2 = 5, plus 1.
  const uint32_t low = a & b & PixelMasks.LowBitMask;
  // The sum needs 33 bits: a top channel ending at bit 31 carries out of the word.
  const uint64_t sum = uint64_t{a & PixelMasks.HalfMask} + (b & PixelMasks.HalfMask);
  return static_cast<uint32_t>(sum >> 1) + low;
}

uint32_t PixelMaskOp(int op, uint32_t x) {
  const PixelMaskSet& m = PixelMasks;
  switch (op) {
    case 0:
      return x;
    case 1:
      return x & m.RedMask;
    case 2:
      return x & m.GreenMask;
    case 3:
      return x & m.BlueMask;
    case 4:
      return x & m.RedGreenMask;
    case 5:
      return x & m.RedBlueMask;
    case 6:
      return x & m.GreenBlueMask;
    case 7:
      // Clearing the low bits first keeps them from sliding into the channel below.
      return (x & m.HalfMask) >> 1;
    case 8:
      return x ^ m.ComplementMask;
    case 9:
      return ~x & m.RedMask;
    case 10:
      return ~x & m.GreenMask;
    case 11:
      return ~x & m.BlueMask;
    case 12:
      return ~x & m.RedGreenMask;
    case 13:
      return ~x & m.RedBlueMask;
    case 14:
      return ~x & m.GreenBlueMask;
    default:
      return SpectrumRamp[x & 0x1F];
  }
}

// Apart from the shortcuts for 0, 16 and 32, this handles a single pixel. Levels 10 and 20 at k =
// 8 give (240 + 160) / 32 = 12.
uint32_t PixelBlend(uint32_t first, uint32_t second, int k) {
  if (k == 0) return first;
  if (k == 32) return second;
  if (k == 16) return PixelAverage(first, second);
  const PixelMaskSet& m = PixelMasks;
  const uint32_t fields[3][2] = {
      {m.RedField, m.RedFieldX32}, {m.GreenField, m.GreenFieldX32}, {m.BlueField, m.BlueFieldX32}};
  uint32_t sum = 0;
  for (const auto& [field, field32] : fields) {
    const uint32_t f = first & field, s = second & field;
    // Channels stay in place, in 5-bit fixed point; the mask drops each one's fraction.
    sum |= (f * static_cast<uint32_t>(32 - k) + s * static_cast<uint32_t>(k)) & field32;
  }
  return sum >> 5;
}

namespace {

void ApplyHandler(int index, uint32_t& first, uint32_t& second) {
  if (index < -16) {
    first = PixelMaskOp(index + 32, first);
  } else if (index < 0) {
    second = PixelMaskOp(index + 16, second);
  } else {
    // Above 32 the blend runs back toward the first colour: index 48 means k = 16, and 63 means k
    // = 1.
    first = PixelBlend(first, second, index <= 32 ? index : 64 - index);
  }
}

template <size_t... I>
constexpr std::array<PixelHandler, sizeof...(I)> MakeHandlerTable(std::index_sequence<I...>) {
  return {{[](uint32_t& first, uint32_t& second) {
    ApplyHandler(static_cast<int>(I) + kPixelHandlerLowest, first, second);
  }...}};
}

}  // namespace

const std::array<PixelHandler, 96> PixelHandlerTable =
    MakeHandlerTable(std::make_index_sequence<96>());

bool CallPixelHandler(int index, uint32_t& first, uint32_t& second) {
  if (index < kPixelHandlerLowest || index > kPixelHandlerHighest) return false;
  PixelHandlerTable[index - kPixelHandlerLowest](first, second);
  return true;
}
