#include "movie/decoder/general_codebook.h"

#include <array>
#include <cstring>

#include "movie/decoder/general_format.h"
#include "movie/decoder/wide_entries.h"

namespace {

// Integer parts of 2 x (0.299 R + 0.587 x 8 Gh) and 2 x (0.587 Gl + 0.114 B), in
// thousandths so that no rounding creeps in.
constexpr Luma555 MakeLuma555() {
  Luma555 t{};
  for (int v = 0; v < 256; ++v) {
    const int r = (v >> 2) & 31, gh = v & 3;
    t.high[v] = static_cast<uint8_t>(2 * (299 * r + 587 * 8 * gh) / 1000);
    const int gl = v >> 5, b = v & 31;
    t.low[v] = static_cast<uint8_t>(2 * (587 * gl + 114 * b) / 1000);
  }
  for (int i = 0; i < 128; ++i) t.grey[i] = static_cast<uint16_t>((i >> 1) * 0x0421);
  return t;
}

uint32_t EachHalf(uint32_t pair, uint32_t (*f)(uint32_t)) {
  return f(pair & 0x7FFF) | f((pair >> 16) & 0x7FFF) << 16;
}

uint32_t Half(uint32_t v) {
  return (v & 0x7BDE) >> 1;
}

}  // namespace

constinit const Luma555 Luma555Tables = MakeLuma555();

uint32_t Grey555(uint32_t v) {
  return Luma555Tables.grey[Luma555Tables.high[(v >> 8) & 0xFF] + Luma555Tables.low[v & 0xFF]];
}

uint32_t GreyPair555(uint32_t pair) {
  return EachHalf(pair, Grey555);
}

uint32_t ApplyColourOp(int op, uint32_t pair) {
  // Channel sets kept by operations 4-9 and 12-17: red, green, blue, and the pairs.
  static constexpr uint32_t kKeep[6] = {0x7C00, 0x03E0, 0x001F, 0x7FE0, 0x7C1F, 0x03FF};
  const auto both = [](uint32_t m) { return m | m << 16; };
  switch (op) {
    case 1:
      return pair ^ both(0x7FFF);
    case 2:
      return EachHalf(pair, Half);
    case 3:
      return GreyPair555(pair);
    case 10:
      return EachHalf(GreyPair555(pair), Half);
    case 11:
      return GreyPair555(pair) ^ both(0x7FFF);
    default:
      if (op >= 4 && op <= 9) return GreyPair555(pair) & both(kKeep[op - 4]);
      if (op >= 12 && op <= 17) return ~GreyPair555(pair) & both(kKeep[op - 12]);
      return pair;  // operation 0; the set-up refuses anything outside 0 to 17
  }
}

uint32_t ConvertColour555(uint32_t v) {
  const auto place = [](uint32_t five, uint8_t shift, uint8_t width) {
    const uint32_t c = width <= 5 ? five >> (5 - width) : five << (width - 5);
    return c << shift;
  };
  const OutputChannels& c = Channels;
  return (place((v >> 10) & 31, c.RedShift, c.RedWidth) |
          place((v >> 5) & 31, c.GreenShift, c.GreenWidth) |
          place(v & 31, c.BlueShift, c.BlueWidth) | PixelMasks.ForcedBitsMask) &
         0xFFFF;
}

