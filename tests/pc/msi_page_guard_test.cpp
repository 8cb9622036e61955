// The widest textured-span loop reads its texels in windows of several page rows at once;
// with the page between inaccessible memory, a window reaching past the page's last row, or
// past the right end of that row, stops the program. (A window reaching past the right end
// of any other row lands on the next row and cannot be caught this way.)
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "pc/msi_wide_spans.h"
#include "tests/support/guarded_memory.h"
#include "tests/support/seeded_draws.h"

namespace {

struct Draws : testsupport::SeededDraws {
  // Texels a pixel, from 1/256 to 8, either way, or none.
  float Step() {
    if (Next(8) == 0) return 0.0f;
    const float size = static_cast<float>(1 << Next(12)) * (1.0f + static_cast<float>(Next(256)) / 256.0f);
    return (Next(2) == 0 ? size : -size) / 256.0f;
  }
  // A texel column or row on or beside a power-of-two distance before the page's end (the
  // first being 256 before it), or anywhere, with a fraction.
  float Position() {
    const int whole = Next(4) == 0 ? Next(256) : (256 - (1 << Next(9)) + Next(5) - 2) & 255;
    return static_cast<float>(whole) + static_cast<float>(Next(256)) / 256.0f;
  }
};

// Rows of spans drawn by the widest loop from a page between inaccessible memory, and by
// the eight-pixel loop (which gathers texel by texel): the same pixels and depths.
TEST(MsiPageGuard, WidestSpansReadOnlyThePage) {
  if (!pc::MsiWiderSpansSupported() || !pc::MsiWideSpansSupported()) {
    GTEST_SKIP() << "this processor has not both loops";
  }
  testsupport::GuardedBytes texture(256 * 256);
  ASSERT_NE(texture.data(), nullptr) << "no guarded memory";
  for (int i = 0; i < 256 * 256; ++i) {
    const uint32_t h = (static_cast<uint32_t>(i) * 2654435761u) >> 24;
    texture.data()[i] = static_cast<uint8_t>(h % 7 == 0 ? 0 : h);
  }
  std::vector<uint16_t> palette(256);
  for (int c = 0; c < 256; ++c) palette[static_cast<size_t>(c)] = static_cast<uint16_t>(c * 0x0101 ^ 0x5A5A);
  constexpr int kWidth = 64, kRows = 24;
  Draws d{{99}};
  for (int batch = 0; batch < 3000; ++batch) {
    const float du = d.Step(), dv = d.Next(3) == 0 ? 0.0f : d.Step();
    pc::MsiTexturedSpan span{texture.data(), palette.data(), batch % 3 == 0, 0.001f, 0.0f,
                             du / 256.0f, dv / 256.0f, 0.5f, -0.25f, 0.75f};
    // The coordinates read as they come, not kept between limits (which would hold every
    // one at the limits' 0): the texels reach the page's edges.
    span.keepWithin = false;
    std::vector<uint16_t> pixels[2];
    std::vector<float> depth[2];
    for (int k = 0; k < 2; ++k) {
      pixels[k].assign(kWidth * kRows, 0xEEEE);
      depth[k].assign(kWidth * kRows, 0.0f);
    }
    std::vector<pc::MsiSpanRow> rows[2];
    for (int r = 0; r < kRows; ++r) {
      const int x0 = d.Next(8), x1 = x0 + d.Next(kWidth - 8);
      // The texel at one pixel of the span (its first, its last, the last of its first
      // sixteen or thirty-two, or any) lies on or beside an edge of the page or of a window.
      const int choices[] = {x0, x1, x0 + 15, x0 + 31, x0 + d.Next(x1 - x0 + 1)};
      const int at_u = choices[d.Next(5)];
      const int at_v = d.Next(2) == 0 ? at_u : choices[d.Next(5)];
      const float u = (d.Position() - du * static_cast<float>(at_u)) / 256.0f;
      const float v = (d.Position() - dv * static_cast<float>(at_v)) / 256.0f;
      const bool nearest = d.Next(2) == 0;
      const float light = static_cast<float>(d.Next(300));
      for (int k = 0; k < 2; ++k) {
        rows[k].push_back(pc::MsiSpanRow{pixels[k].data() + r * kWidth, depth[k].data() + r * kWidth,
                                         x0, x1, nearest, 0.5f, 1.0f, u, v, light, light * 0.5f,
                                         256.0f - light});
      }
    }
    pc::MsiDrawTexturedSpansWide(span, rows[0].data(), kRows);
    pc::MsiDrawTexturedSpansWider(span, rows[1].data(), kRows);
    ASSERT_TRUE(pixels[0] == pixels[1]) << "batch " << batch;
    ASSERT_TRUE(depth[0] == depth[1]) << "batch " << batch;
  }
}

}  // namespace
