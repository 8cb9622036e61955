/*
 * Filters a picture from one span of 16-bit pixels into another. PictureOf first turns the table's
 * output columns and rows into a pixel size and checks both spans against it; a 0 x 0 result makes
 * a filter do nothing. The block filter then walks the table's entries, while the edge smoother
 * and the zooms go through the whole picture by rows. Averaging uses the masks of the output
 * layout in force, so the format set-up must have run before.
 */
#include "movie/decoder/general_filters.h"

#include <algorithm>
#include <vector>

#include "movie/decoder/general_format.h"
#include "movie/decoder/general_handlers.h"

namespace {

struct Picture {
  size_t w = 0, h = 0;
};

// The picture size of a table, or 0 x 0 when the spans cannot hold it.
Picture PictureOf(std::span<const int32_t> table, size_t source, size_t dest, size_t dest_scale) {
  if (table.size() < kTabHeaderWords || table[kTabOutColumns] <= 0 || table[kTabOutRows] <= 0)
    return {};
  const Picture p{static_cast<size_t>(table[kTabOutColumns]) * 8,
                  static_cast<size_t>(table[kTabOutRows]) * 8};
  // The zooms pass a scale of 4: a 40 x 30 table means 320 x 240, so 76800 source pixels and
  // 307200 in the destination.
  if (source < p.w * p.h || dest < p.w * p.h * dest_scale) return {};
  return p;
}

// The cast matters when an operand was inverted with ComplementMask, which also sets bits in the
// high half of the word.
uint16_t Avg(uint32_t a, uint32_t b) {
  return static_cast<uint16_t>(PixelAverage(a, b));
}

// Source row interpolated to twice its width: p0, avg(p0, p1), p1, ..., the last pixel twice.
void LerpRow(std::span<const uint16_t> row, std::span<uint16_t> out) {
  for (size_t i = 0; i < row.size(); ++i) {
    out[2 * i] = row[i];
    out[2 * i + 1] = i + 1 < row.size() ? Avg(row[i], row[i + 1]) : row[i];
  }
}

}  // namespace

void Dec124_FilterBlocks(std::span<const int32_t> table, std::span<const uint16_t> source,
                         std::span<uint16_t> dest, int32_t mode, int32_t x, int32_t y, int32_t w,
                         int32_t h) {
  const Picture p = PictureOf(table, source.size(), dest.size(), 1);
  if (p.w == 0) return;
  const int32_t wx = x >> 3, wy = y >> 3;
  int32_t ww = w / 8, wh = h / 8;
  // Modes 1 and 2 cut the window at the picture's edge; other modes copy blocks plainly. With 40
  // columns, x = 304 and w = 64 give wx = 38 and ww = 8, cut to 2.
  if (mode == 1 || mode == 2) {
    if (wx + ww >= table[kTabOutColumns]) ww = table[kTabOutColumns] - wx;
    if (wy + wh >= table[kTabOutRows]) wh = table[kTabOutRows] - wy;
  }
  const int32_t count = GeneralEntryCount(table);
  for (int32_t i = 0; i < count; ++i) {
    const int32_t* e = &table[kTabHeaderWords + i * kEntryWords];
    // The set-up puts the end marker only after the last drawn entry, so nothing drawn is missed
    // by stopping here.
    if (e[kEntryOutput] == kEntryEnd) break;
    if (e[kEntryOutput] < 0) continue;
    // Drops the attach bit and turns the byte offset into a pixel index.
    const size_t base = static_cast<size_t>(e[kEntryOutput] & kEntryOffsetBits) / 2;
    if (base + 7 * p.w + 8 > p.w * p.h) continue;
    const bool filtered = (mode == 1 || mode == 2) && e[kEntryColumn] >= wx &&
                          e[kEntryColumn] < wx + ww && e[kEntryRow] >= wy && e[kEntryRow] < wy + wh;
    for (size_t r = 0; r < 8; ++r) {
      for (size_t c = 0; c < 8; ++c) {
        const size_t at = base + r * p.w + c;
        uint32_t v = source[at];
        if (filtered) {
          // The picture's last row and column have no pixel at (x + 1, y + 1): the pixel
          // itself stands in.
          const bool edge = at % p.w == p.w - 1 || at / p.w >= p.h - 1;
          const uint32_t q = edge ? v : source[at + p.w + 1];
          // Mode 1 averages with the inverted diagonal neighbour, so flat areas turn mid-grey: a
          // 5-bit level of 20 meets 31 - 20 = 11 and gives 15. Mode 2 averages with the neighbour
          // itself, which blurs.
          v = Avg(v, mode == 1 ? q ^ PixelMasks.ComplementMask : q);
        }
        dest[at] = static_cast<uint16_t>(v);
      }
    }
  }
}

