// The PowerVR polygon batches: which faces travel together to the board, near-plane
// clipping and back faces, and the one-off quads of sprites, lines, boxes and the shadow.
#include "display/powervr/batches.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/powervr/screen_device.h"
#include "display/powervr/texture_cache.h"
#include "render/lighting.h"
#include "render/view.h"
#include "tests/display/powervr/layer_fixture.h"
#include "world/level_data.h"

namespace {

class Batches : public testsupport::PowerVrLayerTest {
 protected:
  void SetUp() override {
    PowerVrLayerTest::SetUp();
    ScreenVertexCount = 0;
    Open();
    // Two pages' opaque and transparent maps, so the slots can make textures.
    std::vector<uint8_t> map(256 * 256 * 4, 0);
    for (int slot : {0, 1, 32}) CreateTextureMap(map.data(), slot >= 32, slot);
    ObjectTextureCount = 4;
    for (int i = 0; i < 4; ++i) {
      ObjectTextureTable[i] = ObjectTexture{};
      ObjectTextureTable[i].texture_page = static_cast<uint16_t>(i == 1);
      ObjectTextureTable[i].corner[1].u = 0x4000;
      ObjectTextureTable[i].corner[2].u = 0x4000;
      ObjectTextureTable[i].corner[2].v = 0x4000;
    }
    ObjectTextureTable[2].draw_attribute = 1;  // transparent texels, page 0
    ObjectTextureTable[3].draw_attribute = 1;  // and animated
    AnimatedTextureBits[0] = 1 << 3;
    BeginDeviceFrame();
  }
  // A row at view depth z (x 16384 units) projected as the transforms would.
  int16_t Vertex(float sx, float sy, float z = 1000.0f * 16384, int16_t shade = 4096) {
    const int16_t row = ScreenRow(sx, sy, z, shade);
    if (z < DeviceFrame.near_z) ScreenVertexBuffer[row].clip = kClipNear;
    return row;
  }
  // A clockwise screen quad at (x, y).
  std::vector<int16_t> Quad(float x, float y, int16_t texture, float size = 10) {
    return {Vertex(x, y), Vertex(x + size, y), Vertex(x + size, y + size), Vertex(x, y + size),
            texture};
  }
  std::vector<int16_t> Triangle(float x, float y, int16_t texture) {
    return {Vertex(x, y), Vertex(x + 10, y), Vertex(x + 10, y + 10), texture};
  }
  const std::vector<pc::SglDrawCall>& Calls() { return pc::SglFrameCalls(); }
};

TEST_F(Batches, TrianglesOfOneTextureGoTogetherAndATranslucentOneSplitsThem) {
  std::vector<int16_t> list;
  for (int16_t texture : {0, 2, 0, 0}) {
    const std::vector<int16_t> t = Triangle(20.0f * static_cast<float>(list.size()), 10, texture);
    list.insert(list.end(), t.begin(), t.end());
  }
  EXPECT_EQ(BatchTexturedTriangles(list.data(), 4), list.data() + 16);
  FlushAllBatchQueues();
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[0].count, 1);
  EXPECT_EQ(Calls()[1].count, 1);  // the translucent face travels alone
  EXPECT_EQ(Calls()[1].texture, TextureSlots[32].handle);
  EXPECT_EQ(Calls()[2].count, 2);
  EXPECT_EQ(Calls()[2].flags, 0x80003u);
  EXPECT_EQ(TextureSlots[0].age, kSlotUsedAge);
}

TEST_F(Batches, TheTwentyFifthQuadForcesTheFirstTwentyFourOut) {
  std::vector<int16_t> list;
  for (int i = 0; i < 25; ++i) {
    const std::vector<int16_t> q = Quad(static_cast<float>(i * 12), 10, 0, 8);
    list.insert(list.end(), q.begin(), q.end());
  }
  BatchTexturedQuads(list.data(), 25);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].corners, 4);
  EXPECT_EQ(Calls()[0].count, 24);
  FlushAllBatchQueues();
  EXPECT_EQ(Calls().size(), 2u);
}

