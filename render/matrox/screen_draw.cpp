// The 2D elements of the program with the Matrox board and the software path: to the
// board routines while the board runs, else into the sort list; and the screen blank
// between game phases, by the board's fade or the palette's.
#include "render/screen_draw.h"

#include "display/display_layer.h"
#include "frontend/inventory.h"
#include "platform/screen_modes.h"
#include "render/poly_output.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "world/level_data.h"

namespace {

constexpr int32_t kBlankFadeTicks = 20;

// Depths the board gives screen elements whatever the caller asked for.
constexpr int32_t kBoardSpriteDepth = 200;
constexpr int32_t kBoardLineDepth = 210;
constexpr int32_t kBoardBoxDepth = 250;
// The depth-cue row a box darkens its pixels with.
constexpr int32_t kBoxDarkness = 24;

// A screen sprite over its scaled extents: the board draws it at a fixed depth with its
// colours unshaded, the sort list keeps the caller's key and shade.
void DrawScreenSpriteScaled(int32_t x, int32_t y, int32_t x_scale, int32_t y_scale, int shift,
                            int32_t board_depth, int32_t board_shade, int32_t key, int32_t sprite,
                            int32_t shade) {
  ScreenRect r;
  if (!ScreenSpriteRect(x, y, x_scale, y_scale, shift, sprite, &r)) return;
  if (BoardActive) {
    BoardDrawSprite(r.left, r.top, r.right, r.bottom, board_depth, sprite, board_shade);
    return;
  }
  InsertSprite(r.left, r.top, r.right, r.bottom, key, sprite, shade);
}

}  // namespace

void DrawScreenSpriteRect(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height,
                          int32_t sprite, int32_t shade) {
  const int32_t right = x + width;
  const int32_t bottom = y + height;
  if (right < 0 || bottom < 0 || x >= Viewport.width || y >= Viewport.height) return;
  if (BoardActive) {
    BoardDrawSprite(x, y, right, bottom, depth, sprite, shade);
    return;
  }
  InsertSprite(x, y, right, bottom, depth, sprite, shade);
}

void DrawScreenSprite(int32_t x, int32_t y, int32_t depth, int32_t x_scale, int32_t y_scale,
                      int32_t sprite, int32_t shade) {
  DrawScreenSpriteScaled(x, y, x_scale, y_scale, 0, kBoardSpriteDepth, 0, depth * 8, sprite, shade);
}

void DrawScaledScreenSprite(int32_t x, int32_t y, int32_t depth, int32_t x_scale, int32_t y_scale,
                            int32_t sprite, int32_t shade) {
  DrawScreenSpriteScaled(x, y, x_scale, y_scale, 3, depth * 8, shade, depth * 8, sprite, shade);
}

void DrawScreenLine(int32_t x, int32_t y, int32_t depth, int32_t dx, int32_t dy, int32_t colour) {
  if (BoardActive) {
    BoardDrawLine(x, y, x + dx, y + dy, kBoardLineDepth, colour);
    return;
  }
  InsertLine(x, y, x + dx, y + dy, depth * 8, colour);
}

void DrawScreenFrame(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height) {
  const int32_t w = width, h = height;
  struct Edge {
    int32_t x0, y0, x1, y1, colour;
  };
  // Dark inner and light outer lines, so the frame looks cut into the screen.
  const Edge edges[] = {
      {x - 1, y - 1, x + w + 2, y - 1, kFrameDarkColour},
      {x, y, x + w + 1, y, kFrameLightColour},
      {x + w + 1, y, x + w + 1, y + h + 1, kFrameDarkColour},
      {x + w + 2, y - 1, x + w + 2, y + h + 2, kFrameLightColour},
      {x + w + 1, y + h + 1, x, y + h + 1, kFrameDarkColour},
      {x + w + 2, y + h + 2, x - 1, y + h + 2, kFrameLightColour},
      {x - 1, y + h + 1, x - 1, y, kFrameDarkColour},
      {x, y + h, x, y, kFrameLightColour},
  };
  for (const Edge& e : edges) {
    DrawScreenLine(e.x0, e.y0, depth, e.x1 - e.x0, e.y1 - e.y0, e.colour);
  }
}

void DrawScreenBox(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height,
                   int32_t colour) {
  if (BoardActive) {
    BoardDrawBox(x, y, x + width, y + height, kBoardBoxDepth, colour);
    return;
  }
  constexpr int kCorners = 4;
  int16_t* p = AddPrimitive(3 + 2 * kCorners, depth * 8);
  if (p == nullptr) return;
  const int32_t corners[kCorners][2] = {
      {x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}};
  p[0] = kPrimDarken;
  p[1] = kBoxDarkness;
  p[2] = kCorners;
  for (int i = 0; i < kCorners; ++i) {
    p[3 + 2 * i] = static_cast<int16_t>(corners[i][0]);
    p[4 + 2 * i] = static_cast<int16_t>(corners[i][1]);
  }
}

void RestoreScreenAfterInventory() {
  if (InventoryChoice.ring_mode != kRingTitle) RestoreGameWindow();
}

void BlankScreen() {
  if (BoardActive) {
    FadeOutBoard();
    return;
  }
  for (auto& entry : GamePalette) entry[0] = entry[1] = entry[2] = 0;
  S_StartPaletteFade(kBlankFadeTicks, &GamePalette[0][0]);
  S_WaitPaletteFade();
  S_ClearBackBuffer();
  S_CopyBackBuffer();
}