namespace {

// ConvertColour555 by the two bytes of the colour: every channel moves by shifts alone, so
// the conversion of a colour is the union of its bytes' conversions (the forced bits are in
// both). Remade whenever the set-up's layout has changed since the last codebook.
struct ColourByBytes {
  uint32_t high[128];
  uint32_t low[256];
  OutputChannels channels;
  uint32_t forced;
  bool made = false;
  // The same conversion for the wide reader, where every channel stays inside 16 bits.
  bool wide = false;
  dec124::EntryForm form;
};

const ColourByBytes& ColourTables() {
  static ColourByBytes t;
  if (!t.made || std::memcmp(&t.channels, &Channels, sizeof Channels) != 0 ||
      t.forced != PixelMasks.ForcedBitsMask) {
    for (uint32_t h = 0; h < 128; ++h) t.high[h] = ConvertColour555(h << 8);
    for (uint32_t l = 0; l < 256; ++l) t.low[l] = ConvertColour555(l);
    t.channels = Channels;
    t.forced = PixelMasks.ForcedBitsMask;
    const uint8_t shifts[3] = {Channels.RedShift, Channels.GreenShift, Channels.BlueShift};
    const uint8_t widths[3] = {Channels.RedWidth, Channels.GreenWidth, Channels.BlueWidth};
    t.wide = true;
    t.form = {dec124::EntryForm::kChannels, {}, {}, t.forced};
    for (int c = 0; c < 3; ++c) {
      t.wide = t.wide && shifts[c] + widths[c] <= 16;
      t.form.right[c] = static_cast<uint8_t>(widths[c] <= 5 ? 5 - widths[c] : 0);
      t.form.left[c] = static_cast<uint8_t>(shifts[c] + (widths[c] > 5 ? widths[c] - 5 : 0));
    }
    // 5:5:5 out is 5:5:5 in.
    const bool same = t.forced == 0 && t.form.right[0] == 0 && t.form.right[1] == 0 &&
                      t.form.right[2] == 0 && t.form.left[0] == 10 && t.form.left[1] == 5 &&
                      t.form.left[2] == 0;
    if (same) t.form.kind = dec124::EntryForm::k555;
    t.made = true;
  }
  return t;
}

constexpr uint64_t kEachLane = 0x0001000100010001ull;

constexpr std::array<uint64_t, 16> MakePatternLanes() {
  std::array<uint64_t, 16> lanes{};
  for (unsigned p = 0; p < 16; ++p) {
    for (unsigned k = 0; k < 4; ++k) {
      if (p >> k & 1) lanes[p] |= uint64_t{0xFFFF} << (16 * k);
    }
  }
  return lanes;
}
constexpr std::array<uint64_t, 16> kPatternLanes = MakePatternLanes();

}  // namespace

bool Dec124_ReadCodebook(dec124::BitReader& bits, std::span<uint32_t> book, uint32_t count,
                         int colour_op) {
  if (count == 0 || count > book.size() / 2) return false;
  const ColourByBytes& t = ColourTables();
  const auto convert = [&t](uint32_t v) { return t.high[v >> 8] | t.low[v & 0xFF]; };
  uint32_t* out = book.data();
  // Straight colours go four at a time where the processor can.
  size_t done = 0;
  if (colour_op == 0 && t.wide && dec124::WideEntriesUsable()) {
    bits.TakeStraight([&](const uint8_t* record, size_t size, size_t at) {
      done = dec124::ReadEntriesWide(record, size, at, count, out, t.form);
      return done * 34;
    });
    out += 2 * done;
  }
  // An entry is a 4-bit pattern and two 15-bit colours, F in bits 0-14 and S in 15-29.
  bits.ReadFields(34, count - done, [&](uint64_t e, uint64_t field) {
    const uint32_t pattern = static_cast<uint32_t>(field) & 0xF;
    const uint32_t raw = static_cast<uint32_t>(field >> 4);
    const uint32_t read = (raw & 0x7FFF) | (raw >> 15 & 0x7FFF) << 16;
    const uint32_t pair = colour_op == 0 ? read : ApplyColourOp(colour_op, read);
    const uint32_t f = convert(pair & 0x7FFF);
    const uint32_t s = convert((pair >> 16) & 0x7FFF);
    // Pixel k (16 bits from bit 16k of the entry's two words) is S where bit k of the
    // pattern is set, else F.
    const uint64_t lanes = kPatternLanes[pattern];
    const uint64_t pixels = (f * kEachLane & ~lanes) | (s * kEachLane & lanes);
    out[2 * e] = static_cast<uint32_t>(pixels);
    out[2 * e + 1] = static_cast<uint32_t>(pixels >> 32);
  });
  return true;
}
