// A 640x480 frame on the PowerVR board stand-in through its library calls, as the PowerVR
// programs make them: a room seen from inside (floor, ceiling and walls of lit, textured
// quads sent in batches by texture), a figure of small faces with see-through texels, a
// translucent water layer and a line of text; rendered, then looked at, so that the board
// draws it. Next to a memset of one page.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "bench/floor_ratio.h"
#include "pc/sgl_library.h"

namespace {

constexpr int kW = 640, kH = 480;
constexpr int kMapSide = 256;
constexpr float kFocal = 400.0f;

// A batch of faces of one kind, as the display layer queues them.
struct Batch {
  uint32_t flags = 0;
  int32_t texture = -1;
  int corners = 4;
  std::vector<pc::SglVertex> vertices;
  std::vector<int32_t> faces;
};

struct Point {
  float x, y, z;
};

pc::SglVertex Project(Point p, uint32_t colour, float u, float v) {
  pc::SglVertex out;
  out.x = kW / 2.0f + kFocal * p.x / p.z;
  out.y = kH / 2.0f + kFocal * p.y / p.z;
  // The programs hand the board a scaled inverse depth.
  out.inverseDepth = 256.0f / p.z;
  out.colour = colour;
  out.u = u;
  out.v = v;
  return out;
}

// A grid of quads across a rectangle of the room, lit darker with distance, two batches of
// alternating textures.
void Surface(std::vector<Batch>& batches, Point origin, Point across, Point along, int n,
             int m, int32_t textureA, int32_t textureB) {
  Batch a{0x80003, textureA, 4, {}, {}}, b{0x80003, textureB, 4, {}, {}};
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < m; ++j) {
      Batch& batch = (i + j) % 2 ? b : a;
      const int32_t first = static_cast<int32_t>(batch.vertices.size());
      for (auto [di, dj] : {std::pair{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
        const Point p{origin.x + across.x * (i + di) + along.x * (j + dj),
                      origin.y + across.y * (i + di) + along.y * (j + dj),
                      origin.z + across.z * (i + di) + along.z * (j + dj)};
        const uint32_t light = static_cast<uint32_t>(255.0f * 2048.0f / (2048.0f + p.z));
        batch.vertices.push_back(Project(p, 0xFF000000u | light * 0x010101u,
                                         static_cast<float>(di), static_cast<float>(dj)));
      }
      for (int k = 0; k < 4; ++k) batch.faces.push_back(first + k);
    }
  }
  batches.push_back(std::move(a));
  batches.push_back(std::move(b));
}

struct PowerVrFrame {
  bool ready = false;
  pc::SglContext context;
  std::vector<Batch> batches;

