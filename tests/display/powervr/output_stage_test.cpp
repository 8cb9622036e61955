// The PowerVR programs' output stage: the floating-point transforms, the face lists, sprites
// and lines, the 2D elements and the texts, checked on the board library's record of the
// frame's drawing calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/powervr/batches.h"
#include "display/powervr/screen_device.h"
#include "display/powervr/text_draw.h"
#include "display/powervr/texture_cache.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/poly_output.h"
#include "render/scene.h"
#include "render/screen_draw.h"
#include "render/text_strings.h"
#include "render/view.h"
#include "tests/display/powervr/layer_fixture.h"
#include "world/level_data.h"

namespace {

constexpr float kNear = 20.0f * 16384;

class OutputStage : public testsupport::PowerVrLayerTest {
 protected:
  void SetUp() override {
    PowerVrLayerTest::SetUp();
    Open();
    std::vector<uint8_t> map(256 * 256 * 4, 0);
    CreateTextureMap(map.data(), 1, 32);
    SpriteTextureCount = 1;
    SpriteTextureTable[0] = SpriteTexture{};
    SpriteTextureTable[0].width = 16 << 8;
    SpriteTextureTable[0].height = 8 << 8;
    SpriteTextureTable[0].left = -8;
    SpriteTextureTable[0].top = -4;
    SpriteTextureTable[0].right = 8;
    SpriteTextureTable[0].bottom = 4;
    Viewport.width = 640;
    Viewport.height = 480;
    Viewport.clip_left = Viewport.clip_top = 0;
    Viewport.clip_right = 639;
    Viewport.clip_bottom = 479;
    WobbleOn = ShimmerOn = WavePhase = 0;
    // View = vertex x 16384 + the origin: a vertex's z is its depth in world units.
    MatrixCurrent = 0;
    CurrentMatrix() = Matrix{16384, 0, 0, 0, 0, 16384, 0, 0, 0, 0, 16384, 0};
    BeginDeviceFrame();
  }
  void TearDown() override {
    WobbleOn = ShimmerOn = WavePhase = 0;
    ClearTextStrings();
    FrameRateLineOn = 0;
    FrameRateKeepTicks = 0;
    FrameRateFrames = FrameRateTicks = 0;
    PowerVrLayerTest::TearDown();
  }
  const std::vector<pc::SglDrawCall>& Calls() { return pc::SglFrameCalls(); }
  // The rectangle a one-quad call covers.
  static std::vector<float> Corners(const pc::SglDrawCall& call) {
    std::vector<float> xy;
    for (const pc::SglVertex& v : call.vertices) {
      xy.push_back(v.x);
      xy.push_back(v.y);
    }
    return xy;
  }
};

// Screen x of a vertex at view x, depth z (both world units), as the device projects it.
float ScreenX(float x, float z) {
  return x * 16384.0f * (300.0f / (z * 16384.0f)) + 320.0f;
}

TEST_F(OutputStage, MeshVerticesKeepTheirFractionsAndTestTheDeviceEdges) {
  struct Case {
    int16_t x, y, z;
    int16_t flags;
  } cases[] = {
      {0, 0, 20, 0},            // exactly at the near plane: projected
      {0, 0, 19, kClipNear},    // one unit nearer
      {-1, 0, 300, 0},          // a fraction left of the centre
      {640, 0, 600, 0},         // exactly on the right edge: inside
      {641, 0, 600, kClipRight},
      {-400, -300, 300, kClipLeft | kClipTop},
      {0, 481, 600, kClipBottom},
  };
  for (const Case& c : cases) {
    const int16_t list[] = {0, 1, c.x, c.y, c.z, 77};
    const int16_t* end = TransformMeshVertices(list);
    const ScreenVertex& v = ScreenVertexBuffer[0];
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    EXPECT_EQ(v.clip, c.flags);
    EXPECT_EQ(end, c.flags != 0 ? nullptr : list + 5);
    EXPECT_FLOAT_EQ(v.fview_z, c.z * 16384.0f);
    if (c.flags == kClipNear) continue;
    if (c.flags & kClipLeft) {
      EXPECT_LT(v.fscreen_x, 0.0f);
    } else {
      EXPECT_FLOAT_EQ(v.fscreen_x, ScreenX(c.x, c.z));
    }
  }
  // The device's edges: the vertex at x = 640 lies exactly on the right edge, inside it.
  const int16_t edge[] = {0, 1, 320, 0, 300};
  TransformMeshVertices(edge);
  EXPECT_FLOAT_EQ(ScreenVertexBuffer[0].fscreen_x, 640.0f);
  EXPECT_EQ(ScreenVertexBuffer[0].clip, 0);
  // A vertex far above the screen (1500000 pixels up, out of reach of the rows' 16-bit
  // positions) is held at -1000000 with its top flag.
  CurrentMatrix().ty = -100000 * 16384;
  const int16_t above[] = {0, 1, 0, 0, 20};
  TransformMeshVertices(above);
  EXPECT_EQ(ScreenVertexBuffer[0].clip, kClipTop);
  EXPECT_EQ(ScreenVertexBuffer[0].fscreen_y, -1000000.0f);
  CurrentMatrix().ty = 0;
  // A mesh with one vertex inside is kept; one wholly off the left edge is not.
  const int16_t split[] = {0, 2, -400, 0, 300, 0, 0, 300};
  EXPECT_NE(TransformMeshVertices(split), nullptr);
  const int16_t left[] = {0, 2, -400, 0, 300, -500, 0, 300};
  EXPECT_EQ(TransformMeshVertices(left), nullptr);
}

TEST_F(OutputStage, RoomVerticesShadeWithDepthAndTheWater) {
  struct Case {
    int16_t z, shade;
    int32_t shimmer;  // 0 off, else the phase
    int16_t shade_out, flags;
  } cases[] = {
      {12288, 4000, 0, 4000, 0},
      {12289, 4000, 0, 4001, 0},
      {20480, 4000, 0, 8191, 0},                 // capped
      {20481, 1000, 0, 8191, kClipFar},          // still projected, flag 16 added
      {10, 1234, 0, 1234, kClipNear},            // nearer than the near plane: stored shade
  };
  for (const Case& c : cases) {
    const int16_t list[] = {1, 0, 0, c.z, c.shade};
    EXPECT_EQ(TransformRoomVertices(list), list + 5);
    SCOPED_TRACE(c.z);
    EXPECT_EQ(ScreenVertexBuffer[0].shade, c.shade_out);
    EXPECT_EQ(ScreenVertexBuffer[0].clip, c.flags);
  }
  // A far vertex off the left edge carries both flags.
  const int16_t far_left[] = {1, -30000, 0, 20481, 0};
  TransformRoomVertices(far_left);
  EXPECT_EQ(ScreenVertexBuffer[0].clip, kClipFar | kClipLeft);
  // With the shimmer on the distance shading is not capped before the shimmer is added.
  ShimmerOn = 1;
  WavePhase = 5;
  const int16_t deep[] = {1, 0, 0, 20000, 4000};
  TransformRoomVertices(deep);
  const int32_t shimmer = ShimmerTable[(5 + ShimmerOffsetTable[1]) & 31];
  EXPECT_EQ(ScreenVertexBuffer[0].shade, std::clamp(4000 + 7712 + shimmer, 0, 8191));
}

TEST_F(OutputStage, TheWobbleShiftsFromThePositionBeforeEitherShift) {
  WobbleOn = 1;
  const auto saved = WobbleTable;
  // Fill the table so that each entry differs: its index decides.
  for (int i = 0; i < 32; ++i) WobbleTable[i] = i % 5 - 2;
  for (int phase : {0, 7}) {
    WavePhase = phase;
    const int16_t list[] = {1, 10, 20, 300, 0};
    TransformRoomVertices(list);
    const float x = ScreenX(10, 300), y = 20.0f + 240.0f;
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    EXPECT_FLOAT_EQ(ScreenVertexBuffer[0].fscreen_x, x + WobbleTable[(iy + phase) & 31]);
    EXPECT_FLOAT_EQ(ScreenVertexBuffer[0].fscreen_y, y + WobbleTable[(ix + phase) & 31]);
  }
  WobbleTable = saved;
}

TEST_F(OutputStage, FaceListsAreSkippedWithoutADevice) {
  const int16_t list[] = {0, 2, 0, 0, 300, 0, 0, 300};
  TransformMeshVertices(list);
  const int16_t faces[] = {0, 0, 0, 0, 3, 0, 0, 0, 3};
  S_CloseScreenDevice();
  EXPECT_EQ(DrawColouredQuads(faces, 1), faces + 5);
  EXPECT_EQ(DrawRoomTexturedTriangles(faces, 2), faces + 8);
  EXPECT_EQ(DrawShadowPolygon(ScreenVertexBuffer, 24), 0);
  DrawWorldSprite(0, 0, 0, 0, 0);
  EXPECT_EQ(BatchQueues[kSpriteQueue].count, 0);
}

TEST_F(OutputStage, SpritesGoToTheSpriteQueue) {
  // A room sprite on a vertex 300 units away, 8 x 4 units about it.
  const int16_t room[] = {2, 0, 0, 300, 1000, 0, 0, 10, 0};
  TransformRoomVertices(room);
  const int16_t sprites[] = {0, 0, 1, 0, 5, 0};  // the second is near, the third unknown
  EXPECT_EQ(DrawRoomSprites(sprites, 3), sprites + 6);
  ASSERT_EQ(BatchQueues[kSpriteQueue].count, 1);
  const pc::SglVertex& corner = BatchQueues[kSpriteQueue].vertices[0];
  EXPECT_FLOAT_EQ(corner.x, static_cast<float>(static_cast<int>(320 - 8.0f * 300 / 300)));
  EXPECT_FLOAT_EQ(corner.y, 236.0f);
  EXPECT_FLOAT_EQ(corner.inverseDepth, kNear / (300.0f * 16384));
  // An icon lies at the near plane and keeps the caller's shade.
  DrawScreenSpriteAt(100, 100, 0x10000, 0, 4096);
  FlushAllBatchQueues();
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_FLOAT_EQ(Calls()[1].vertices[0].inverseDepth, 1.0f);
  EXPECT_EQ(Calls()[1].vertices[0].colour & 0xFF, static_cast<uint32_t>((8191 - 4096) >> 5));
  // A screen sprite is at full light and depth 200 whatever the caller gave.
  DrawScreenSprite(100, 100, 3, 0x10000, 0x10000, 0, 4096);
  FlushAllBatchQueues();
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[2].vertices[0].colour, 0xFFFFFFu);
  EXPECT_FLOAT_EQ(Calls()[2].vertices[0].inverseDepth, kNear / 200.0f > 5.0f ? 5.0f : kNear / 200.0f);
}

