// Sprites, the shadow, lines, boxes and lightning strips on the board, and the strip's
// sort-list path.
#include <gtest/gtest.h>

#include <vector>

#include "display/display_layer.h"
#include "display/matrox/board.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "tests/display/matrox/board_fixture.h"
#include "world/level_data.h"

namespace {

class BoardSprites : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    SetupViewport(0, 0, 640, 480, 10, kFarDepth, 80, 640, nullptr);
    SetGreyPalette();
    // Page 0: texel (u, v) has index 1 + u / 16 for u < 64, the rest index 0.
    page_.assign(65536, 0);
    for (int v = 0; v < 256; ++v)
      for (int u = 0; u < 64; ++u) page_[v * 256 + u] = static_cast<uint8_t>(1 + u / 16);
    GamePalette[1][0] = 63;  // red
    GamePalette[1][1] = GamePalette[1][2] = 0;
    GamePalette[2][1] = 63;  // green
    GamePalette[2][0] = GamePalette[2][2] = 0;
    StartForGame();
    S_UploadTexturePages(page_.data(), 1);
    // Sprite 0: the 64 x 32 texels at (0, 0).
    SpriteTextureTable[0] = SpriteTexture{0, 0, 0, 64 << 8, 32 << 8, 0, 0, 0, 0};
    SpriteTextureCount = 1;
    NewFrame();
  }
  // The next frame, cleared to black.
  static void NewFrame() {
    FlipFrame();
    S_ClearView();
  }
  // The whole screen in grey, farther than anything the tests draw.
  static void FarGround(uint8_t grey) {
    SetGouraudState();
    pc::MsiVertex v[4];
    const float corners[4][2] = {{0, 0}, {640, 0}, {640, 480}, {0, 480}};
    for (int i = 0; i < 4; ++i) {
      v[i].x = corners[i][0];
      v[i].y = corners[i][1];
      v[i].z = 0.001f;
      v[i].r = v[i].g = v[i].b = grey;
    }
    DrawFan(4, v, 100);
  }
  std::vector<uint8_t> page_;
};

TEST_F(BoardSprites, AnOverlaySpriteKeepsItsPlaceAtLowResolutionOthersAreScaled) {
  BoardLowResolution = 1;
  BoardDrawSprite(100, 100, 164, 132, 200, 0, 0);
  EXPECT_EQ(DrawPixel(101, 101), 0xF800);
  EXPECT_EQ(DrawPixel(120, 101), (63 << 5));
  NewFrame();
  BoardDrawSprite(100, 100, 164, 132, 201, 0, 0);
  // 100..164 becomes 80..131.2.
  EXPECT_EQ(DrawPixel(81, 81), 0xF800);
  EXPECT_EQ(DrawPixel(140, 101), 0);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardSprites, ASpriteOffTheLeftIsCutWithItsTexture) {
  // 64 texels over 64 pixels from x = -4: the first red column of texels starts 4 in.
  BoardDrawSprite(-4, 10, 60, 42, 200, 0, 0);
  EXPECT_EQ(DrawPixel(0, 20), 0xF800);
  EXPECT_EQ(DrawPixel(11, 20), 0xF800);
  EXPECT_EQ(DrawPixel(12, 20), 63 << 5);
  // Index 0 texels (past the colours) are not drawn: sprite 1 is 128 texels wide.
  SpriteTextureTable[1] = SpriteTexture{0, 0, 0, 128 << 8, 32 << 8, 0, 0, 0, 0};
  SpriteTextureCount = 2;
  BoardDrawSprite(200, 10, 328, 42, 200, 1, 0);
  EXPECT_EQ(DrawPixel(230, 20), 63 << 5);
  EXPECT_EQ(DrawPixel(300, 20), 0);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardSprites, ShadeDimsASpriteAndBadSpritesAreNotDrawn) {
  BoardDrawSprite(10, 10, 74, 42, 200, 0, 4096);
  EXPECT_EQ(DrawPixel(11, 11), 15 << 11);
  const int before = pc::MsiState().triangles;
  BoardDrawSprite(10, 10, 74, 42, 200, 1, 0);
  BoardDrawSprite(10, 10, 74, 42, 200, -1, 0);
  SpriteTextureTable[1] = SpriteTextureTable[0];
  SpriteTextureTable[1].texture_page = 3;  // never uploaded
  SpriteTextureCount = 2;
  BoardDrawSprite(10, 10, 74, 42, 200, 1, 0);
  EXPECT_EQ(pc::MsiState().triangles, before);
}