  PowerVrFrame() {
    if (pc::SglCreateScreenDevice(0, kW, kH, 0, 1) < 0) return;
    // Textures as the texture cache makes them: 256 x 256 maps, some with see-through
    // texels.
    std::vector<int32_t> textures;
    std::vector<uint8_t> texels(size_t{4} * kMapSide * kMapSide);
    for (int t = 0; t < 6; ++t) {
      for (int i = 0; i < kMapSide * kMapSide; ++i) {
        const int x = i % kMapSide, y = i / kMapSide;
        texels[4 * i + 0] = static_cast<uint8_t>(x * (t + 1));
        texels[4 * i + 1] = static_cast<uint8_t>(y * 3 + t * 40);
        texels[4 * i + 2] = static_cast<uint8_t>((x ^ y) + t);
        texels[4 * i + 3] = t >= 4 && (x / 16 + y / 16) % 3 == 0 ? 255 : 0;
      }
      pc::SglMapHeader header;
      header.width = header.height = kMapSide;
      header.texels = texels.data();
      pc::SglMapDescription description;
      pc::SglConvertMap(t >= 4 ? pc::kSglMapTransparent : pc::kSglMapOpaque, 3, 2, 0, &header, 0,
                        &description);
      textures.push_back(pc::SglCreateTexture(0, 0, 0, 0, &description, nullptr));
      pc::SglReleaseMap(&description);
      if (textures.back() < 0) return;
    }
    // The room: 4096 wide, 2048 high, from the near plane to 8192 deep, tiles of 512.
    const Point deeper{0, 0, 512};
    Surface(batches, {-2048, 1024, 256}, {512, 0, 0}, deeper, 8, 16, textures[0], textures[1]);
    Surface(batches, {-2048, -1024, 256}, {512, 0, 0}, deeper, 8, 16, textures[2], textures[3]);
    Surface(batches, {-2048, -1024, 256}, {0, 512, 0}, deeper, 4, 16, textures[1], textures[2]);
    Surface(batches, {2048, -1024, 256}, {0, 512, 0}, deeper, 4, 16, textures[3], textures[0]);
    // A figure of small see-through triangles in the middle of the room.
    Batch figure{0x80003, textures[4], 3, {}, {}};
    uint32_t seed = 7;
    const auto next = [&seed](int n) {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>((seed >> 8) % static_cast<uint32_t>(n));
    };
    for (int f = 0; f < 300; ++f) {
      const Point centre{next(800) - 400, next(1200) - 400, 1500 + next(600)};
      const int32_t first = static_cast<int32_t>(figure.vertices.size());
      for (int k = 0; k < 3; ++k) {
        const Point p{centre.x + next(120) - 60, centre.y + next(120) - 60, centre.z + next(40)};
        figure.vertices.push_back(Project(p, 0xFFC0A080u, next(256) / 256, next(256) / 256));
        figure.faces.push_back(first + k);
      }
    }
    batches.push_back(std::move(figure));
    // Water across the far half of the floor, seen through.
    Batch water{0x80003 | pc::kSglVertexAlpha, textures[5], 4, {}, {}};
    for (auto [x, z] : {std::pair{-2048.0f, 4096.0f}, {2048.0f, 4096.0f}, {2048.0f, 8192.0f},
                        {-2048.0f, 8192.0f}}) {
      water.vertices.push_back(Project({x, 900, z}, 0x80406080u, x > 0 ? 4.0f : 0.0f,
                                       z > 5000 ? 4.0f : 0.0f));
    }
    water.faces = {0, 1, 2, 3};
    batches.push_back(std::move(water));
    // A line of text: letters as small see-through quads in front of everything.
    Batch text{0x80002, textures[5], 4, {}, {}};
    for (int letter = 0; letter < 30; ++letter) {
      const float x = 40.0f + 12.0f * static_cast<float>(letter), y = 440.0f;
      const int32_t first = static_cast<int32_t>(text.vertices.size());
      for (auto [dx, dy] : {std::pair{0.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 14.0f}, {0.0f, 14.0f}}) {
        pc::SglVertex v;
        v.x = x + dx;
        v.y = y + dy;
        v.inverseDepth = 4.0f;
        v.colour = 0xFFFFFFFFu;
        v.u = (static_cast<float>(letter % 16) + dx / 10.0f) / 16.0f;
        v.v = dy / 14.0f / 16.0f;
        text.vertices.push_back(v);
      }
      for (int k = 0; k < 4; ++k) text.faces.push_back(first + k);
    }
    batches.push_back(std::move(text));
    ready = true;
  }

  void Draw() {
    pc::SglStartFrame(&context);
    for (const Batch& b : batches) {
      context.flags = b.flags;
      context.texture = b.texture;
      const int32_t count = static_cast<int32_t>(b.faces.size()) / b.corners;
      const int32_t vertices = static_cast<int32_t>(b.vertices.size());
      if (b.corners == 3)
        pc::SglDrawTriangles(&context, count, b.faces.data(), b.vertices.data(), vertices);
      else
        pc::SglDrawQuads(&context, count, b.faces.data(), b.vertices.data(), vertices);
    }
    pc::SglRenderFrame(&context);
  }
};

void BM_PowerVrFrame(benchmark::State& state) {
  static PowerVrFrame frame;
  if (!frame.ready) {
    state.SkipWithError("the PowerVR device or its textures could not be made");
    return;
  }
  std::vector<uint8_t> page(size_t{kW} * kH * 2);
  bench::TimeAgainstFloor(
      state,
      [&] {
        frame.Draw();
        // The board draws a frame when it is looked at.
        pc::SglSettle();
      },
      [&] {
        std::memset(page.data(), 0x21, page.size());
        benchmark::DoNotOptimize(page.data());
      });
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(page.size()));
}
BENCHMARK(BM_PowerVrFrame)->UseManualTime();

}  // namespace