TEST_F(OutputStage, LinesFramesAndBoxes) {
  // Every box is the same translucent grey whatever its colour.
  DrawScreenBox(10, 10, 0, 20, 6, 4139);
  DrawScreenBox(10, 10, 0, 20, 6, 0);
  ASSERT_EQ(Calls().size(), 2u);
  EXPECT_EQ(Corners(Calls()[0]), Corners(Calls()[1]));
  EXPECT_EQ(Calls()[0].vertices[0].colour, Calls()[1].vertices[0].colour);
  EXPECT_EQ(Calls()[0].flags, Calls()[1].flags);
  // A line keeps the low byte of its colour and lies at depth 200 whatever the caller gave.
  GamePalette[7][0] = 10;
  InsertLine(2, 5, 2, 9, -400, 0x107);
  ASSERT_EQ(Calls().size(), 3u);
  EXPECT_EQ(Calls()[2].vertices[0].colour, 40u << 16 | static_cast<uint32_t>(GamePalette[7][1] * 4) << 8 |
                                                static_cast<uint32_t>(GamePalette[7][2] * 4));
  // The frame's eight lines in order; the seventh starts at y - 1.
  DrawScreenFrame(20, 30, 0, 40, 10);
  ASSERT_EQ(Calls().size(), 11u);
  const std::vector<float> seventh = Corners(Calls()[9]);
  EXPECT_EQ(seventh, (std::vector<float>{19, 29, 20, 29, 20, 42, 19, 42}));
  const std::vector<float> first = Corners(Calls()[3]);
  EXPECT_EQ(first, (std::vector<float>{19, 29, 63, 29, 63, 30, 19, 30}));
}

