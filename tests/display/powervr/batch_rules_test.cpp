// The batching rules with their numbers: when a textured quad is split, the pull toward the
// eye, which translucent faces travel together, the lightning strip, the near-plane clip's
// interpolation and colour scale, and the depths and tints of the one-off quads.
#include <gtest/gtest.h>

#include <vector>

#include "display/powervr/batches.h"
#include "display/powervr/screen_device.h"
#include "display/powervr/texture_cache.h"
#include "render/lighting.h"
#include "render/view.h"
#include "tests/display/powervr/layer_fixture.h"
#include "world/level_data.h"

namespace {

// At this depth view x and y of whole and quarter pixels are exact in floats.
constexpr float kDepth = 1200.0f * 16384;

class BatchRules : public testsupport::PowerVrLayerTest {
 protected:
  void SetUp() override {
    PowerVrLayerTest::SetUp();
    ScreenVertexCount = 0;
    Open();
    std::vector<uint8_t> map(256 * 256 * 4, 0);
    for (int slot : {0, 1, 32, 33}) CreateTextureMap(map.data(), slot >= 32, slot);
    // 0, 1: opaque on pages 0 and 1; 2: transparent texels (page 0); 3: the same, animated.
    ObjectTextureCount = 4;
    for (int i = 0; i < 4; ++i) {
      ObjectTexture& t = ObjectTextureTable[i];
      t = ObjectTexture{};
      t.texture_page = static_cast<uint16_t>(i == 1);
      t.draw_attribute = static_cast<uint16_t>(i >= 2);
      t.corner[0] = {0x1000, 0x2000};
      t.corner[1] = {0x4000, 0x2000};
      t.corner[2] = {0x4000, 0x5000};
      t.corner[3] = {0x1000, 0x5000};
    }
    AnimatedTextureBits[0] = 1 << 3;
    BeginDeviceFrame();
  }
  // A row at screen (sx, sy), view depth z, with view x and y as the device projects them.
  int16_t Vertex(float sx, float sy, float z = kDepth, int16_t shade = 4096) {
    return ScreenRow(sx, sy, z, shade);
  }
  // A row by its view position; a row nearer than the near plane has only the near flag.
  int16_t ViewVertex(float x, float y, float z, int16_t shade = 0) {
    ScreenVertex& v = ScreenVertexBuffer[ScreenVertexCount];
    v = ScreenVertex{};
    v.fview_x = x;
    v.fview_y = y;
    v.fview_z = z;
    v.shade = shade;
    if (z < DeviceFrame.near_z) {
      v.clip = kClipNear;
    } else {
      v.fscreen_x = 300 * x / z + 320;
      v.fscreen_y = 300 * y / z + 240;
    }
    return static_cast<int16_t>(ScreenVertexCount++);
  }
  // A clockwise square of side `size` at (x, y); the shades of its corners a, b, c, d.
  std::vector<int16_t> Quad(float x, float y, float size, int16_t texture,
                            std::vector<int16_t> shades = {4096, 4096, 4096, 4096}) {
    return {Vertex(x, y, kDepth, shades[0]), Vertex(x + size, y, kDepth, shades[1]),
            Vertex(x + size, y + size, kDepth, shades[2]), Vertex(x, y + size, kDepth, shades[3]),
            texture};
  }
  std::vector<int16_t> Triangle(float x, float y, int16_t texture) {
    return {Vertex(x, y), Vertex(x + 10, y), Vertex(x + 10, y + 10), texture};
  }
  // Where one textured quad went: 3 split into triangles, 4 kept a quad.
  int QueueOf(std::vector<int16_t> quad) {
    FlushAllBatchQueues();
    BatchTexturedQuads(quad.data(), 1);
    const int split = BatchQueues[kTexturedTriangleQueue].count;
    const int kept = BatchQueues[kTexturedQuadQueue].count;
    FlushAllBatchQueues();
    EXPECT_EQ(split + kept > 0, true);
    return split > 0 ? 3 : 4;
  }
  static const std::vector<pc::SglDrawCall>& Calls() { return pc::SglFrameCalls(); }
};

TEST_F(BatchRules, FrameStartKeepsTheSplitSizesOfTheDeviceWidth) {
  EXPECT_FLOAT_EQ(DeviceFrame.small_quad, 640 * 0.05f);
  EXPECT_FLOAT_EQ(DeviceFrame.large_quad, 640 * 0.3333333f);
}

// S is the sum of the screen diagonals' spans (a square of side s gives 4 s); the sizes are
// set to round numbers so that each rule can be met on its boundary.
TEST_F(BatchRules, QuadSplitRulesInTheirOrder) {
  struct Case {
    const char* name;
    float size;
    std::vector<int16_t> shades;
    int16_t texture;
    float nudge;  // added to corner a's view x: D
    int corners;
  } cases[] = {
      {"S on the large size, a and c differ: kept", 50, {4096, 4096, 4196, 4196}, 0, 0, 4},
      {"S past the large size, a and c differ: split", 50.25f, {4096, 4096, 4196, 4196}, 0, 0, 3},
      {"past the large size, only d differs: split", 50.25f, {4096, 4096, 4096, 4196}, 0, 0, 3},
      {"past the large size, equal shades: kept", 60, {4096, 4096, 4096, 4096}, 0, 0, 4},
      {"D 0.4375: split", 30, {4096, 4096, 4096, 4096}, 0, 0.4375f, 3},
      {"D 0.375: kept", 30, {4096, 4096, 4096, 4096}, 0, 0.375f, 4},
      {"animated before D: kept", 30, {4096, 4096, 4096, 4096}, 3, 0.4375f, 4},
      {"animated after the large-quad rule: split", 50.25f, {4096, 4096, 4196, 4196}, 3, 0, 3},
      {"S on the small size, shade step 128: split", 5, {4096, 3968, 4096, 4096}, 0, 0, 3},
      {"S below the small size, shade step 128: kept", 4.75f, {4096, 3968, 4096, 4096}, 0, 0, 4},
      {"shade step 127: kept", 10, {4096, 3969, 4096, 4096}, 0, 0, 4},
      {"shade step -128: split", 10, {4096, 4224, 4096, 4096}, 0, 0, 3},
      {"shade step 255 (0xFF80 keeps bit 7): split", 10, {4096, 3841, 4096, 4096}, 0, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DeviceFrame.large_quad = 200;
    DeviceFrame.small_quad = 20;
    // Small view values, so the nudge is exact in floats.
    std::vector<int16_t> q = Quad(100, 100, c.size, c.texture, c.shades);
    const float view[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
      ScreenVertexBuffer[q[i]].fview_x = view[i][0];
      ScreenVertexBuffer[q[i]].fview_y = view[i][1];
      ScreenVertexBuffer[q[i]].fview_z = 100;
    }
    ScreenVertexBuffer[q[0]].fview_x += c.nudge;
    EXPECT_EQ(QueueOf(q), c.corners);
  }
  // A corner beyond a screen edge splits even a small quad of equal shades.
  EXPECT_EQ(QueueOf(Quad(637, 100, 4, 0)), 3);
  EXPECT_EQ(QueueOf(Quad(636, 100, 4, 0)), 4);
}

TEST_F(BatchRules, StillTranslucentQuadsArePulledTowardTheEye) {
  struct Case {
    int16_t texture;
    float depths[4];
    float factors[4];
  } cases[] = {
      {2, {1000, 1000, 3000, 3000}, {511.0f / 512, 511.0f / 512, 255.0f / 256, 255.0f / 256}},
      {2, {2000, 2000, 2000, 2000}, {511.0f / 512, 511.0f / 512, 511.0f / 512, 511.0f / 512}},
      {2, {1000, 1000, 1000, 1001}, {511.0f / 512, 511.0f / 512, 511.0f / 512, 255.0f / 256}},
      {3, {1000, 1000, 3000, 3000}, {1, 1, 1, 1}},  // animated: left where it is
      {0, {1000, 1000, 3000, 3000}, {1, 1, 1, 1}},  // opaque
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "texture " << c.texture << " depth " << c.depths[3]);
    std::vector<int16_t> q = Quad(100, 100, 10, c.texture);
    for (int i = 0; i < 4; ++i) ScreenVertexBuffer[q[i]].fview_z = c.depths[i] * 16384;
    BatchTexturedQuads(q.data(), 1);
    for (int i = 0; i < 4; ++i) {
      const float z = c.depths[i] * 16384 * c.factors[i];
      EXPECT_FLOAT_EQ(ScreenVertexBuffer[q[i]].fview_z, z) << i;
    }
    const BatchQueue& quads = BatchQueues[kTexturedQuadQueue];
    const BatchQueue& queue = quads.vertexCount > 0 ? quads : BatchQueues[kTexturedTriangleQueue];
    ASSERT_EQ(queue.vertexCount, 4);
    EXPECT_FLOAT_EQ(queue.vertices[3].inverseDepth,
                    DeviceFrame.near_z / (c.depths[3] * 16384 * c.factors[3]));
    FlushAllBatchQueues();
  }
}

// Each sequence of one texture's quads (same page): the faces each library call takes.
TEST_F(BatchRules, TranslucentQuadsBatchOnlyInRunsOfAnimatedOnes) {
  struct Case {
    std::vector<int16_t> textures;
    std::vector<int> calls;
  } cases[] = {
      {{3, 3, 3}, {3}},     // a run of animated ones goes together
      {{2, 2}, {1, 1}},     // still translucent ones each alone
      {{2, 3, 3}, {1, 2}},  // the first animated one after a still one starts a batch
      {{3, 3, 2, 3}, {2, 1, 1}},
      {{0, 0, 0}, {3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.textures.size() << " quads, first " << c.textures[0]);
    BeginDeviceFrame();
    std::vector<int16_t> list;
    for (size_t i = 0; i < c.textures.size(); ++i) {
      const std::vector<int16_t> q = Quad(20.0f * static_cast<float>(i), 10, 8, c.textures[i]);
      list.insert(list.end(), q.begin(), q.end());
    }
    BatchTexturedQuads(list.data(), static_cast<int32_t>(c.textures.size()));
    FlushAllBatchQueues();
    std::vector<int> counts;
    for (const pc::SglDrawCall& call : Calls()) counts.push_back(call.count);
    EXPECT_EQ(counts, c.calls);
    EndDeviceFrame();
  }
}

TEST_F(BatchRules, TexturedTrianglesFlushForATranslucentFaceOrANewTextureBeforeTheyCull) {
  struct Case {
    const char* name;
    int16_t texture;
    bool back;  // else it crosses the near plane
    std::vector<int32_t> textures;  // the calls made by the second face, in order
  } cases[] = {
      {"translucent back face", 2, true, {0}},
      {"another texture, back face", 1, true, {0}},
      {"the same texture, back face", 0, true, {}},
      {"another texture across the near plane", 1, false, {0, 1, 1}},
      {"the same texture across the near plane", 0, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BeginDeviceFrame();
    std::vector<int16_t> first = Triangle(10, 10, 0);
    BatchTexturedTriangles(first.data(), 1);
    ASSERT_TRUE(Calls().empty());
    const float N = DeviceFrame.near_z;
    std::vector<int16_t> second =
        c.back ? std::vector<int16_t>{Vertex(50, 10), Vertex(50, 20), Vertex(60, 20), c.texture}
               : std::vector<int16_t>{ViewVertex(0, 0, N / 2), ViewVertex(100000, 0, 2 * N),
                                      ViewVertex(100000, 100000, 2 * N), c.texture};
    BatchTexturedTriangles(second.data(), 1);
    std::vector<int32_t> textures;
    for (const pc::SglDrawCall& call : Calls()) {
      textures.push_back(call.texture == TextureSlots[0].handle ? 0 : 1);
    }
    EXPECT_EQ(textures, c.textures);
    EndDeviceFrame();
  }
}

TEST_F(BatchRules, TheQueuesGoOutInTheirOrderAtFrameEnd) {
  SpriteTextureCount = 1;
  SpriteTextureTable[0] = SpriteTexture{};
  SpriteTextureTable[0].width = 8 << 8;
  SpriteTextureTable[0].height = 8 << 8;
  WaterTint = 1;
  // Filled in the reverse order.
  BatchSprite(10, 10, 18, 18, 1000, 0, 0);
  std::vector<int16_t> tq = Quad(10, 10, 8, 0);
  BatchTexturedQuads(tq.data(), 1);
  std::vector<int16_t> cq = Quad(30, 10, 8, 5);
  BatchColouredQuads(cq.data(), 1);
  std::vector<int16_t> tt = Triangle(50, 10, 0);
  BatchTexturedTriangles(tt.data(), 1);
  std::vector<int16_t> ct = Triangle(70, 10, 5);
  BatchColouredTriangles(ct.data(), 1);
  ASSERT_TRUE(Calls().empty());
  FlushAllBatchQueues();
  struct Expected {
    int corners;
    int32_t count;
    uint32_t flags;
    int32_t tint;
  } expected[] = {
      {3, 1, 0x80001, 1}, {3, 1, 0x80003, 1}, {3, 2, 0x80001, 1}, {4, 1, 0x80003, 1},
      {4, 1, 0x80002, 0},  // sprites without the tint
  };
  ASSERT_EQ(Calls().size(), 5u);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Calls()[i].corners, expected[i].corners);
    EXPECT_EQ(Calls()[i].count, expected[i].count);
    EXPECT_EQ(Calls()[i].flags, expected[i].flags);
    EXPECT_EQ(Calls()[i].tint, expected[i].tint);
  }
  // A coloured quad's two triangles are (a, b, c) and (a, c, d).
  const std::vector<pc::SglVertex>& v = Calls()[2].vertices;
  ASSERT_EQ(v.size(), 6u);
  const float xs[6] = {30, 38, 38, 30, 38, 30};
  const float ys[6] = {10, 10, 18, 10, 18, 18};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, xs[i]) << i;
    EXPECT_EQ(v[i].y, ys[i]) << i;
  }
}

