/*
 * Prepares the state that pixel code needs for one 16-bit output layout, together with the table
 * that places superblocks in the output. Dec124_SetPixelFormat checks the request, fills the table
 * header, derives masks, luminance, grey and ramp tables from the channel layout, and then places
 * the superblocks. The derived values are globals, so a new set-up also changes how pixels of an
 * earlier table are treated. The order counts: the ramp and the background need the masks, and
 * placement reads the header words and the background.
 */
#include "movie/decoder/general_format.h"

#include <algorithm>

#include "movie/decoder/general_pixel_ops.h"

PixelMaskSet PixelMasks;
OutputChannels Channels;
OutputLumaTables LumaTables;
uint32_t SpectrumRamp[32];
// May carry the same pixel in both halves of the word, as it is taken from ComplementMask; a
// single pixel needs the cut to 16 bits.
uint32_t BackgroundColour;

namespace {

// Shift 5 and width 6 give 63 << 5 = 0x7E0; width 0 gives an empty mask.
uint32_t FieldMask(uint8_t shift, uint8_t width) {
  return ((uint32_t{1} << width) - 1) << shift & 0xFFFF;
}

uint32_t BothHalves(uint32_t mask16) {
  return mask16 | mask16 << 16;
}

bool LayoutFits(const GeneralPixelLayout& f) {
  const uint8_t pairs[4][2] = {{f.pad_shift, f.pad_width},
                               {f.red_shift, f.red_width},
                               {f.green_shift, f.green_width},
                               {f.blue_shift, f.blue_width}};
  uint32_t used = 0;
  for (int i = 0; i < 4; ++i) {
    const auto [shift, width] = pairs[i];
    // Only the forced-bits field may be empty.
    if (shift + width > 16 || (i > 0 && width == 0)) return false;
    const uint32_t m = FieldMask(shift, width);
    // Channels must not share bits, because BuildMasks joins their masks by addition.
    if (used & m) return false;
    used |= m;
  }
  return true;
}

void BuildMasks(const GeneralPixelLayout& f) {
  PixelMaskSet& m = PixelMasks;
  m.RedField = FieldMask(f.red_shift, f.red_width);
  m.GreenField = FieldMask(f.green_shift, f.green_width);
  m.BlueField = FieldMask(f.blue_shift, f.blue_width);
  // Room for a field multiplied by a 5-bit fraction, as PixelBlend does.
  m.RedFieldX32 = m.RedField << 5;
  m.GreenFieldX32 = m.GreenField << 5;
  m.BlueFieldX32 = m.BlueField << 5;
  m.RedMask = BothHalves(m.RedField);
  m.GreenMask = BothHalves(m.GreenField);
  m.BlueMask = BothHalves(m.BlueField);
  m.RedGreenMask = m.RedMask + m.GreenMask;
  m.RedBlueMask = m.BlueMask + m.RedMask;
  m.GreenBlueMask = m.BlueMask + m.GreenMask;
  m.ComplementMask = m.RedMask + m.GreenMask + m.BlueMask;
  // Each channel without its lowest bit: the freed bit takes the carry of an addition.
  const uint32_t half = (m.RedField & m.RedField << 1) | (m.GreenField & m.GreenField << 1) |
                        (m.BlueField & m.BlueField << 1);
  m.HalfMask = BothHalves(half);
  // For 5-5-5 the half mask is 0x7BDE in each half and this leaves 0x0421, the lowest bit of each
  // channel.
  m.LowBitMask = m.HalfMask ^ m.ComplementMask;
  m.ForcedBitsMask = BothHalves(FieldMask(f.pad_shift, f.pad_width));
}

// Luminance shares with the BT.601 weights in 1024ths; a channel crossing the byte
// boundary puts its top bits (at their place value) in the high table.
void BuildLumaTables(const GeneralPixelLayout& f) {
  const struct {
    uint8_t shift, width;
    uint32_t weight;
  } channels[3] = {{f.red_shift, f.red_width, 306},
                   {f.green_shift, f.green_width, 601},
                   {f.blue_shift, f.blue_width, 117}};
  // Each table is indexed by one byte of the pixel, and the two results are added. The weights sum
  // to 1024, so shifting by 9 instead of 10 gives about twice a 5-bit level. White in 5-5-5 gives
  // 46 + 15 = 61.
  for (uint32_t v = 0; v < 256; ++v) {
    uint32_t high = 0, low = 0;
    for (const auto& c : channels) {
      const uint32_t field = (uint32_t{1} << c.width) - 1;
      if (c.shift >= 8) {
        high += ((v >> (c.shift - 8)) & field) * c.weight;
      } else if (c.shift + c.width <= 8) {
        low += ((v >> c.shift) & field) * c.weight;
      } else {
        // k counts the channel's bits in the high byte. Green at shift 5, width 5 has k = 2: those
        // two bits are worth 8 and 16, hence the shift by 3, and the low byte holds the other
        // three.
        const int k = c.shift + c.width - 8;
        high += ((v & ((uint32_t{1} << k) - 1)) << (8 - c.shift)) * c.weight;
        low += (v >> c.shift) * c.weight;
      }
    }
    LumaTables.LumaHighTable[v] = high >> 9;
    LumaTables.LumaLowTable[v] = low >> 9;
  }
}

// Level 31 becomes 15 for width 4 and 62 for width 6; widening leaves the new low bits at 0.
uint32_t ScaleFive(uint32_t level, uint8_t width) {
  return width <= 5 ? level >> (5 - width) : level << (width - 5);
}

void BuildGreyTable(const GeneralPixelLayout& f) {
  for (uint32_t k = 0; k < 32; ++k) {
    const uint32_t grey = ScaleFive(k, f.red_width) << f.red_shift |
                          ScaleFive(k, f.green_width) << f.green_shift |
                          ScaleFive(k, f.blue_width) << f.blue_shift;
    // Two entries per level, since the luminance index runs at about twice the 5-bit level.
    LumaTables.GreyTable[2 * k] = LumaTables.GreyTable[2 * k + 1] = grey & 0xFFFF;
  }
}

// Blue falls along the ramp, red rises, and green peaks in the middle. Each field is scaled in
// place, rounded and masked. The blue loop must come first: it assigns and so clears the previous
// ramp, while the others OR into it.
void BuildSpectrumRamp() {
  const PixelMaskSet& m = PixelMasks;
  for (uint32_t i = 0; i < 32; ++i)
    SpectrumRamp[31 - i] = ((i * m.BlueField + 16) >> 5) & m.BlueField;
  for (uint32_t i = 0; i < 32; ++i) SpectrumRamp[i] |= ((i * m.RedField + 16) >> 5) & m.RedField;
  for (uint32_t i = 0; i < 16; ++i) {
    const uint32_t g = ((i * m.GreenField + 8) >> 4) & m.GreenField;
    SpectrumRamp[i] |= g;
    SpectrumRamp[31 - i] |= g;
  }
}

// A table that decodes nothing: no superblocks, no ops.
void RefuseTable(std::span<int32_t> table) {
  if (table.size() < kTabHeaderWords) return;
  std::fill(table.begin(), table.begin() + kTabHeaderWords, 0);
}

void PlaceSuperblocks(std::span<int32_t> table, int32_t x, int32_t y, int32_t clip_x,
                      int32_t clip_y, uint32_t clip_width, uint32_t clip_height, int32_t flags,
                      std::span<uint16_t> output) {
  const int32_t out_cols = table[kTabOutColumns], out_rows = table[kTabOutRows];
  const int32_t cols = table[kTabColumns], rows = table[kTabRows];
  const int32_t x0 = clip_x >> 3, y0 = clip_y >> 3;
  const int32_t cw = static_cast<int32_t>(clip_width >> 3),
                ch = static_cast<int32_t>(clip_height >> 3);
  // A clip size below 8 pixels counts as no limit and reaches to the output's edge.
  const int32_t x1 = cw == 0 ? out_cols : x0 + cw;
  const int32_t y1 = ch == 0 ? out_rows : y0 + ch;
  const int16_t x8 = static_cast<int16_t>(x >> 3), y8 = static_cast<int16_t>(y >> 3);
  const uint32_t pitch = static_cast<uint32_t>(out_cols) * 8;

  int32_t marker = kEntryEnd;
  // Walks backwards so that undrawn entries after the last drawn one get the end marker and
  // earlier ones the not-drawn marker. If only entries 2 and 3 of six are drawn, 5 and 4 get -2,
  // and 1 and 0 get -1.
  for (int32_t i = cols * rows - 1; i >= 0; --i) {
    int32_t* e = &table[kTabHeaderWords + i * kEntryWords];
    const int32_t col = static_cast<int16_t>(i % cols + x8);
    const int32_t row = static_cast<int16_t>(i / cols + y8);
    const bool in_window = x0 <= col && col < x1 && y0 <= row && row < y1;
    // Without the clip-inside flag the window works as a hole: cells within it are left out.
    const bool drawn = col >= 0 && col < out_cols && row >= 0 && row < out_rows &&
                       ((flags & kTableClipInside) ? in_window : !in_window);
    if (!drawn) {
      // Column and row are not set here, so readers must test the output word first.
      e[kEntryOutput] = marker;
      continue;
    }
    e[kEntryColumn] = col;
    e[kEntryRow] = row;
    e[kEntryOutput] = row * out_cols * 128 + col * 16;
    marker = kEntryNotDrawn;
    if (flags & kTablePrefill) {
      const uint32_t at = static_cast<uint32_t>(e[kEntryOutput]) / 2;
      if (at + 7 * pitch + 8 > output.size()) continue;
      for (uint32_t r = 0; r < 8; ++r)
        std::fill_n(output.begin() + at + r * pitch, 8, static_cast<uint16_t>(BackgroundColour));
    }
  }
}

}  // namespace

