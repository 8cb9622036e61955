#include "movie/decoder/general_surface.h"

#include <algorithm>

#include "movie/decoder/general_format.h"
#include "movie/decoder/general_pixel_ops.h"

namespace {

uint32_t RoundUp8(uint32_t v) {
  return (v + 7) & ~7u;
}

// Where the pieces of an attached surface lie in its buffer.
struct SurfaceLayout {
  int64_t sc, sr;  // surface columns and rows of superblocks
  int64_t xo, yo;
  int64_t raster_row() const { return (sc + 1) * 8; }
  int64_t op_block(int64_t c, int64_t r) const { return ((r + 1) * (sc + 1) + c) * 64; }
  int64_t zone() const { return (sr + 2) * (sc + 1) * 64; }
  int64_t working(int64_t c, int64_t r) const { return (r * (sc + 1) + c) * 128; }
  int64_t size() const { return zone() + (sr + 1) * (sc + 1) * 128; }
};

// Offset in the raster of op byte `element` of grid superblock (c, r).
int64_t RasterAt(const SurfaceLayout& s, int64_t c, int64_t r, int element) {
  const PixelOpGroup& g = PixelOpGroups[element];
  return (r * 8 + g.y) * s.raster_row() + c * 8 + g.x;
}

// Superblock rows of the raster become rows of op blocks one superblock row further on;
// a raster row and its blocks are the same size, so working from the bottom up never
// overwrites a row not yet moved.
void RasterToBlocks(std::span<uint8_t> buf, const SurfaceLayout& s) {
  for (int64_t r = s.sr; r >= 0; --r)
    for (int64_t c = 0; c <= s.sc; ++c)
      for (int el = 0; el < 64; ++el) buf[s.op_block(c, r) + el] = buf[RasterAt(s, c, r, el)];
}

void BlocksToRaster(std::span<uint8_t> buf, const SurfaceLayout& s) {
  for (int64_t r = 0; r <= s.sr; ++r)
    for (int64_t c = 0; c <= s.sc; ++c)
      for (int el = 0; el < 64; ++el) buf[RasterAt(s, c, r, el)] = buf[s.op_block(c, r) + el];
}

// Paint-time change of one output pixel at attach; false leaves it as it is.
bool AttachPaint(uint8_t op, uint32_t pixel, const SurfaceLayout& s,
                 std::span<const uint16_t> picture, int64_t px, int64_t py, uint32_t& out) {
  if (op <= 0x42) {
    const int64_t row = s.sc * 8;
    if (px < 0 || py < 0 || px >= row || py >= s.sr * 8 ||
        static_cast<size_t>(py * row + px) >= picture.size())
      return false;
    out = picture[py * row + px];
    return true;
  }
  out = PaintTimeColour(op, pixel);
  return true;
}

}  // namespace

uint32_t Dec124_TableSize(uint32_t w, uint32_t h, uint32_t& w8, uint32_t& h8) {
  w8 = RoundUp8(w);
  h8 = RoundUp8(h);
  return w8 * h8 / 4 + w8 * h8 / 16 + 52;
}

uint32_t Dec124_SurfaceSize(uint32_t w, uint32_t h, uint32_t& w8, uint32_t& h8) {
  w8 = RoundUp8(w);
  h8 = RoundUp8(h);
  return (h8 + 8) * (w8 + 8) * 3 + (w8 + 8) * 8;
}