TEST_F(Batches, TextureAndTintChangesBreakABatch) {
  std::vector<int16_t> list;
  for (int16_t texture : {0, 1, 1}) {
    const std::vector<int16_t> q = Quad(20.0f * static_cast<float>(list.size()), 10, texture, 8);
    list.insert(list.end(), q.begin(), q.end());
  }
  BatchTexturedQuads(list.data(), 2);
  WaterTint = 1;
  BatchTexturedQuads(list.data() + 10, 1);
  FlushAllBatchQueues();
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[1].tint, 0);
  EXPECT_EQ(Calls()[2].tint, 1);
}

TEST_F(Batches, QueueTwoReachesTwentyFiveTrianglesWithoutOverrun) {
  // 23 triangles, then a clipped quad split into two.
  std::vector<int16_t> list;
  for (int i = 0; i < 23; ++i) {
    const std::vector<int16_t> t = Triangle(static_cast<float>(i * 12), 10, 0);
    list.insert(list.end(), t.begin(), t.end());
  }
  BatchTexturedTriangles(list.data(), 23);
  std::vector<int16_t> quad = Quad(-5, 50, 0, 20);  // off the left edge: split
  BatchTexturedQuads(quad.data(), 1);
  EXPECT_EQ(BatchQueues[kTexturedTriangleQueue].count, 25);
  FlushAllBatchQueues();
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].count, 25);
}

TEST_F(Batches, LargeQuadsSplitOnlyWhenTheirShadesDiffer) {
  for (int16_t shade : {4096, 5000}) {
    BeginDeviceFrame();
    std::vector<int16_t> q = {Vertex(100, 100, 1000.0f * 16384, 4096), Vertex(400, 100),
                              Vertex(400, 400), Vertex(100, 400, 1000.0f * 16384, shade), 0};
    BatchTexturedQuads(q.data(), 1);
    FlushAllBatchQueues();
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].corners, shade == 4096 ? 4 : 3) << shade;
    EndDeviceFrame();
  }
}

TEST_F(Batches, BackFacesAndFacesOffOneEdgeAreSkipped) {
  std::vector<int16_t> back = {Vertex(10, 10), Vertex(10, 20), Vertex(20, 20), 5};
  std::vector<int16_t> off = {Vertex(-30, 10), Vertex(-20, 10), Vertex(-20, 20), 5};
  for (int i = 0; i < 3; ++i) ScreenVertexBuffer[off[i]].clip = kClipLeft;
  BatchColouredTriangles(back.data(), 1);
  BatchColouredTriangles(off.data(), 1);
  FlushAllBatchQueues();
  EXPECT_TRUE(Calls().empty());
}

TEST_F(Batches, ColouredVerticesTakeTheShade) {
  std::vector<int16_t> t = {Vertex(10, 10, 1000.0f * 16384, 0), Vertex(20, 10), Vertex(20, 20), 63};
  BatchColouredTriangles(t.data(), 1);
  FlushAllBatchQueues();
  ASSERT_EQ(Calls().size(), 1u);
  // Palette 63 is (63, 15, 63): full light gives 252, shade 4096 half of it.
  EXPECT_EQ(Calls()[0].vertices[0].colour, 0xFC3CFCu);
  EXPECT_EQ(Calls()[0].vertices[1].colour, 0x7E1E7Eu);
  EXPECT_EQ(Calls()[0].flags, 0x80001u);
}

TEST_F(Batches, FacesCrossingTheNearPlaneAreClippedAndSentAtOnce) {
  const float N = DeviceFrame.near_z;
  std::vector<int16_t> t = {Vertex(300, 200, N / 2), Vertex(340, 200, N * 2), Vertex(340, 260, N * 2), 0};
  BatchTexturedTriangles(t.data(), 1);
  // One corner in front: the rest is a four-cornered face, sent as two triangles before
  // any flush; the two new corners lie on the plane (inverse depth 1).
  ASSERT_EQ(Calls().size(), 2u);
  int atPlane = 0;
  for (const pc::SglDrawCall& call : Calls()) {
    EXPECT_EQ(call.corners, 3);
    EXPECT_EQ(call.flags, 0x80003u);
    for (const pc::SglVertex& v : call.vertices) atPlane += v.inverseDepth == 1.0f;
  }
  EXPECT_EQ(atPlane, 3);  // (0, 1, 2) holds both new corners, (0, 2, 3) one

  // The clip alone: a triangle half in front gives four corners, a back face none.
  const ClipInput in[3] = {{0, 0, N / 2, 0, 0, 1}, {100, 0, N * 2, 1, 0, 1}, {100, 100, N * 2, 1, 1, 1}};
  int32_t count = 0, clip[4];
  pc::SglVertex out[4];
  float values[4];
  ClipAndProjectPolygon(in, &count, out, values, clip);
  EXPECT_EQ(count, 4);
  const ClipInput reversed[3] = {in[0], in[2], in[1]};
  ClipAndProjectPolygon(reversed, &count, out, values, clip);
  EXPECT_EQ(count, 0);
}

