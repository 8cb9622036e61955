// The PowerVR programs' 2D elements: sprites, lines, frames and boxes as quads for the
// board, at the fixed depths the board path gives them. They are used only inside a frame
// with a device open. The blank between game phases does nothing here.
#include "render/screen_draw.h"

#include "display/powervr/batches.h"
#include "render/poly_output.h"
#include "render/view.h"

namespace {

constexpr int32_t kSpriteDepth = 200;
constexpr int32_t kLineDepth = 210;
constexpr int32_t kBoxDepth = 250;

}  // namespace

void DrawScreenSpriteRect(int32_t x, int32_t y, int32_t depth, int32_t width, int32_t height,
                          int32_t sprite, int32_t shade) {
  const int32_t right = x + width;
  const int32_t bottom = y + height;
  if (right < 0 || bottom < 0 || x >= Viewport.width || y >= Viewport.height) return;
  BatchSprite(x, y, right, bottom, depth, sprite, shade);
}

void DrawScreenSprite(int32_t x, int32_t y, int32_t, int32_t x_scale, int32_t y_scale,
                      int32_t sprite, int32_t) {
  ScreenRect r;
  if (!ScreenSpriteRect(x, y, x_scale, y_scale, 0, sprite, &r)) return;
  // Letters and icons at full light, whatever the caller's shade.
  BatchSprite(r.left, r.top, r.right, r.bottom, kSpriteDepth, sprite, 0);
}

void DrawScaledScreenSprite(int32_t x, int32_t y, int32_t depth, int32_t x_scale, int32_t y_scale,
                            int32_t sprite, int32_t shade) {
  ScreenRect r;
  if (!ScreenSpriteRect(x, y, x_scale, y_scale, 3, sprite, &r)) return;
  BatchSprite(r.left, r.top, r.right, r.bottom, depth * 8, sprite, shade);
}

void DrawScreenLine(int32_t x, int32_t y, int32_t, int32_t dx, int32_t dy, int32_t colour) {
  BatchLine(x, y, x + dx, y + dy, kLineDepth, colour);
}

void DrawScreenFrame(int32_t x, int32_t y, int32_t, int32_t width, int32_t height) {
  const int32_t w = width, h = height;
  struct Edge {
    int32_t x0, y0, x1, y1, colour;
  };
  // Dark inner and light outer lines; the left dark line starts a pixel higher than the
  // software path's.
  const Edge edges[] = {
      {x - 1, y - 1, x + w + 2, y - 1, kFrameDarkColour},
      {x, y, x + w + 1, y, kFrameLightColour},
      {x + w + 1, y, x + w + 1, y + h + 1, kFrameDarkColour},
      {x + w + 2, y - 1, x + w + 2, y + h + 2, kFrameLightColour},
      {x, y + h + 1, x + w + 1, y + h + 1, kFrameDarkColour},
      {x - 1, y + h + 2, x + w + 2, y + h + 2, kFrameLightColour},
      {x - 1, y - 1, x - 1, y + h + 1, kFrameDarkColour},
      {x, y, x, y + h, kFrameLightColour},
  };
  for (const Edge& e : edges) BatchLine(e.x0, e.y0, e.x1, e.y1, kLineDepth, e.colour);
}

void DrawScreenBox(int32_t x, int32_t y, int32_t, int32_t width, int32_t height, int32_t) {
  // Every box is the one translucent grey.
  BatchTranslucentBox(x, y, x + width, y + height, kBoxDepth);
}

void RestoreScreenAfterInventory() {
  // The screen keys work again; the window stays as the ring left it.
  WindowOverridden = 0;
}

// The device's next frame covers the whole screen, so there is nothing to blank. Where no
// device is open, after the end movie, each credit picture fades in from the colours of the
// one before rather than from black.
void BlankScreen() {}