bool Dec124_SetPixelFormat(int32_t width, int32_t height, int32_t x, int32_t y, int32_t clip_x,
                           int32_t clip_y, uint32_t clip_width, uint32_t clip_height, int32_t flags,
                           std::span<int32_t> table, uint32_t out_width, uint32_t out_height,
                           std::span<uint16_t> output, const GeneralPixelLayout& layout,
                           int32_t colour_op) {
  const int32_t cols = width >> 3, rows = height >> 3;
  // All checks come before any global is written, so a refused call keeps the layout in force. The
  // eight extra rows match the spare rows of Dec124_FramePixels, and dividing the table's room
  // avoids a product that could overflow.
  const bool fits = cols >= 1 && rows >= 1 && colour_op >= 0 && colour_op <= 17 &&
                    LayoutFits(layout) &&
                    // Output offsets must stay below the entry's attach bit.
                    uint64_t{out_width} * (uint64_t{out_height} + 8) * 2 <= kEntryOffsetBits &&
                    table.size() >= kTabHeaderWords &&
                    (table.size() - kTabHeaderWords) / kEntryWords >=
                        static_cast<uint64_t>(cols) * static_cast<uint64_t>(rows);
  if (!fits) {
    RefuseTable(table);
    return false;
  }

  // The part of the position below 8 pixels; PlaceSuperblocks uses the rest. x = 13, y = 10 and a
  // width of 320 give (2 * 320 + 5) * 2 = 1290.
  table[kTabPictureOffset] = static_cast<int32_t>(((y & 7) * out_width + (x & 7)) * 2);
  table[kTabOpsPresent] = 0;
  table[kTabOutColumns] = static_cast<int32_t>(out_width >> 3);
  table[kTabOutRows] = static_cast<int32_t>(out_height >> 3);
  table[kTabRows] = rows;
  table[kTabColumns] = cols;
  table[kTabFlags] = flags;

  BuildMasks(layout);
  BuildLumaTables(layout);
  BuildGreyTable(layout);
  Channels = {layout.red_shift,   layout.red_width,  layout.green_shift,
              layout.green_width, layout.blue_shift, layout.blue_width};
  BuildSpectrumRamp();
  // Every movie starts from the same fill colour, so a movie played again, or after
  // another, shows the same pictures.
  FillColour = 0;

  table[kTabColourOp] = colour_op;
  // The inverting colour operations turn black into white, so the background follows.
  BackgroundColour = (colour_op == 1 || colour_op >= 11) ? PixelMasks.ComplementMask : 0;

  PlaceSuperblocks(table, x, y, clip_x, clip_y, clip_width, clip_height, flags, output);
  return true;
}

