// Shared set-up for the general decoding path's tests: a superblock table sized the way
// the player sizes it, set up for a layout, with an output frame of the table's size.
#pragma once

#include <cstdint>
#include <vector>

#include "movie/decoder/general_format.h"
#include "movie/decoder/general_surface.h"

namespace general_test {

struct GeneralSetup {
  int32_t width, height;
  int32_t x = 0, y = 0;
  int32_t clip_x = 0, clip_y = 0;
  uint32_t clip_width = 0, clip_height = 0;
  int32_t flags = kTableClipInside;
  uint32_t out_width = 0, out_height = 0;  // 0: the movie's size raised to multiples of 8
  GeneralPixelLayout layout = kLayout555;
  int32_t colour_op = 0;
};

struct General {
  std::vector<int32_t> table;
  std::vector<uint16_t> frame;
  bool accepted = false;

  int32_t* entry(int i) { return &table[kTabHeaderWords + i * kEntryWords]; }
  uint32_t pitch() const { return static_cast<uint32_t>(table[kTabOutColumns]) * 8; }
};

inline General MakeGeneral(const GeneralSetup& s, uint16_t frame_fill = 0) {
  General g;
  uint32_t w8, h8;
  g.table.assign(Dec124_TableSize(s.width, s.height, w8, h8) / 4, 0);
  const uint32_t ow = s.out_width ? s.out_width : w8, oh = s.out_height ? s.out_height : h8;
  g.frame.assign(ow * (oh + 8), frame_fill);
  g.accepted = Dec124_SetPixelFormat(s.width, s.height, s.x, s.y, s.clip_x, s.clip_y, s.clip_width,
                                     s.clip_height, s.flags, g.table, ow, oh, g.frame, s.layout,
                                     s.colour_op);
  // A fresh allocation of exactly the size the table asks for, for the sanitizer build.
  g.frame = std::vector<uint16_t>(g.frame.begin(), g.frame.begin() + Dec124_FramePixels(g.table));
  return g;
}

// An unusual layout: 4-bit red at the top, 6-bit green, 5-bit blue, a forced bit 0.
constexpr GeneralPixelLayout kLayoutOdd{0, 1, 12, 4, 6, 6, 1, 5};

}  // namespace general_test