TEST_F(OutputStage, TextBoxesAreOnePixelLowerWithoutTheExtraPixel) {
  TextString* slot = AddTextString(100, 50, 0, "AB");
  ASSERT_NE(slot, nullptr);
  ASSERT_EQ(GetTextWidth(slot), 26);
  SetTextBackground(slot, 0, 0, 0, 0, 0, 4139, nullptr, 0);
  SetTextBoxFixedColour(slot);
  DrawTextString(slot);
  ASSERT_GE(Calls().size(), 1u);
  // From (left, top) to (left + 30, top + 16), with top at y - 14.
  EXPECT_EQ(Corners(Calls()[0]), (std::vector<float>{98, 36, 128, 36, 128, 52, 98, 52}));
  // With a gradient record the four quarters tile the box exactly.
  static const uint8_t gradient[32] = {};
  SetTextBackground(slot, 0, 0, 0, 0, 0, 0, gradient, 0);
  const size_t before = Calls().size();
  DrawTextString(slot);
  ASSERT_GE(Calls().size(), before + 4);
  EXPECT_EQ(Corners(Calls()[before + 2]), (std::vector<float>{113, 44, 128, 44, 128, 52, 113, 52}));
  EXPECT_EQ(Corners(Calls()[before + 3]), (std::vector<float>{98, 44, 113, 44, 113, 52, 98, 52}));
}