uint32_t PixelLumaIndex(uint32_t pixel) {
  // Channels wider than 5 bits (the 6-bit green) would run past the grey table.
  const uint32_t l =
      LumaTables.LumaHighTable[(pixel >> 8) & 0xFF] + LumaTables.LumaLowTable[pixel & 0xFF];
  // White in 5-6-5 sums to 84 + 15 = 99 and is held at 63.
  return std::min<uint32_t>(l, 63);
}

uint32_t PixelGrey(uint32_t pixel) {
  return LumaTables.GreyTable[PixelLumaIndex(pixel)];
}

// Loops over entries rely on this bound to stay inside the table; the product is taken in 64 bits.
int32_t GeneralEntryCount(std::span<const int32_t> table) {
  if (table.size() < kTabHeaderWords) return 0;
  const int64_t cols = table[kTabColumns], rows = table[kTabRows];
  if (cols <= 0 || rows <= 0) return 0;
  const int64_t room = static_cast<int64_t>((table.size() - kTabHeaderWords) / kEntryWords);
  return static_cast<int32_t>(std::min(cols * rows, room));
}

// 40 x 30 superblocks need 320 * 240 pixels, or 320 * 248 with a picture offset.
uint32_t Dec124_FramePixels(std::span<const int32_t> table) {
  if (table.size() < kTabHeaderWords) return 0;
  const uint32_t w = static_cast<uint32_t>(table[kTabOutColumns]) * 8;
  const uint32_t h = static_cast<uint32_t>(table[kTabOutRows]) * 8;
  return w * (table[kTabPictureOffset] != 0 ? h + 8 : h);
}