TEST_F(BatchRules, ColouredQuadsFacingAwayAreSkipped) {
  std::vector<int16_t> q = {Vertex(10, 10), Vertex(10, 20), Vertex(20, 20), Vertex(20, 10), 5};
  BatchColouredQuads(q.data(), 1);
  FlushAllBatchQueues();
  EXPECT_TRUE(Calls().empty());
}

TEST_F(BatchRules, TheLightningStripIsTwoTranslucentQuadsOfHalfWidths) {
  const float N = DeviceFrame.near_z;
  BatchLightningStrip(100, 50, 2 * N, 8, 200, 150, 4 * N, 12);
  ASSERT_EQ(Calls().size(), 1u);
  const pc::SglDrawCall& call = Calls()[0];
  EXPECT_EQ(call.corners, 4);
  EXPECT_EQ(call.count, 2);
  EXPECT_EQ(call.flags, 0x80201u);
  constexpr uint32_t kBlue = 0x660000FF, kWhite = 0x66FFFFFF;
  struct Corner {
    float x, y, inverseDepth;
    uint32_t colour;
  } corners[8] = {
      {100, 50, 0.5f, kBlue},  {104, 50, 0.5f, kWhite},  {206, 150, 0.25f, kWhite},
      {200, 150, 0.25f, kBlue}, {104, 50, 0.5f, kWhite}, {108, 50, 0.5f, kBlue},
      {212, 150, 0.25f, kBlue}, {206, 150, 0.25f, kWhite},
  };
  ASSERT_EQ(call.vertices.size(), 8u);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(call.vertices[i].x, corners[i].x);
    EXPECT_EQ(call.vertices[i].y, corners[i].y);
    EXPECT_FLOAT_EQ(call.vertices[i].inverseDepth, corners[i].inverseDepth);
    EXPECT_EQ(call.vertices[i].colour, corners[i].colour);
  }
}

