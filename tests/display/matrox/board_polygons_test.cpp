// Faces on the board: culling, colours and lights, the near and screen clippers, quads,
// texture pages and their upload.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "display/display_layer.h"
#include "display/matrox/board.h"
#include "render/lighting.h"
#include "render/view.h"
#include "tests/display/matrox/board_fixture.h"
#include "world/level_data.h"

namespace {

constexpr int32_t kDepth = 2048 << 14;  // view z of a face two squares away

class BoardPolygons : public BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    SetupViewport(0, 0, 640, 480, 10, kFarDepth, 80, 640, nullptr);
    SetGreyPalette();
    GamePalette[7][0] = 63;  // entry 7: pure red
    GamePalette[7][1] = GamePalette[7][2] = 0;
    GamePalette[9][0] = GamePalette[9][1] = GamePalette[9][2] = 63;
    StartForGame();
    // Page 0 all index 7, page 1 all index 9.
    pages_.assign(2 * 65536, 7);
    std::fill(pages_.begin() + 65536, pages_.end(), 9);
    S_UploadTexturePages(pages_.data(), 2);
    ObjectTextureCount = 2;
    ObjectTextureTable[0] =
        ObjectTexture{0, 0, {{0, 0}, {0xFF00, 0}, {0xFF00, 0xFF00}, {0, 0xFF00}}};
    ObjectTextureTable[1] =
        ObjectTexture{0, 1, {{0, 0}, {0xFF00, 0}, {0xFF00, 0xFF00}, {0, 0xFF00}}};
    ScreenVertexCount = 0;
  }

  // A projected vertex at screen (x, y), view depth z, with its clip flags.
  int16_t Vertex(int32_t x, int32_t y, int32_t z = kDepth, int16_t shade = 0) {
    ScreenVertex v;
    v.view_z = z;
    v.view_x = static_cast<int32_t>(int64_t{x - Viewport.centre_x} * z / Viewport.focal);
    v.view_y = static_cast<int32_t>(int64_t{y - Viewport.centre_y} * z / Viewport.focal);
    v.screen_x = x;
    v.screen_y = y;
    v.shade = shade;
    if (z < Viewport.near_z) {
      v.clip = kClipNear;
    } else {
      if (x < 0) v.clip |= kClipLeft;
      if (x > Viewport.right) v.clip |= kClipRight;
      if (y < 0) v.clip |= kClipTop;
      if (y > Viewport.bottom) v.clip |= kClipBottom;
    }
    ScreenVertexBuffer[ScreenVertexCount] = v;
    return static_cast<int16_t>(ScreenVertexCount++);
  }

  static int Triangles() { return pc::MsiState().triangles; }

  std::vector<uint8_t> pages_;
};

struct WindingCase {
  const char* name;
  int32_t cx, cy;
  bool drawn;
};

TEST_F(BoardPolygons, FacesTurnedAwayAreNotDrawnFlatOnesAre) {
  const WindingCase cases[] = {
      {"front", 100, 200, true}, {"back", 300, 0, false}, {"degenerate", 300, 100, true}};
  for (const WindingCase& c : cases) {
    ScreenVertexCount = 0;
    const int16_t face[4] = {Vertex(100, 100), Vertex(200, 100), Vertex(c.cx, c.cy), 9};
    const int before = Triangles();
    BoardDrawColouredTriangles(face, 1);
    EXPECT_EQ(Triangles() > before, c.drawn) << c.name;
  }
}