void Dec124_AttachSurface(std::span<int32_t> table, std::span<uint8_t> surface,
                          std::span<uint16_t> output, int32_t x, int32_t y, int32_t w, int32_t h,
                          std::span<const uint16_t> picture) {
  if (table.size() < kTabHeaderWords || (table[kTabFlags] & kTableNoSurface) || w < 0 || h < 0)
    return;
  const SurfaceLayout s{w / 8, h / 8, x & 7, y & 7};
  if (s.size() > static_cast<int64_t>(surface.size())) return;

  // Shift the plain image into a raster one superblock wider and higher, offset by
  // (xo, yo); backwards, since every byte moves to the same place or further on.
  const int64_t plain_row = s.sc * 8, rows = (s.sr + 1) * 8, row = s.raster_row();
  bool ops_present = false;
  for (int64_t j = rows - 1; j >= 0; --j) {
    for (int64_t i = row - 1; i >= 0; --i) {
      const int64_t sj = j - s.yo, si = i - s.xo;
      const bool inside = sj >= 0 && sj < s.sr * 8 && si >= 0 && si < plain_row;
      const uint8_t b = inside ? surface[sj * plain_row + si] : 0;
      ops_present |= (b & 0xC0) == 0x80;
      surface[j * row + i] = b;
    }
  }
  RasterToBlocks(surface, s);

  table[kTabSurfaceOrigin] = static_cast<int32_t>(s.yo * row + s.xo);
  table[kTabWorkingOffset] = static_cast<int32_t>(s.zone());
  table[kTabGridRows] = static_cast<int32_t>(s.sr + 1);
  table[kTabGridColumns] = static_cast<int32_t>(s.sc + 1);
  table[kTabWorkingRowStep] = static_cast<int32_t>(s.sc * 128);
  table[kTabOpsPresent] = ops_present;

  const int32_t x8 = x >> 3, y8 = y >> 3;
  const size_t pitch = static_cast<size_t>(table[kTabOutColumns]) * 8;
  const int32_t count = GeneralEntryCount(table);
  for (int32_t i = 0; i < count; ++i) {
    int32_t* e = &table[kTabHeaderWords + i * kEntryWords];
    if (e[kEntryOutput] == kEntryEnd) break;
    if (e[kEntryOutput] < 0) continue;
    e[kEntryOutput] &= ~kEntryAttached;
    const int64_t c = int64_t{e[kEntryColumn]} - x8, r = int64_t{e[kEntryRow]} - y8;
    const size_t base = static_cast<size_t>(e[kEntryOutput]) / 2;
    if (c < 0 || c > s.sc || r < 0 || r > s.sr || base + 7 * pitch + 8 > output.size()) continue;
    e[kEntryOpBlock] = static_cast<int32_t>(s.op_block(c, r));
    e[kEntryWorking] = static_cast<int32_t>(s.working(c, r));
    const auto ops = surface.subspan(static_cast<size_t>(s.op_block(c, r)), 64);
    const auto working = surface.subspan(static_cast<size_t>(s.zone() + s.working(c, r)), 128);
    for (int g = 0; g < 64; ++g) {
      const PixelOpGroup& grp = PixelOpGroups[g];
      const size_t at = base + grp.y * pitch + grp.x;
      StoreWorkingPixel(working, 2 * g, output[at]);
      uint32_t painted;
      if ((ops[g] & 0x40) && AttachPaint(ops[g], output[at], s, picture, c * 8 - s.xo + grp.x,
                                         r * 8 - s.yo + grp.y, painted))
        output[at] = static_cast<uint16_t>(painted);
    }
    e[kEntryOutput] |= kEntryAttached;
  }
}

void Dec124_DetachSurface(std::span<int32_t> table, std::span<uint8_t> surface,
                          std::span<uint16_t> output) {
  if (table.size() < kTabHeaderWords || (table[kTabFlags] & kTableNoSurface)) return;
  const int64_t sc = int64_t{table[kTabGridColumns]} - 1, sr = int64_t{table[kTabGridRows]} - 1;
  if (sc < 0 || sr < 0) return;
  const int64_t origin = table[kTabSurfaceOrigin];
  const SurfaceLayout s{sc, sr, origin % ((sc + 1) * 8), origin / ((sc + 1) * 8)};
  if (origin < 0 || s.yo > 7 || s.size() > static_cast<int64_t>(surface.size())) return;

  table[kTabOpsPresent] = 0;
  BlocksToRaster(surface, s);
  // Forwards: every byte moves to the same place or nearer the start.
  const int64_t plain_row = s.sc * 8, row = s.raster_row();
  for (int64_t j = 0; j < s.sr * 8; ++j)
    for (int64_t i = 0; i < plain_row; ++i)
      surface[j * plain_row + i] = surface[(j + s.yo) * row + i + s.xo];

  const size_t pitch = static_cast<size_t>(table[kTabOutColumns]) * 8;
  const int32_t count = GeneralEntryCount(table);
  for (int32_t i = 0; i < count; ++i) {
    int32_t* e = &table[kTabHeaderWords + i * kEntryWords];
    if (e[kEntryOutput] == kEntryEnd) break;
    // An undrawn entry (-1) has bit 30 set as well, but attach never marks it: taken as
    // marked it would turn into an offset no picture has and copy a working copy there.
    if (e[kEntryOutput] < 0 || !(e[kEntryOutput] & kEntryAttached)) continue;
    e[kEntryOutput] &= ~kEntryAttached;
    const size_t base = static_cast<size_t>(e[kEntryOutput]) / 2;
    const int64_t working = s.zone() + e[kEntryWorking];
    if (base + 7 * pitch + 8 > output.size() || e[kEntryWorking] < 0 ||
        working + 128 > static_cast<int64_t>(surface.size()))
      continue;
    for (int g = 0; g < 64; ++g) {
      const PixelOpGroup& grp = PixelOpGroups[g];
      output[base + grp.y * pitch + grp.x] =
          static_cast<uint16_t>(LoadWorkingPixel(surface, static_cast<size_t>(working + 2 * g)));
    }
  }
}
