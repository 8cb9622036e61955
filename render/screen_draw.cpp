#include "render/screen_draw.h"

#include "display/display_layer.h"
#include "frontend/inventory.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "platform/program_variant.h"
#include "platform/screen_modes.h"
#include "render/poly_output.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "world/level_data.h"

namespace {

// Depths the board gives screen elements whatever the caller asked for.
constexpr int32_t kBoardSpriteDepth = 200;
constexpr int32_t kBoardLineDepth = 210;
constexpr int32_t kBoardBoxDepth = 250;
// The depth-cue row a box darkens its pixels with.
constexpr int32_t kBoxDarkness = 24;
constexpr int32_t kBlankFadeTicks = 20;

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

void BlankScreen() {
  if (BoardActive) {
    FadeOutBoard();
    return;
  }
  // A screen device shows only what its frames render, and the next frame covers the
  // whole screen: the palette and the 8-bit buffer have nothing to blank there.
  if (ScreenDeviceOpen()) return;
  for (auto& entry : GamePalette) entry[0] = entry[1] = entry[2] = 0;
  S_StartPaletteFade(kBlankFadeTicks, &GamePalette[0][0]);
  S_WaitPaletteFade();
  S_ClearBackBuffer();
  S_CopyBackBuffer();
}

int32_t FindNearestColour(int32_t r, int32_t g, int32_t b) {
  const int32_t r6 = r >> 2, g6 = g >> 2, b6 = b >> 2;
  int32_t best = 0;
  int32_t best_distance = 0x40000;
  for (int32_t i = 0; i < kPaletteColours; ++i) {
    const int32_t dr = GamePalette[i][0] - r6;
    const int32_t dg = GamePalette[i][1] - g6;
    const int32_t db = GamePalette[i][2] - b6;
    const int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

void WaitTicks(int32_t n) {
  while (InputFlags != 0) {
    pc::WaitForInterrupt();
    ReadInput();
  }
  for (int32_t i = 0; i < n; ++i) {
    ReadInput();
    if (KeyboardState->held_count != 0) return;
    while (TickCounter == LastSeenTick) pc::WaitForInterrupt();
    LastSeenTick = TickCounter;
  }
}

void RestoreScreenAfterInventory() {
  if (InventoryChoice.ring_mode != kRingTitle) RestoreGameWindow();
}

// The software palette is the game palette as loaded: there is no gamma to apply.
void ApplyGamma(int32_t) {}

// Nothing of this program's display changes with the level.
void OnLevelStart(int32_t) {}