TEST_F(BoardPolygons, ColouredFacesAreShadedFromTheirPaletteEntry) {
  struct Case {
    int16_t shade;
    int32_t tint;
    uint16_t pixel;
  };
  const Case cases[] = {{0, 0, 0xFFFF},  // 63 x 4 = 252 in every channel
                        {8192, 0, 0},
                        {4096, 0, (15 << 11) | (31 << 5) | 15},
                        {0, 1, (18 << 11) | (56 << 5) | 31}};
  for (const Case& c : cases) {
    WaterTint = c.tint;
    ScreenVertexCount = 0;
    const int16_t face[4] = {Vertex(10, 10, kDepth, c.shade), Vertex(300, 10, kDepth, c.shade),
                             Vertex(10, 300, kDepth, c.shade), 9};
    FlipFrame();
    BoardDrawColouredTriangles(face, 1);
    EXPECT_EQ(DrawPixel(50, 50), c.pixel) << c.shade << " tint " << c.tint;
  }
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardPolygons, TexturedFacesShowTheirPageThroughTheUploadedPalette) {
  const int16_t face[5] = {Vertex(10, 10), Vertex(300, 10), Vertex(300, 300), Vertex(10, 300), 0};
  const int16_t* end = BoardDrawTexturedQuads(face, 1);
  EXPECT_EQ(end, face + 5);
  // The palette reaches the board at the next frame change.
  EXPECT_EQ(DrawPixel(100, 100), 0);
  FlipFrame();
  BoardDrawTexturedQuads(face, 1);
  EXPECT_EQ(DrawPixel(100, 100), 0xF800);
  WaterTint = 1;
  BoardDrawTexturedQuads(face, 1);
  EXPECT_EQ(DrawPixel(100, 100), (18 << 11));
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardPolygons, AQuadOnTheScreenIsTwoTrianglesOneTouchingAnEdgeGoesThroughTheClipper) {
  int before = Triangles();
  const int16_t inside[5] = {Vertex(10, 10), Vertex(300, 10), Vertex(300, 300), Vertex(10, 300), 0};
  BoardDrawTexturedQuads(inside, 1);
  EXPECT_EQ(Triangles() - before, 2);
  FlipFrame();
  S_ClearView();
  before = Triangles();
  const int16_t edge[5] = {Vertex(400, 10), Vertex(700, 10), Vertex(700, 300), Vertex(400, 300), 0};
  BoardDrawTexturedQuads(edge, 1);
  // (a, b, c) keeps one triangle inside the screen, (c, d, a) becomes a quadrilateral.
  EXPECT_EQ(Triangles() - before, 3);
  // A polygon clipped at x = 639 stops before that column, as its right edge.
  EXPECT_EQ(DrawPixel(638, 100), 0xF800);
  EXPECT_EQ(DrawPixel(400, 100), 0xF800);
  EXPECT_EQ(DrawPixel(399, 100), 0);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardPolygons, AFaceCutByTheScreenOrTheNearPlaneLeavesNoSeamBetweenItsTwoTriangles) {
  struct Case {
    const char* cut;
    int32_t left, top, right, bottom;  // the face's corners on the screen
    int32_t first_depth;               // its top left corner's; the others lie at kDepth
  };
  // The two triangles run the face's diagonal (top left to bottom right) from opposite ends.
  // Here its cut by the screen's edge lies on a whole number, or its first corner lies nearer
  // than the near plane, so that cuts worked out from the two ends round apart.
  const Case cases[] = {{"right", 423, 9, 927, 387, kDepth},
                        {"left", -288, 21, 414, 372, kDepth},
                        {"top", 38, -300, 409, 230, kDepth},
                        {"bottom", 1, 251, 309, 587, kDepth},
                        {"near", 179, 149, 595, 357, 1 << 14}};
  for (const Case& c : cases) {
    for (const bool textured : {true, false}) {
      // An untextured face with a corner nearer than the plane is not drawn at all.
      if (!textured && c.first_depth != kDepth) continue;
      FlipFrame();
      S_ClearView();
      ScreenVertexCount = 0;
      const int16_t face[5] = {Vertex(c.left, c.top, c.first_depth), Vertex(c.right, c.top),
                               Vertex(c.right, c.bottom), Vertex(c.left, c.bottom),
                               static_cast<int16_t>(textured ? 0 : 9)};
      if (textured)
        BoardDrawTexturedQuads(face, 1);
      else
        BoardDrawColouredQuads(face, 1);
      // A hole: a pixel left black between two drawn ones, along its row or its column.
      const std::vector<uint16_t> page = pc::MsiDrawPixels();
      const auto drawn = [&](int x, int y) { return page[static_cast<size_t>(y) * 640 + x] != 0; };
      int holes = 0;
      for (int y = 1; y < 479; ++y)
        for (int x = 1; x < 639; ++x)
          holes += !drawn(x, y) &&
                   ((drawn(x - 1, y) && drawn(x + 1, y)) || (drawn(x, y - 1) && drawn(x, y + 1)));
      EXPECT_EQ(holes, 0) << c.cut << (textured ? " textured" : " coloured");
    }
  }
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardPolygons, APageIsSelectedOnlyWhenItChangesAndAgainAfterAnUpload) {
  const int16_t faces[12] = {Vertex(10, 10),  Vertex(100, 10),  Vertex(10, 100), 0,
                             Vertex(10, 110), Vertex(100, 110), Vertex(10, 200), 0,
                             Vertex(10, 210), Vertex(100, 210), Vertex(10, 300), 1};
  int before = pc::MsiState().textureOffsets;
  BoardDrawTexturedTriangles(faces, 2);
  EXPECT_EQ(pc::MsiState().textureOffsets - before, 1);
  BoardDrawTexturedTriangles(faces + 8, 1);
  EXPECT_EQ(pc::MsiState().textureOffsets - before, 2);
  S_UploadTexturePages(pages_.data(), 2);
  before = pc::MsiState().textureOffsets;
  BoardDrawTexturedTriangles(faces + 8, 1);
  EXPECT_EQ(pc::MsiState().textureOffsets - before, 1);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardPolygons, ANearVertexIsClippedInViewSpaceAFarFaceOnlyAgainstTheScreen) {
  FlipFrame();
  // One corner nearer than the near plane, right in front of the camera.
  const int16_t near[4] = {Vertex(100, 100), Vertex(500, 100), Vertex(320, 240, 4 << 14), 0};
  int before = Triangles();
  BoardDrawTexturedTriangles(near, 1);
  EXPECT_GT(Triangles() - before, 0);
  EXPECT_EQ(DrawPixel(300, 110), 0xF800);
  FlipFrame();
  before = Triangles();
  const int16_t far[4] = {Vertex(-100, 100), Vertex(500, 100), Vertex(200, 400), 0};
  BoardDrawTexturedTriangles(far, 1);
  EXPECT_EQ(Triangles() - before, 2);  // a quadrilateral after the left edge
  EXPECT_EQ(DrawPixel(0, 110), 0xF800);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardPolygons, TheScreenClipperCutsOnTheEdgesAndTruncatesTheOtherCoordinate) {
  struct Case {
    const char* name;
    float points[3][2];
    int count;
  };
  const Case cases[] = {
      {"inside", {{0, 0}, {639, 0}, {0, 479}}, 3},
      {"right_of_the_screen", {{700, 0}, {800, 0}, {700, 50}}, 0},
      {"one_corner_off_the_right", {{600, 10}, {700, 10}, {600, 110}}, 4},
      {"across_both_sides", {{-50, 10}, {700, 10}, {300, 200}}, 5},
  };
  for (const Case& c : cases) {
    pc::MsiVertex v[kBoardClipVertices];
    for (int i = 0; i < 3; ++i) {
      v[i].x = c.points[i][0];
      v[i].y = c.points[i][1];
    }
    const int n = ClipColouredPolygon(3, v);
    EXPECT_EQ(n, c.count) << c.name;
    for (int i = 0; i < n; ++i) {
      EXPECT_GE(v[i].x, 0.0f) << c.name;
      EXPECT_LE(v[i].x, 639.0f) << c.name;
      EXPECT_EQ(v[i].y, static_cast<float>(static_cast<int>(v[i].y))) << c.name;
    }
  }
  // The crossing of (600, 10)-(700, 110) with x = 639 lies at y 49.
  pc::MsiVertex v[kBoardClipVertices];
  const float p[3][2] = {{600, 10}, {700, 110}, {600, 110}};
  for (int i = 0; i < 3; ++i) {
    v[i].x = p[i][0];
    v[i].y = p[i][1];
    v[i].z = 1.0f + i;
  }
  ASSERT_EQ(ClipColouredPolygon(3, v), 4);
  EXPECT_EQ(v[1].x, 639.0f);
  EXPECT_EQ(v[1].y, 49.0f);
  EXPECT_FLOAT_EQ(v[1].z, 1.39f);
}