TEST_F(OutputStage, TheFrameRateLineNamesTheModeAndGoesThirtyTicksAfterItIsSwitchedOff) {
  struct Case {
    int32_t pages;
    const char* text;
  } cases[] = {{2, "640x480 30 FPS"}, {1, "640x480 30 FPS SB"}};
  for (const Case& c : cases) {
    DisplayPageCount = c.pages;
    FrameRateLineOn = 1;
    FrameTicks = 2;
    for (int frame = 0; frame < 30; ++frame) DrawTextStrings();
    ASSERT_NE(FrameRateText, nullptr);
    EXPECT_STREQ(FrameRateText->text, c.text);
    EXPECT_EQ(FrameRateText->x, 10);
    EXPECT_EQ(FrameRateText->y, 30);
    // Gone on the frame that brings 30 ticks since its last update.
    FrameRateLineOn = 0;
    for (int frame = 0; frame < 14; ++frame) DrawTextStrings();
    EXPECT_NE(FrameRateText, nullptr);
    DrawTextStrings();
    EXPECT_EQ(FrameRateText, nullptr);
    EXPECT_EQ(TextStringTable.count, 0);
  }
  // One frame longer than 30 ticks takes it away at once.
  FrameRateLineOn = 1;
  FrameTicks = 30;
  DrawTextStrings();
  DrawTextStrings();
  ASSERT_NE(FrameRateText, nullptr);
  FrameRateLineOn = 0;
  FrameTicks = 31;
  DrawTextStrings();
  EXPECT_EQ(FrameRateText, nullptr);
}

TEST_F(OutputStage, TheRingGivesTheScreenKeysBackAndLeavesTheWindow) {
  WindowOverridden = 1;
  WindowScale = 0.5;
  RestoreScreenAfterInventory();
  EXPECT_EQ(WindowOverridden, 0);
  EXPECT_EQ(WindowScale, 0.5);
  WindowScale = 1.0;
}

// The 2D elements' fixed depths, seen with a near distance that keeps them below the cap.
TEST_F(OutputStage, TwoDimensionalDepths) {
  DeviceFrame.near_z = 100;
  DrawScreenLine(10, 10, 999, 20, 0, 15);
  DrawScreenBox(10, 10, 999, 20, 6, 0);
  InsertLine(2, 5, 2, 9, 999, 7);
  DrawScreenFrame(20, 30, 999, 40, 10);
  ASSERT_EQ(Calls().size(), 11u);
  EXPECT_FLOAT_EQ(Calls()[0].vertices[0].inverseDepth, 100.0f / 210);
  EXPECT_FLOAT_EQ(Calls()[1].vertices[0].inverseDepth, 100.0f / (250 + 100000));
  EXPECT_FLOAT_EQ(Calls()[2].vertices[0].inverseDepth, 100.0f / 200);
  for (size_t i = 3; i < 11; ++i) EXPECT_FLOAT_EQ(Calls()[i].vertices[2].inverseDepth, 100.0f / 210) << i;
  DrawScreenSprite(100, 100, 3, 0x10000, 0x10000, 0, 4096);
  DrawScaledScreenSprite(100, 200, 10, 0x10000, 0x10000, 0, 0);
  FlushAllBatchQueues();
  ASSERT_EQ(Calls().size(), 13u);
  EXPECT_FLOAT_EQ(Calls()[11].vertices[0].inverseDepth, 100.0f / 200);
  EXPECT_FLOAT_EQ(Calls()[12].vertices[0].inverseDepth, 100.0f / 80);  // the depth x 8
}

