// A full 640x480 software frame of textured polygons, next to the floor any frame costs:
// one memset of the same back buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/floor_ratio.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "world/level_data.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kTile = 32;  // quads of 32 x 32 pixels, twenty by fifteen of them

std::vector<uint8_t>& BackBuffer() {
  static std::vector<uint8_t> buffer(kWidth * kHeight);
  return buffer;
}

void SetUpFrame() {
  static std::vector<uint8_t> page(kTexturePageSize);
  for (int i = 0; i < kTexturePageSize; ++i) page[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  TexturePageTable[0] = page.data();
  TexturePageCount = 1;
  for (int row = 0; row < kDepthCueRows; ++row) {
    for (int c = 0; c < kPaletteColours; ++c) DepthCueTable[row][c] = static_cast<uint8_t>(c + row);
  }
  SetupViewport(0, 0, kWidth, kHeight, 10, kFarDepth, 80, kWidth, BackBuffer().data());
}

// Every tile of the frame as one textured quad; perspective quads get a depth slope.
void AddFrame(bool perspective) {
  ResetSortList();
  for (int ty = 0; ty < kHeight / kTile; ++ty) {
    for (int tx = 0; tx < kWidth / kTile; ++tx) {
      const int x0 = tx * kTile, y0 = ty * kTile, x1 = x0 + kTile, y1 = y0 + kTile;
      const int corners[4][4] = {
          {x0, y0, 0, 0}, {x1, y0, 63, 0}, {x1, y1, 63, 63}, {x0, y1, 0, 63}};
      const int words = perspective ? kPerspectiveVertexWords : kAffineVertexWords;
      int16_t* p = AddPrimitive(3 + 4 * words, (tx + ty) << 14);
      p[0] = perspective ? kPrimPerspective : kPrimAffine;
      p[1] = 0;
      p[2] = 4;
      for (int k = 0; k < 4; ++k) {
        int16_t* w = p + 3 + k * words;
        w[0] = static_cast<int16_t>(corners[k][0]);
        w[1] = static_cast<int16_t>(corners[k][1]);
        w[2] = static_cast<int16_t>(2048 + 64 * k);
        const int u = corners[k][2] << 8, v = corners[k][3] << 8;
        if (perspective) {
          const float q = 524288.0f / static_cast<float>(500 + 300 * (k & 1));
          PutPrimitiveFloat(w + 3, q);
          PutPrimitiveFloat(w + 5, static_cast<float>(u) * q);
          PutPrimitiveFloat(w + 7, static_cast<float>(v) * q);
        } else {
          w[3] = static_cast<int16_t>(u);
          w[4] = static_cast<int16_t>(v);
        }
      }
    }
  }
}

void MemsetBackBuffer() {
  auto& buffer = BackBuffer();
  std::memset(buffer.data(), 0, buffer.size());
  benchmark::DoNotOptimize(buffer.data());
}

void RasteriseFrame(benchmark::State& state, bool perspective) {
  SetUpFrame();
  bench::TimeAgainstFloor(
      state,
      [&] {
        AddFrame(perspective);
        SortPolyList();
        DrawPolyList();
        benchmark::DoNotOptimize(BackBuffer().data());
      },
      MemsetBackBuffer);
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
}

// The floor case: quads side by side from one corner of one page at nearly one shade.
void BM_AffineQuadsFrame(benchmark::State& state) {
  RasteriseFrame(state, false);
}
void BM_PerspectiveQuadsFrame(benchmark::State& state) {
  RasteriseFrame(state, true);
}

BENCHMARK(BM_AffineQuadsFrame)->UseManualTime();
BENCHMARK(BM_PerspectiveQuadsFrame)->UseManualTime();

// What a span costs a pixel next to a plain copy of its bytes: the window tiled with quads
// of 80 x 80 pixels, against a memcpy of the window's bytes. Texels a pixel in sixteenths
// (range(0)): 6 is a magnified surface, 32 one seen from afar; at one shade, or at shades
// that change depth-cue row a few times along each span (range(1)).
void SpanPixels(benchmark::State& state, bool perspective) {
  SetUpFrame();
  constexpr int kQuad = 80;
  const int texels = kQuad * static_cast<int>(state.range(0)) / 16;
  const bool shaded = state.range(1) != 0;
  const auto add = [&] {
    ResetSortList();
    for (int y0 = 0; y0 < kHeight; y0 += kQuad) {
      for (int x0 = 0; x0 < kWidth; x0 += kQuad) {
        const int corners[4][4] = {{x0, y0, 0, 0},
                                   {x0 + kQuad, y0, texels, 0},
                                   {x0 + kQuad, y0 + kQuad, texels, texels},
                                   {x0, y0 + kQuad, 0, texels}};
        const int words = perspective ? kPerspectiveVertexWords : kAffineVertexWords;
        int16_t* p = AddPrimitive(3 + 4 * words, 0);
        p[0] = perspective ? kPrimPerspective : kPrimAffine;
        p[1] = 0;
        p[2] = 4;
        for (int k = 0; k < 4; ++k) {
          const bool right = k == 1 || k == 2;
          int16_t* w = p + 3 + k * words;
          w[0] = static_cast<int16_t>(corners[k][0]);
          w[1] = static_cast<int16_t>(corners[k][1]);
          w[2] = static_cast<int16_t>(shaded && right ? 3600 : 3000);
          const int u = corners[k][2] << 8, v = corners[k][3] << 8;
          if (perspective) {
            const float q = 524288.0f / static_cast<float>(right ? 800 : 500);
            PutPrimitiveFloat(w + 3, q);
            PutPrimitiveFloat(w + 5, static_cast<float>(u) * q);
            PutPrimitiveFloat(w + 7, static_cast<float>(v) * q);
          } else {
            w[3] = static_cast<int16_t>(u);
            w[4] = static_cast<int16_t>(v);
          }
        }
      }
    }
  };
  // The copy's source: the page's texels, repeated to the window's size.
  static std::vector<uint8_t> source(kWidth * kHeight);
  for (size_t i = 0; i < source.size(); ++i) source[i] = TexturePageTable[0][i % kTexturePageSize];
  bench::TimeAgainstFloor(
      state,
      [&] {
        add();
        DrawPolyList();
        benchmark::DoNotOptimize(BackBuffer().data());
      },
      [&] {
        std::memcpy(BackBuffer().data(), source.data(), source.size());
        benchmark::DoNotOptimize(BackBuffer().data());
      });
  state.SetBytesProcessed(state.iterations() * kWidth * kHeight);
}
void BM_AffineSpanPixels(benchmark::State& state) {
  SpanPixels(state, false);
}
void BM_PerspectiveSpanPixels(benchmark::State& state) {
  SpanPixels(state, true);
}
BENCHMARK(BM_AffineSpanPixels)->UseManualTime()->ArgsProduct({{6, 32}, {0, 1}});
BENCHMARK(BM_PerspectiveSpanPixels)->UseManualTime()->ArgsProduct({{6, 32}, {0, 1}});

}  // namespace