TEST_F(BoardSprites, ASpriteShowsOnlyItsOwnTileUpToItsEdges) {
  // Page 1: a red 64 x 64 tile at texel (64, 64) in a page of green, as a tile among others.
  std::vector<uint8_t> pages(2 * 65536, 2);
  std::copy(page_.begin(), page_.end(), pages.begin());
  for (int v = 64; v < 128; ++v) std::fill_n(pages.begin() + 65536 + v * 256 + 64, 64, 1);
  S_UploadTexturePages(pages.data(), 2);
  SpriteTextureTable[1] = SpriteTexture{1, 64, 64, 64 << 8, 64 << 8, 0, 0, 0, 0};
  SpriteTextureCount = 2;
  struct Case {
    int32_t x0, y0, x1, y1, depth;
  };
  // Rectangles whose first column (the first) or first row (the second) reads exactly on the
  // tile's edge, in the world and as an overlay.
  const Case cases[] = {{40, 5, 101, 50, 300}, {3, 87, 77, 142, 300}, {40, 5, 101, 50, 200}};
  for (const Case& c : cases) {
    NewFrame();
    BoardDrawSprite(c.x0, c.y0, c.x1, c.y1, c.depth, 1, 0);
    const std::vector<uint16_t> page = pc::MsiDrawPixels();
    int strays = 0;
    for (int y = c.y0; y < c.y1; ++y)
      for (int x = c.x0; x < c.x1; ++x) strays += page[static_cast<size_t>(y) * 640 + x] != 0xF800;
    EXPECT_EQ(strays, 0) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1 << " at depth "
                         << c.depth;
    EXPECT_EQ(DrawPixel(c.x0 - 1, c.y0), 0);
    EXPECT_EQ(DrawPixel(c.x0, c.y0 - 1), 0);
  }
}

std::vector<ScreenVertex> Octagon(int32_t cx, int32_t cy, int32_t r) {
  const int offsets[8][2] = {{-1, -2}, {1, -2}, {2, -1}, {2, 1},
                             {1, 2},   {-1, 2}, {-2, 1}, {-2, -1}};
  std::vector<ScreenVertex> v(8);
  for (int i = 0; i < 8; ++i) {
    v[i].screen_x = cx + offsets[i][0] * r;
    v[i].screen_y = cy + offsets[i][1] * r;
    v[i].view_z = 4096 << 14;
  }
  return v;
}

TEST_F(BoardSprites, AShadowHalvesWhatIsUnderItAndIsClippedOnlyWhenAsked) {
  FarGround(200);
  const uint16_t under = DrawPixel(320, 240);
  const std::vector<ScreenVertex> inside = Octagon(320, 240, 50);
  DrawBoardShadow(inside.data(), 0);
  EXPECT_EQ(Red(DrawPixel(320, 240)), Red(under) / 2);
  EXPECT_EQ(DrawPixel(200, 240), under);
  // Off the left edge: drawn either way, the clipped one ends at the edge.
  const std::vector<ScreenVertex> off = Octagon(20, 100, 30);
  const int before = pc::MsiState().triangles;
  DrawBoardShadow(off.data(), 0);
  EXPECT_EQ(pc::MsiState().triangles - before, 6);
  DrawBoardShadow(off.data(), 1);
  EXPECT_LT(pc::MsiState().triangles - before, 12);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardSprites, LinesAreDrawnInTheirPaletteColourWithoutScaling) {
  BoardLowResolution = 1;
  DrawBoardLine(10, 20, 600, 20, 210, 2);
  EXPECT_EQ(DrawPixel(600, 20), 63 << 5);
  EXPECT_EQ(DrawPixel(10, 20), 63 << 5);
  DrawBoardLine(5, 5, 5, 9, 0, 256 + 1);  // the low byte is the colour
  EXPECT_EQ(DrawPixel(5, 7), 0xF800);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardSprites, ABoxIsBlackOnlyForItsOneColourValue) {
  struct Case {
    int32_t colour;
    int grey;
  };
  for (const Case& c : {Case{4139, 0}, Case{0, 70}, Case{4138, 70}, Case{15, 70}}) {
    // Over black, half of the box's colour shows.
    NewFrame();
    DrawBoardBox(10, 10, 100, 100, 250, c.colour);
    EXPECT_EQ(Green(DrawPixel(50, 50)), (c.grey >> 2) / 2) << c.colour;
  }
}

