// A 640x480 page of the PowerVR board's triangles drawn by its pixel loops: a wall of
// lit, textured quads, a nearer one partly in front of it with see-through texels, and a
// translucent layer over both; next to a memset of one page. Loops 0 are the fastest the
// processor has, 1 at most eight pixels at a time, 3 the plain per-pixel loop every other
// one matches.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/floor_ratio.h"
#include "pc/sgl_raster.h"

namespace {

constexpr int kW = 640, kH = 480, kSide = 40;

struct Texture {
  std::vector<uint8_t> texels = std::vector<uint8_t>(size_t{4} * 64 * 64);
  Texture() {
    for (int i = 0; i < 64 * 64; ++i) {
      texels[4 * i + 0] = static_cast<uint8_t>(i * 7);
      texels[4 * i + 1] = static_cast<uint8_t>(i >> 3);
      texels[4 * i + 2] = static_cast<uint8_t>(i * 13);
      texels[4 * i + 3] = (i % 64) / 8 == (i / 64) / 8 ? 255 : 0;  // see-through squares
    }
  }
};

pc::SglVertex Corner(int x, int y, float inverseDepth, uint32_t colour) {
  pc::SglVertex v;
  v.x = static_cast<float>(x) + 0.3f;
  v.y = static_cast<float>(y) + 0.6f;
  v.inverseDepth = inverseDepth + 0.0004f * static_cast<float>(x - y);
  v.colour = colour;
  v.u = static_cast<float>(x) / 160.0f;
  v.v = static_cast<float>(y) / 120.0f;
  return v;
}

void DrawLayer(const pc::SglRasterTarget& target, const pc::SglRasterState& state, int inset,
               float inverseDepth) {
  for (int y = inset; y + kSide <= kH - inset; y += kSide) {
    for (int x = inset; x + kSide <= kW - inset; x += kSide) {
      const uint32_t lit = 0x404040u + static_cast<uint32_t>((x + y) % 96) * 0x010101u;
      const pc::SglVertex a = Corner(x, y, inverseDepth, lit),
                          b = Corner(x + kSide, y, inverseDepth, lit + 0x202020u),
                          c = Corner(x + kSide, y + kSide, inverseDepth, lit + 0x404040u),
                          d = Corner(x, y + kSide, inverseDepth, lit + 0x101010u);
      pc::SglRasteriseTriangle(target, state, a, b, c);
      pc::SglRasteriseTriangle(target, state, a, c, d);
    }
  }
}

void BM_PowerVrTriangles(benchmark::State& state) {
  static const Texture texture;
  pc::SetSglPixelLoops(static_cast<pc::SglPixelLoops>(state.range(0)));
  std::vector<uint16_t> pixels(size_t{kW} * kH);
  std::vector<float> depth(size_t{kW} * kH);
  std::vector<uint8_t> page(pixels.size() * 2);
  const pc::SglRasterTarget target{pixels.data(), depth.data(), kW, kH};
  bench::TimeAgainstFloor(
      state,
      [&] {
        std::fill(depth.begin(), depth.end(), 0.0f);
        pc::SglRasterState wall;
        wall.gouraud = true;
        wall.texels = texture.texels.data();
        wall.textureWidth = wall.textureHeight = 64;
        DrawLayer(target, wall, 0, 0.2f);
        pc::SglRasterState screen = wall;
        screen.gouraud = false;
        screen.useAlpha = true;
        DrawLayer(target, screen, 100, 0.4f);
        pc::SglRasterState glass;
        glass.gouraud = true;
        glass.translucent = true;
        glass.opacity = 100;
        DrawLayer(target, glass, 200, 0.6f);
        benchmark::DoNotOptimize(pixels.data());
      },
      [&] {
        std::memset(page.data(), 0x21, page.size());
        benchmark::DoNotOptimize(page.data());
      });
  pc::SetSglPixelLoops(pc::kSglFastestLoops);
}
BENCHMARK(BM_PowerVrTriangles)
    ->ArgName("loops")
    ->Arg(pc::kSglFastestLoops)
    ->Arg(pc::kSglEightPixelLoops)
    ->Arg(pc::kSglPlainLoop)
    ->UseManualTime();

}  // namespace
