/*
 * Applies the op bytes of an attached surface to a decoded frame. PixelOpPass walks the superblock
 * table, checks an entry's offsets, and lets PixelOpResult work out single pixels from the
 * surface's working copy, the reference frame or the fill colour. FillColour is shared state that
 * Dec124_AverageBlock renews during the pass and that lasts until the next renewal, so the order
 * of superblocks and groups affects the picture. PaintTimeColour stands apart and maps one op byte
 * and one pixel to a colour.
 */
#include "movie/decoder/general_pixel_ops.h"

#include "movie/decoder/general_format.h"
#include "movie/decoder/general_handlers.h"

uint32_t FillColour;

void Dec124_AverageBlock(std::span<const uint8_t> working_copy) {
  const PixelMaskSet& m = PixelMasks;
  uint32_t red = 0, green = 0, blue = 0;
  for (size_t i = 0; i < 64; ++i) {
    const uint32_t p = LoadWorkingPixel(working_copy, 2 * i);
    // In 5-6-5 red starts at bit 11, so it is summed in half levels here; shifting back by 10 and
    // masking restores whole levels.
    red += (p & m.RedField) >> 10;
    green += (p & m.GreenField) >> 5;
    blue += p & m.BlueField;
  }
  FillColour = ((red / 64) << 10 & m.RedField) | ((green / 64) << 5 & m.GreenField) |
               (blue / 64 & m.BlueField);
}

uint32_t PaintTimeColour(uint8_t op, uint32_t pixel) {
  // Must precede the next test, which would halve this op's pixel too.
  if (op == 0x43) return (pixel ^ PixelMasks.ComplementMask) & 0xFFFF;
  if (op < 0x80) return (pixel & PixelMasks.HalfMask) >> 1 & 0xFFFF;
  if (op >= 0xC0 && op <= 0xCF) {
    uint32_t first = PixelGrey(pixel), second = pixel;
    // Ops 0xC0 to 0xCF become handlers -32 to -17, the mask operations on the first colour, here
    // the grey. 0xC1 gives -31 and keeps the red part of it.
    CallPixelHandler(op - 0xC0 + kPixelHandlerLowest, first, second);
    return first & 0xFFFF;
  }
  return pixel;
}

namespace {

struct SurfaceGrid {
  int64_t zone, columns, rows;
};

bool GridFits(std::span<const int32_t> table, size_t surface_size, SurfaceGrid& grid) {
  grid = {table[kTabWorkingOffset], table[kTabGridColumns], table[kTabGridRows]};
  // Each grid cell holds 64 pixels of two bytes, so 41 x 31 cells need 162688 bytes after the
  // zone's start.
  return grid.zone >= 0 && grid.columns >= 1 && grid.rows >= 1 &&
         grid.zone + grid.columns * grid.rows * 128 <= static_cast<int64_t>(surface_size);
}

// The result of op `b` for one pixel, or false when the pixel is left alone.
bool PixelOpResult(uint8_t b, uint32_t s, uint32_t q, const uint16_t* prev, int32_t handler_base,
                   uint32_t& out) {
  if (b == kOpAverage) {
    out = PixelAverage(s, q ^ PixelMasks.ComplementMask);
    return true;
  }
  if (b == kOpFill) {
    out = FillColour;
    return true;
  }
  // The ops below read the reference, so without one they leave the pixel alone; the two above
  // work without it.
  if (b > kOpBlendLast || prev == nullptr) return false;
  const uint32_t o = *prev;
  if (b == kOpAveragePrev) {
    out = PixelAverage(s, o);
    return true;
  }
  if (b == kOpCopyPrev) {
    out = o;
    return true;
  }
  const int index = handler_base + (b == kOpTable ? 0 : b - kOpBlendFirst);
  uint32_t first = s, second = o;
  if (!CallPixelHandler(index, first, second)) return false;
  out = first;
  return true;
}

}  // namespace

void PixelOpPass(std::span<const int32_t> table, std::span<uint16_t> output,
                 std::span<const uint8_t> surface, std::span<const uint16_t> reference,
                 int32_t handler_base) {
  const int32_t count = GeneralEntryCount(table);
  SurfaceGrid grid;
  if (count == 0 || table[kTabOpsPresent] == 0 || !GridFits(table, surface.size(), grid)) return;
  const size_t pitch = static_cast<size_t>(table[kTabOutColumns]) * 8;
  const size_t picture = static_cast<uint32_t>(table[kTabPictureOffset]) / 2;

  for (int32_t i = 0; i < count; ++i) {
    const int32_t* e = &table[kTabHeaderWords + i * kEntryWords];
    const int32_t w0 = e[kEntryOutput];
    if (w0 == kEntryEnd) break;
    if (w0 < 0 || !(w0 & kEntryAttached)) continue;
    const size_t base = picture + static_cast<size_t>(w0 & kEntryOffsetBits) / 2;
    const int64_t ops_at = e[kEntryOpBlock], working = e[kEntryWorking];
    // The whole 8 x 8 cell, all 64 op bytes and the working copy must lie within their buffers,
    // and the copy must start on a cell boundary, or the superblock is skipped.
    if (base + 7 * pitch + 8 > output.size() || ops_at < 0 ||
        ops_at + 64 > static_cast<int64_t>(surface.size()) || working < 0 || working % 128 != 0 ||
        working / 128 >= grid.columns * grid.rows)
      continue;
    const bool have_reference = base + 7 * pitch + 8 <= reference.size();
    const auto ops = surface.subspan(static_cast<size_t>(ops_at), 64);
    const size_t own = static_cast<size_t>(grid.zone + working);
    // Working offset 5376 is cell 42; with 41 columns that is column 1, row 1.
    const int64_t gc = working / 128 % grid.columns, gr = working / 128 / grid.columns;

    for (int mb = 0; mb < 16; ++mb) {
      if ((ops[4 * mb] | ops[4 * mb + 1] | ops[4 * mb + 2] | ops[4 * mb + 3]) == 0) continue;
      for (int k = 0; k < 4; ++k) {
        const PixelOpGroup& g = PixelOpGroups[4 * mb + k];
        const uint8_t b = ops[4 * mb + g.corner];
        // Comes before the op is applied, so a fill already uses the average of its own
        // superblock.
        if (g.fill_refresh && b == kOpFill) Dec124_AverageBlock(surface.subspan(own, 128));
        // Only bytes 0x80 to 0xBF change pixels here.
        if ((b & 0xC0) != 0x80) continue;
        const uint32_t s = LoadWorkingPixel(surface, own + 2 * g.source);
        // A partner beyond the grid's last column or row stands in as the pixel itself.
        uint32_t q = s;
        if (gc + g.partner_dx < grid.columns && gr + g.partner_dy < grid.rows)
          q = LoadWorkingPixel(surface,
                               own + PartnerOffset(g, static_cast<int>(grid.columns - 1) * 128));
        // Operands come from the surface and the reference, so pixels written earlier in the pass
        // are not read back from the output.
        const size_t at = base + g.out_row * pitch + g.x;
        uint32_t result;
        if (PixelOpResult(b, s, q, have_reference ? &reference[at] : nullptr, handler_base, result))
          output[at] = static_cast<uint16_t>(result);
      }
    }
  }
}