void Dec124_SmoothEdges(std::span<const int32_t> table, std::span<const uint16_t> source,
                        std::span<uint16_t> dest) {
  const Picture p = PictureOf(table, source.size(), dest.size(), 1);
  if (p.w == 0) return;
  const size_t w = p.w;
  const auto px = [&](size_t c, size_t r) { return source[r * w + c]; };
  std::copy_n(source.begin(), w, dest.begin());
  std::copy_n(source.begin() + (p.h - 1) * w, w, dest.begin() + (p.h - 1) * w);
  // Steps over 2 x 2 quads that start at odd rows and columns, so the four pixels of a quad belong
  // to four different even-aligned 2 x 2 blocks. The outermost rows and columns lie in no quad and
  // stay copies.
  for (size_t r = 1; r + 1 < p.h; r += 2) {
    std::copy_n(source.begin() + r * w, 2 * w, dest.begin() + r * w);
    for (size_t j = 1; j + 2 < w; j += 2) {
      const uint16_t tl = px(j, r), tr = px(j + 1, r), bl = px(j, r + 1), br = px(j + 1, r + 1);
      const auto same = [](uint16_t v, uint16_t a, uint16_t b, uint16_t c) {
        return v == a && v == b && v == c;
      };
      // A pixel changes only if its own even-aligned block is one flat colour. It then keeps half
      // its weight and takes a quarter from each side neighbour in the quad: level 16 beside 0 and
      // 16 becomes 12. Reading from the source keeps one quad's result out of the next.
      if (same(tl, px(j - 1, r), px(j, r - 1), px(j - 1, r - 1)))
        dest[r * w + j] = Avg(Avg(tl, bl), Avg(tl, tr));
      if (same(tr, px(j + 2, r), px(j + 1, r - 1), px(j + 2, r - 1)))
        dest[r * w + j + 1] = Avg(Avg(tr, br), Avg(tl, tr));
      if (same(bl, px(j - 1, r + 1), px(j, r + 2), px(j - 1, r + 2)))
        dest[(r + 1) * w + j] = Avg(Avg(tl, bl), Avg(bl, br));
      if (same(br, px(j + 2, r + 1), px(j + 1, r + 2), px(j + 2, r + 2)))
        dest[(r + 1) * w + j + 1] = Avg(Avg(tr, br), Avg(bl, br));
    }
  }
}

void Dec124_Zoom2xLerp(std::span<const int32_t> table, std::span<const uint16_t> source,
                       std::span<uint16_t> dest) {
  const Picture p = PictureOf(table, source.size(), dest.size(), 4);
  // Source row r goes to destination row 2r; the odd rows are not written.
  for (size_t r = 0; r < p.h; ++r)
    LerpRow(source.subspan(r * p.w, p.w), dest.subspan(2 * r * 2 * p.w, 2 * p.w));
}

void Dec124_Zoom2xSmooth(std::span<const int32_t> table, std::span<const uint16_t> source,
                         std::span<uint16_t> dest) {
  const Picture p = PictureOf(table, source.size(), dest.size(), 4);
  if (p.w == 0) return;
  const size_t dw = 2 * p.w;
  // Holds the widened previous row, so each odd row can be made from the rows above and below it.
  std::vector<uint16_t> line(dw);
  LerpRow(source.subspan(0, p.w), line);
  std::copy(line.begin(), line.end(), dest.begin());
  for (size_t r = 1; r < p.h; ++r) {
    const auto row = dest.subspan(2 * r * dw, dw);
    LerpRow(source.subspan(r * p.w, p.w), row);
    for (size_t i = 0; i < dw; ++i) {
      dest[(2 * r - 1) * dw + i] = Avg(line[i], row[i]);
      line[i] = row[i];
    }
  }
  // The last odd row has no row below it and repeats the one above.
  std::copy_n(dest.begin() + (2 * p.h - 2) * dw, dw, dest.begin() + (2 * p.h - 1) * dw);
}

void Dec124_Zoom2x(std::span<const int32_t> table, std::span<const uint16_t> source,
                   std::span<uint16_t> dest) {
  const Picture p = PictureOf(table, source.size(), dest.size(), 4);
  for (size_t r = 0; r < p.h; ++r)
    for (size_t i = 0; i < p.w; ++i)
      dest[2 * r * 2 * p.w + 2 * i] = dest[2 * r * 2 * p.w + 2 * i + 1] = source[r * p.w + i];
}

uint32_t Dec124_NullSize(uint32_t, uint32_t, uint32_t& w8, uint32_t& h8) {
  w8 = 0;
  h8 = 0;
  return 0;
}

void Dec124_NullRender() {}
void Dec124_NullPost() {}