TEST_F(BoardPolygons, AtLowResolutionAVertexClippedTo639IsDrawnAt511Point2) {
  BoardLowResolution = 1;
  pc::MsiVertex v[kBoardClipVertices];
  const float p[3][2] = {{600, 10}, {700, 10}, {600, 110}};
  for (int i = 0; i < 3; ++i) {
    v[i].x = p[i][0];
    v[i].y = p[i][1];
  }
  const int n = ClipColouredPolygon(3, v);
  ASSERT_EQ(n, 4);
  ScaleForBoard(n, v);
  EXPECT_FLOAT_EQ(v[1].x, 511.2f);
  EXPECT_FLOAT_EQ(v[0].x, 480.0f);
  EXPECT_FLOAT_EQ(v[0].y, 8.0f);
}

TEST_F(BoardPolygons, FacesNamingWhatIsNotThereAreNotDrawn) {
  ObjectTextureTable[2] = ObjectTexture{0, 5, {}};  // page 5 was never uploaded
  ObjectTextureCount = 3;
  const int16_t faces[] = {Vertex(10, 10),
                           Vertex(100, 10),
                           Vertex(10, 100),
                           2,
                           Vertex(10, 10),
                           Vertex(100, 10),
                           Vertex(10, 100),
                           3,
                           Vertex(10, 10),
                           Vertex(100, 10),
                           40,
                           0,
                           Vertex(10, 10),
                           Vertex(100, 10),
                           -1,
                           0};
  const int before = Triangles();
  EXPECT_EQ(BoardDrawTexturedTriangles(faces, 4), faces + 16);
  EXPECT_EQ(Triangles(), before);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardPolygons, TheUploadCopiesPagesAndPaletteIntoTextureMemory) {
  std::vector<uint8_t> many(40 * 65536);
  for (size_t i = 0; i < many.size(); ++i) many[i] = static_cast<uint8_t>(i * 7 + i / 65536);
  PendingPaletteReload = 0;
  RenderStateCache = RenderStateWords{0, 3};
  S_UploadTexturePages(many.data(), 40);
  // Texture memory holds 32 pages; the rest of a bad count is left out.
  EXPECT_EQ(BoardTexturePages, 32);
  EXPECT_EQ(PendingPaletteReload, 1);
  EXPECT_EQ(RenderStateCache.mode, -1);
  EXPECT_EQ(RenderStateCache.page, -1);
  ASSERT_EQ(pc::msiSetParameters(nullptr), 1);
  const uint8_t* memory = pc::MsiAccess(BoardInfo->textureMemory, 512 + 32 * 65536);
  EXPECT_EQ(0, std::memcmp(memory + 512, many.data(), 32 * 65536));
  // Entry 7 (63, 0, 0) and entry 9 (63, 63, 63) as little-endian 5:6:5 words.
  EXPECT_EQ(memory[14] | memory[15] << 8, 0xF800);
  EXPECT_EQ(memory[18] | memory[19] << 8, 0xFFFF);
  // Entry 8 (2, 2, 2): red and blue lose their lowest bit.
  EXPECT_EQ(memory[16] | memory[17] << 8, (1 << 11) | (2 << 5) | 1);
  ASSERT_EQ(pc::msiSetParameters(pc::kMsiLeaveDirectAccess), 1);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

TEST_F(BoardPolygons, WithoutARunningBoardThereIsNothingToUploadTo) {
  S_CloseBoard();
  const int shown = pc::MsiState().framesShown;
  S_UploadTexturePages(pages_.data(), 2);
  EXPECT_EQ(pc::MsiState().framesShown, shown);
  EXPECT_FALSE(pc::MsiState().open);
  EXPECT_EQ(pc::MsiState().misuse, 0);
}

}  // namespace