// a lies in front of the plane, b and c beyond it: the edge (c, a) leaves at t = 1/3 from
// a, the edge (a, b) enters at t = 2/3 from b; u, v and the extra value follow t.
TEST_F(BatchRules, TheNearClipInterpolatesTextureAndValueAlongEachEdge) {
  const float N = DeviceFrame.near_z;
  const ClipInput in[3] = {{0, 0, N / 2, 0.0f, 0.0f, 1.0f},
                           {3000, 0, 2 * N, 0.75f, 0.0f, 0.25f},
                           {3000, 3000, 2 * N, 0.75f, 0.5f, 0.25f}};
  int32_t count = 0, clip[4];
  pc::SglVertex out[4];
  float values[4];
  ClipAndProjectPolygon(in, &count, out, values, clip);
  ASSERT_EQ(count, 4);
  const float P = DeviceFrame.focal;
  struct Corner {
    float x, y, inverseDepth, u, v, value;
  } expected[4] = {
      {1000 * P / N + 320, 1000 * P / N + 240, 1.0f, 0.25f, 1.0f / 6, 0.75f},
      {1000 * P / N + 320, 240, 1.0f, 0.25f, 0, 0.75f},
      {P * 3000 / (2 * N) + 320, 240, 0.5f, 0.75f, 0, 0.25f},
      {P * 3000 / (2 * N) + 320, P * 3000 / (2 * N) + 240, 0.5f, 0.75f, 0.5f, 0.25f},
  };
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(out[i].x, expected[i].x, 1e-3);
    EXPECT_NEAR(out[i].y, expected[i].y, 1e-3);
    EXPECT_FLOAT_EQ(out[i].inverseDepth, expected[i].inverseDepth);
    EXPECT_NEAR(out[i].u, expected[i].u, 1e-6);
    EXPECT_NEAR(out[i].v, expected[i].v, 1e-6);
    EXPECT_NEAR(values[i], expected[i].value, 1e-6);
  }
  // A corner exactly on the plane is inside: no crossing is made for it.
  const ClipInput onPlane[3] = {{0, 0, N, 0, 0, 1}, in[1], in[2]};
  ClipAndProjectPolygon(onPlane, &count, out, values, clip);
  EXPECT_EQ(count, 3);
  EXPECT_FLOAT_EQ(out[0].inverseDepth, 1.0f);
  // A corner projected exactly onto the right edge carries no edge flag.
  const ClipInput edge[3] = {{0, 0, N / 2, 0, 0, 1}, {655360, 0, 614400, 0, 0, 1},
                             {655360, 655360, 614400, 0, 0, 1}};
  ClipAndProjectPolygon(edge, &count, out, values, clip);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(out[2].x, 640.0f);
  EXPECT_EQ(clip[2], 0);
  EXPECT_EQ(clip[3], kClipBottom);
  // A corner far above the screen is held at -1000000 with its top flag.
  const ClipInput above[3] = {in[0], {3000, -4.0e9f, 2 * N, 0, 0, 1}, in[2]};
  ClipAndProjectPolygon(above, &count, out, values, clip);
  ASSERT_EQ(count, 4);
  EXPECT_EQ(out[2].y, -1000000.0f);
  EXPECT_EQ(clip[2], kClipTop);
}

