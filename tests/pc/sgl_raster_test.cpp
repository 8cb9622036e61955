// The PowerVR board's pixel loops: every loop the triangles' states choose draws exactly
// what the plain per-pixel loop draws, pixels and depth alike.
#include "pc/sgl_raster.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

constexpr int kW = 150, kH = 100;  // rows not a whole number of eight pixels

// A small generator of our own, so that every loop meets the same triangles.
struct Draws {
  uint32_t seed = 12345;
  uint32_t Next() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  }
  float Between(float lo, float hi) {
    return lo + (hi - lo) * static_cast<float>(Next() % 65536) / 65535.0f;
  }
  bool OneIn(uint32_t n) { return Next() % n == 0; }
};

struct Texture {
  int width, height;
  std::vector<uint8_t> texels;
};

std::vector<Texture> Textures() {
  Draws d{77};
  std::vector<Texture> out;
  for (const auto& [w, h] : {std::pair{1, 1}, {3, 5}, {8, 8}, {16, 4}, {7, 32}, {64, 64}}) {
    Texture t{w, h, std::vector<uint8_t>(size_t{4} * w * h)};
    for (size_t i = 0; i < t.texels.size(); ++i) {
      // About a quarter of the texels carry a non-zero alpha byte.
      t.texels[i] =
          static_cast<uint8_t>(i % 4 == 3 ? (d.OneIn(4) ? 1 + d.Next() % 255 : 0) : d.Next() % 256);
    }
    out.push_back(std::move(t));
  }
  return out;
}

struct Page {
  std::vector<uint16_t> pixels = std::vector<uint16_t>(size_t{kW} * kH);
  std::vector<float> depth = std::vector<float>(size_t{kW} * kH, 0.0f);
  Page() {
    // Something behind every pixel for the translucent ones to mix with.
    for (size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = static_cast<uint16_t>(i * 2654435761u >> 7);
  }
};

pc::SglVertex Corner(Draws& d, bool far) {
  pc::SglVertex v;
  v.x = far && d.OneIn(2) ? d.Between(-2e5f, 2e5f) : d.Between(-40, kW + 40);
  v.y = far && d.OneIn(2) ? d.Between(-2e5f, 2e5f) : d.Between(-30, kH + 30);
  v.inverseDepth = d.Between(0.01f, 2.0f);
  if (d.OneIn(40)) v.inverseDepth = d.OneIn(2) ? 0.0f : -0.5f;  // behind the eye: u / 0
  v.colour = d.Next() | (d.Next() << 24);
  const float reach = d.OneIn(10) ? 3e7f : 3.0f;  // texture coordinates too far out to wrap
  v.u = d.Between(-reach, reach);
  v.v = d.Between(-reach, reach);
  return v;
}

Page DrawAll(pc::SglPixelLoops loops) {
  static const std::vector<Texture> textures = Textures();
  pc::SetSglPixelLoops(loops);
  Page page;
  const pc::SglRasterTarget target{page.pixels.data(), page.depth.data(), kW, kH};
  Draws d;
  for (int i = 0; i < 600; ++i) {
    pc::SglRasterState state;
    state.gouraud = d.OneIn(2);
    if (!d.OneIn(4)) {
      const Texture& t = textures[d.Next() % textures.size()];
      state.texels = t.texels.data();
      state.textureWidth = t.width;
      state.textureHeight = t.height;
      state.useAlpha = d.OneIn(2);
    }
    state.translucent = d.OneIn(3);
    state.opacity = static_cast<int32_t>(d.Next() % 300) - 20;
    if (d.OneIn(3)) {
      for (float& c : state.tint) c = d.OneIn(8) ? d.Between(-3, 3) : d.Between(0.5f, 1.5f);
    }
    const bool far = d.OneIn(20);
    const pc::SglVertex a = Corner(d, far), b = Corner(d, far), c = Corner(d, far);
    pc::SglRasteriseTriangle(target, state, a, b, c);
  }
  pc::SetSglPixelLoops(pc::kSglFastestLoops);
  return page;
}

TEST(SglRasterLoops, EveryLoopDrawsWhatThePlainOneDraws) {
  const Page plain = DrawAll(pc::kSglPlainLoop);
  for (const pc::SglPixelLoops loops :
       {pc::kSglFourPixelLoops, pc::kSglEightPixelLoops, pc::kSglFastestLoops}) {
    SCOPED_TRACE(testing::Message() << "loops " << loops);
    const Page fast = DrawAll(loops);
    for (int y = 0; y < kH; ++y) {
      const size_t at = static_cast<size_t>(y) * kW;
      EXPECT_EQ(std::memcmp(fast.pixels.data() + at, plain.pixels.data() + at, kW * 2), 0)
          << "pixel row " << y;
      EXPECT_EQ(std::memcmp(fast.depth.data() + at, plain.depth.data() + at, kW * 4), 0)
          << "depth row " << y;
    }
  }
  // The triangles reached most of the page, opaque ones leaving their depth.
  const Page untouched;
  int drawn = 0, deep = 0;
  for (size_t i = 0; i < plain.pixels.size(); ++i) {
    drawn += plain.pixels[i] != untouched.pixels[i];
    deep += plain.depth[i] != 0.0f;
  }
  EXPECT_GT(drawn, kW * kH * 3 / 4);
  EXPECT_GT(deep, kW * kH / 2);
}

}  // namespace