TEST_F(BoardSprites, AStripIsBlueAtItsEdgesAndWhiteDownItsMiddle) {
  BoardDrawStrip(100, 100, 4096 << 14, 40, 300, 300, 4096 << 14, 40);
  const uint16_t middle = DrawPixel(119, 101);
  const uint16_t edge = DrawPixel(101, 101);
  EXPECT_GT(Red(middle), 25);
  EXPECT_LT(Red(edge), 6);
  EXPECT_GT(Blue(edge), 27);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardSprites, ALightningSegmentWithAnEndTooNearIsDrawnOnNeitherPath) {
  const int32_t near = Viewport.near_z;
  for (int board = 0; board < 2; ++board) {
    BoardActive = board;
    ResetSortList();
    const int before = pc::MsiState().triangles;
    DrawLightningStrip(0, 0, near - 1, 100, 100, 4096 << 14, 64);
    DrawLightningStrip(0, 0, 4096 << 14, 100, 100, ViewportFarZ + 1, 64);
    EXPECT_EQ(pc::MsiState().triangles, before);
    EXPECT_EQ(SortListCount, 0);
  }
  BoardActive = 1;
  const int before = pc::MsiState().triangles;
  DrawLightningStrip(0, 0, near, 100 << 14, 100 << 14, 4096 << 14, 64);
  EXPECT_GT(pc::MsiState().triangles, before);
}

TEST_F(BoardSprites, OnTheSoftwarePathAStripIsABluePolygonUnderAWhiteLine) {
  BoardActive = 0;
  LightningBlue = 41;
  LightningWhite = 250;
  ResetSortList();
  const int32_t z0 = 2048 << 14, z1 = 3072 << 14;
  DrawLightningStrip(-200 << 14, -100 << 14, z0, 300 << 14, 200 << 14, z1, 32);
  ASSERT_EQ(SortListCount, 2);
  const int16_t* polygon = &PrimitiveBuffer[SortList[0].offset];
  const int16_t* line = &PrimitiveBuffer[SortList[1].offset];
  EXPECT_EQ(SortList[0].key, z1);
  EXPECT_EQ(SortList[1].key, z1 - 2);
  EXPECT_EQ(polygon[0], kPrimGouraud);
  EXPECT_EQ(polygon[1], 41);
  EXPECT_EQ(polygon[2], 4);
  EXPECT_EQ(line[0], kPrimLine);
  EXPECT_EQ(line[5], 250);
  // Both ends projected with the focal length: m = z / focal.
  const int32_t m0 = z0 / Viewport.focal;
  const int32_t w0 = (32 * 16384) / m0;
  EXPECT_EQ(line[1], (-200 << 14) / m0 + Viewport.centre_x + w0 / 2);
  EXPECT_EQ(line[2], (-100 << 14) / m0 + Viewport.centre_y);
  // The polygon starts from the upper end.
  EXPECT_EQ(polygon[4], (-100 << 14) / m0 + Viewport.centre_y);
  // Wholly outside the clip rectangle: nothing at all.
  ResetSortList();
  DrawLightningStrip(-4000 << 14, 0, z0, -3900 << 14, 0, z0, 32);
  EXPECT_EQ(SortListCount, 0);
}

}  // namespace
