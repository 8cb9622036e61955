#include "tools/sheet/picture_shrink.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace tools {
namespace {

// Each pixel of the smaller side and the source pixels it covers: the first, and how much of
// each, in units of 1 / `to` of a source pixel, so that they add up to `from` exactly.
struct Coverage {
  int first;
  std::vector<uint32_t> weights;
};

std::vector<Coverage> Coverages(int from, int to) {
  std::vector<Coverage> coverages(static_cast<size_t>(to));
  for (int out = 0; out < to; ++out) {
    // The pixel covers [out * from, (out + 1) * from); source pixel i covers [i * to, (i + 1) *
    // to).
    const int64_t begin = static_cast<int64_t>(out) * from, end = begin + from;
    Coverage& c = coverages[static_cast<size_t>(out)];
    c.first = static_cast<int>(begin / to);
    for (int64_t i = c.first; i * to < end; ++i) {
      const int64_t lo = std::max(begin, i * to), hi = std::min(end, (i + 1) * to);
      c.weights.push_back(static_cast<uint32_t>(hi - lo));
    }
  }
  return coverages;
}

}  // namespace

PictureSize FittedSize(int width, int height, int frameWidth, int frameHeight) {
  if (width <= frameWidth && height <= frameHeight) return {width, height};
  // The side that meets the frame first sets the scale; the other is rounded.
  const auto rounded = [](int64_t a, int64_t b, int64_t c) {
    return std::max(1, static_cast<int>((a * b + c / 2) / c));
  };
  if (static_cast<int64_t>(width) * frameHeight >= static_cast<int64_t>(height) * frameWidth)
    return {frameWidth, rounded(height, frameWidth, width)};
  return {rounded(width, frameHeight, height), frameHeight};
}

void DrawShrunk(const pc::Picture& picture, PictureSize size, pc::Picture& target, int left,
                int top) {
  const size_t rowSamples = static_cast<size_t>(size.width) * 3;
  const auto targetRow = [&](int y) {
    return target.rgb.data() + (static_cast<size_t>(top + y) * target.width + left) * 3;
  };
  if (size.width == picture.width && size.height == picture.height) {
    for (int y = 0; y < size.height; ++y)
      std::copy_n(picture.rgb.data() + y * rowSamples, rowSamples, targetRow(y));
    return;
  }
  const std::vector<Coverage> across = Coverages(picture.width, size.width);
  const std::vector<Coverage> down = Coverages(picture.height, size.height);
  // Each source row summed across first (at most 255 x 8192 a sample), then rows summed down
  // into 64 bits, and every sum divided once by the whole area, rounded.
  std::vector<uint32_t> narrowRow(rowSamples);
  std::vector<uint64_t> sums(rowSamples);
  const uint64_t area = static_cast<uint64_t>(picture.width) * picture.height;
  for (int y = 0; y < size.height; ++y) {
    const Coverage& rows = down[static_cast<size_t>(y)];
    std::fill(sums.begin(), sums.end(), 0);
    for (size_t r = 0; r < rows.weights.size(); ++r) {
      const uint8_t* source =
          picture.rgb.data() +
          static_cast<size_t>(rows.first + static_cast<int>(r)) * picture.width * 3;
      for (int x = 0; x < size.width; ++x) {
        const Coverage& columns = across[static_cast<size_t>(x)];
        const uint8_t* pixel = source + static_cast<size_t>(columns.first) * 3;
        uint32_t red = 0, green = 0, blue = 0;
        for (const uint32_t weight : columns.weights) {
          red += weight * pixel[0];
          green += weight * pixel[1];
          blue += weight * pixel[2];
          pixel += 3;
        }
        narrowRow[x * 3] = red;
        narrowRow[x * 3 + 1] = green;
        narrowRow[x * 3 + 2] = blue;
      }
      for (size_t s = 0; s < rowSamples; ++s)
        sums[s] += static_cast<uint64_t>(rows.weights[r]) * narrowRow[s];
    }
    uint8_t* row = targetRow(y);
    for (size_t s = 0; s < rowSamples; ++s)
      row[s] = static_cast<uint8_t>((sums[s] + area / 2) / area);
  }
}

pc::Picture ShrinkToFit(const pc::Picture& picture, int frameWidth, int frameHeight) {
  const PictureSize size = FittedSize(picture.width, picture.height, frameWidth, frameHeight);
  pc::Picture out{size.width, size.height,
                  std::vector<uint8_t>(static_cast<size_t>(size.width) * size.height * 3)};
  DrawShrunk(picture, size, out, 0, 0);
  return out;
}

}  // namespace tools