// The colours of clipped faces: textured grey = 255 x value, truncated; coloured = value x
// the palette entry with value = (8192 - shade) / 2048.
TEST_F(BatchRules, ClippedFacesScaleTheirColoursByTheCornerShade) {
  const float N = DeviceFrame.near_z;
  std::vector<int16_t> t = {ViewVertex(0, 0, N / 2, 0), ViewVertex(3000, 0, 2 * N, 4096),
                            ViewVertex(3000, 3000, 2 * N, 4096), 0};
  BatchTexturedTriangles(t.data(), 1);
  ASSERT_EQ(Calls().size(), 2u);
  // (0, 2, 3): the second call's last two corners are b and c at shade 4096: 127.
  EXPECT_EQ(Calls()[1].vertices[1].colour, 0x7F7F7Fu);
  EXPECT_EQ(Calls()[0].flags, 0x80003u);
  t[3] = 63;  // palette 63: (63, 15, 63)
  BatchColouredTriangles(t.data(), 1);
  ASSERT_EQ(Calls().size(), 4u);
  EXPECT_EQ(Calls()[3].vertices[1].colour, static_cast<uint32_t>(126 << 16 | 30 << 8 | 126));
  EXPECT_EQ(Calls()[2].flags, 0x80001u);
}

// The two triangles of a clipped face are each sent unless all three of their corners lie
// beyond one screen edge.
TEST_F(BatchRules, EachClippedTriangleIsTestedOnItsOwnCorners) {
  const float N = DeviceFrame.near_z;
  struct Case {
    const char* name;
    float bx;
    size_t calls;
  } cases[] = {
      // Out: crossing (c, a), crossing (a, b), b, c. Both crossings lie left of the screen.
      {"b on screen: both triangles", 100000, 2},
      {"b left of the screen too: only (0, 2, 3)", -2000000, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BeginDeviceFrame();
    std::vector<int16_t> t = {ViewVertex(-2000000, 0, N / 2), ViewVertex(c.bx, 0, 2 * N),
                              ViewVertex(100000, 100000, 2 * N), 5};
    BatchColouredTriangles(t.data(), 1);
    EXPECT_EQ(Calls().size(), c.calls);
    EndDeviceFrame();
  }
}

TEST_F(BatchRules, SpritesBreakOnDepthAndKeepTheirShadeAndEdges) {
  SpriteTextureCount = 1;
  SpriteTextureTable[0] = SpriteTexture{};
  SpriteTextureTable[0].width = 8 << 8;
  SpriteTextureTable[0].height = 8 << 8;
  DeviceFrame.near_z = 100;
  BatchSprite(10, 10, 18, 18, 1000, 0, 32);
  BatchSprite(20, 10, 28, 18, 1001, 0, 32);  // same line, one step deeper: its own batch
  BatchSprite(640, 10, 648, 18, 1001, 0, 32);  // on the right edge: drawn
  BatchSprite(641, 10, 649, 18, 1001, 0, 32);  // past it: nothing
  BatchSprite(10, 480, 18, 488, 1001, 0, 32);  // on the bottom edge: drawn, another line
  BatchSprite(10, 10, 18, 18, 1, 0, 0);        // the nearest depth there is
  FlushAllBatchQueues();
  std::vector<int> counts;
  for (const pc::SglDrawCall& call : Calls()) counts.push_back(call.count);
  EXPECT_EQ(counts, (std::vector<int>{1, 2, 1, 1}));
  EXPECT_EQ(Calls()[0].vertices[0].colour, 0xFEFEFEu);  // (8191 - 32) >> 5 = 254
  EXPECT_FLOAT_EQ(Calls()[0].vertices[0].inverseDepth, 100.0f / 1000);
  EXPECT_FLOAT_EQ(Calls()[1].vertices[0].inverseDepth, 100.0f / 1001);
  EXPECT_FLOAT_EQ(Calls()[3].vertices[0].inverseDepth, 5.0f);
}

TEST_F(BatchRules, LineBoxAndShadowDepthsAndTints) {
  DeviceFrame.near_z = 100;
  BatchLine(10, 10, 20, 10, 210, 63);
  BatchLine(10, 10, 20, 10, 0, 63);  // no depth: nothing
  BatchLine(10, 12, 20, 12, 1, 63);  // capped at 5
  BatchTranslucentBox(0, 0, 10, 10, 250);
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_FLOAT_EQ(Calls()[0].vertices[0].inverseDepth, 100.0f / 210);
  EXPECT_EQ(Calls()[0].flags, 0u);
  EXPECT_FLOAT_EQ(Calls()[1].vertices[0].inverseDepth, 5.0f);
  EXPECT_FLOAT_EQ(Calls()[2].vertices[3].inverseDepth, 100.0f / (250 + 100000));
  EXPECT_EQ(Calls()[2].flags, 0x200u);
  const std::vector<float> box = {Calls()[2].vertices[0].x, Calls()[2].vertices[0].y,
                                  Calls()[2].vertices[1].x, Calls()[2].vertices[1].y,
                                  Calls()[2].vertices[2].x, Calls()[2].vertices[2].y,
                                  Calls()[2].vertices[3].x, Calls()[2].vertices[3].y};
  EXPECT_EQ(box, (std::vector<float>{0, 0, 10, 0, 10, 10, 0, 10}));

  // The shadow: two pixels up, the water tint of the moment, translucent black.
  DeviceFrame.near_z = 20 * 16384;
  WaterTint = 1;
  const float xs[8] = {100, 120, 130, 120, 100, 80, 70, 80};
  const float ys[8] = {80, 85, 100, 115, 120, 115, 100, 85};
  std::vector<int16_t> rows;
  for (int i = 0; i < 8; ++i) rows.push_back(Vertex(xs[i], ys[i], 2000.0f * 16384));
  EXPECT_EQ(BatchShadowPolygon(&ScreenVertexBuffer[rows[0]]), 1);
  ASSERT_EQ(Calls().size(), 4u);
  const pc::SglDrawCall& shadow = Calls()[3];
  EXPECT_EQ(shadow.tint, 1);
  EXPECT_EQ(shadow.flags, 0x200u);
  EXPECT_EQ(shadow.vertices[0].y, 78.0f);
  EXPECT_EQ(shadow.vertices[0].colour, 0x66000000u);
  EXPECT_FLOAT_EQ(shadow.vertices[0].inverseDepth, 1.0f / 100);
  // Partly off the screen: skipped, but not culled.
  ScreenVertexBuffer[rows[2]].clip = kClipRight;
  EXPECT_EQ(BatchShadowPolygon(&ScreenVertexBuffer[rows[0]]), 1);
  EXPECT_EQ(Calls().size(), 4u);
  WaterTint = 0;
}

}  // namespace
