// Channel-by-channel view of an output pixel, for models written plainly on unpacked values.
#pragma once

#include <array>
#include <cstdint>

#include "movie/decoder/general_format.h"

namespace general_test {

struct Channel {
  int shift, width;
  uint32_t max() const { return (1u << width) - 1; }
  uint32_t get(uint32_t p) const { return (p >> shift) & max(); }
  uint32_t put(uint32_t v) const { return (v & max()) << shift; }
};

inline std::array<Channel, 3> ChannelsOf(const GeneralPixelLayout& l) {
  return {Channel{l.red_shift, l.red_width}, Channel{l.green_shift, l.green_width},
          Channel{l.blue_shift, l.blue_width}};
}

// A pixel from three channel values (no bits outside the channels).
inline uint32_t Pack(const std::array<Channel, 3>& ch, const std::array<uint32_t, 3>& v) {
  return ch[0].put(v[0]) | ch[1].put(v[1]) | ch[2].put(v[2]);
}

}  // namespace general_test