TEST_F(Batches, SpritesLinesAndBoxes) {
  SpriteTextureCount = 1;
  SpriteTextureTable[0] = SpriteTexture{};
  SpriteTextureTable[0].width = 16 << 8;
  SpriteTextureTable[0].height = 8 << 8;
  // Depth 10 against a near distance of 80 would be 8: capped at 5.
  DeviceFrame.near_z = 80;
  BatchSprite(10, 10, 26, 18, 10, 0, 0);
  BatchSprite(30, 10, 46, 18, 10, 0, 0);   // same line of letters: batched
  BatchSprite(30, 20, 46, 28, 10, 0, 0);   // another top: a new batch
  BatchSprite(10, 10, 26, 18, 0, 0, 0);    // no depth: nothing
  BatchSprite(10, 10, 26, 18, 10, 9, 0);   // no such sprite: nothing
  FlushAllBatchQueues();
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Calls()[0].count, 2);
  EXPECT_EQ(Calls()[0].vertices[0].inverseDepth, 5.0f);
  EXPECT_EQ(Calls()[0].vertices[0].colour, 0xFFFFFFu);
  EXPECT_FLOAT_EQ(Calls()[0].vertices[2].u, 16.0f / 256 + 1.0f / 1024);

  BeginDeviceFrame();
  DeviceFrame.near_z = 80;
  BatchLine(10, 5, 2, 5, 200, 63);
  ASSERT_EQ(Calls().size(), 1u);
  const std::vector<pc::SglVertex>& v = Calls()[0].vertices;
  EXPECT_EQ(v[0].x, 2);
  EXPECT_EQ(v[0].y, 5);
  EXPECT_EQ(v[2].x, 11);
  EXPECT_EQ(v[2].y, 6);
  EXPECT_EQ(v[0].colour, 0xFC3CFCu);
  BatchTranslucentBox(0, 0, 10, 10, 250);
  EXPECT_EQ(Calls()[1].flags, 0x200u);
  EXPECT_EQ(Calls()[1].vertices[0].colour, 0x66666666u);
}

TEST_F(Batches, ShadowsDrawOnlyWhollyOnScreen) {
  std::vector<int16_t> rows;
  for (int i = 0; i < 8; ++i) {
    const float a = static_cast<float>(i) * 0.785398f;
    rows.push_back(Vertex(100 + 20 * std::cos(a), 100 + 20 * std::sin(a)));
  }
  EXPECT_EQ(BatchShadowPolygon(&ScreenVertexBuffer[rows[0]]), 1);
  ASSERT_EQ(Calls().size(), 1u);
  EXPECT_EQ(Calls()[0].count, 3);
  EXPECT_EQ(Calls()[0].vertices[0].colour, 0x66000000u);
  ScreenVertexBuffer[rows[3]].clip = kClipRight;
  EXPECT_EQ(BatchShadowPolygon(&ScreenVertexBuffer[rows[0]]), 1);
  EXPECT_EQ(Calls().size(), 1u);  // touching an edge: not drawn
}

TEST_F(Batches, BadIndicesAreSkipped) {
  std::vector<int16_t> list = {0, 1, 2, 3, 0};
  ScreenVertexCount = 3;
  BatchTexturedQuads(list.data(), 1);
  std::vector<int16_t> tri = {Vertex(1, 1), Vertex(9, 1), Vertex(9, 9), 77};  // no such texture
  BatchTexturedTriangles(tri.data(), 1);
  // A texture on page kTransparentSlots, one past the last page the slots hold.
  ObjectTextureCount = 5;
  ObjectTextureTable[4] = ObjectTextureTable[0];
  ObjectTextureTable[4].texture_page = kTransparentSlots;
  std::vector<int16_t> past = {Vertex(1, 1), Vertex(9, 1), Vertex(9, 9), 4};
  BatchTexturedTriangles(past.data(), 1);
  FlushAllBatchQueues();
  EXPECT_TRUE(Calls().empty());
}

}  // namespace