// Every line of the frame with its colour: 15 for the dark lines, 31 for the light ones.
TEST_F(OutputStage, TheFrameLinesInOrder) {
  DrawScreenFrame(20, 30, 0, 40, 10);
  ASSERT_EQ(Calls().size(), 8u);
  const uint32_t dark = 60u << 16 | 12u << 8 | 252u, light = 124u << 16 | 28u << 8 | 252u;
  struct Line {
    float x0, y0, x1, y1;  // the corners the quad covers
    uint32_t colour;
  } lines[8] = {
      {19, 29, 63, 30, dark},  {20, 30, 62, 31, light}, {61, 30, 62, 42, dark},
      {62, 29, 63, 43, light}, {20, 41, 62, 42, dark},  {19, 42, 63, 43, light},
      {19, 29, 20, 42, dark},  {20, 30, 21, 41, light},
  };
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i + 1);
    const Line& l = lines[i];
    EXPECT_EQ(Corners(Calls()[i]), (std::vector<float>{l.x0, l.y0, l.x1, l.y0, l.x1, l.y1, l.x0, l.y1}));
    EXPECT_EQ(Calls()[i].vertices[0].colour, l.colour);
  }
}

// A room sprite is drawn while it touches the room's clip rectangle: its right and bottom
// edges may lie on the left and top edges, its left and top must lie before the right and
// bottom ones. The sprite spans 8 units each side and 4 up and down at 300 units: pixels.
TEST_F(OutputStage, RoomSpritesAgainstTheClipEdges) {
  Viewport.clip_left = 100;
  Viewport.clip_top = 100;
  Viewport.clip_right = 500;
  Viewport.clip_bottom = 400;
  struct Case {
    int16_t x, y;
    bool drawn;
  } cases[] = {
      {-228, 0, true},  {-229, 0, false},  // right edge 100, 99
      {0, -144, true},  {0, -145, false},  // bottom edge 100, 99
      {187, 0, true},   {188, 0, false},   // left edge 499, 500
      {0, 163, true},   {0, 164, false},   // top edge 399, 400
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    FlushAllBatchQueues();
    const int16_t room[] = {1, c.x, c.y, 300, 1000};
    TransformRoomVertices(room);
    const int16_t sprites[] = {0, 0};
    DrawRoomSprites(sprites, 1);
    ASSERT_EQ(BatchQueues[kSpriteQueue].count, c.drawn ? 1 : 0);
    if (c.drawn) {
      // The vertex's shade: (8191 - 1000) >> 5.
      EXPECT_EQ(BatchQueues[kSpriteQueue].vertices[0].colour, 0xE0E0E0u);
    }
  }
}

// A single frame longer than the 30 ticks the line is kept takes it away even while it is
// switched on; one of exactly 30 does not.
TEST_F(OutputStage, TheFrameRateLineAfterASingleLongFrame) {
  FrameRateLineOn = 1;
  FrameTicks = 2;
  for (int frame = 0; frame < 30; ++frame) DrawTextStrings();
  ASSERT_NE(FrameRateText, nullptr);
  FrameTicks = 30;
  DrawTextStrings();
  EXPECT_NE(FrameRateText, nullptr);
  FrameTicks = 31;
  DrawTextStrings();
  EXPECT_EQ(FrameRateText, nullptr);
  EXPECT_EQ(TextStringTable.count, 0);
}

}  // namespace
