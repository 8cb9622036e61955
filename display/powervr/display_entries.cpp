// The display interface as this program answers it. It has no Matrox board: the board
// flags stay clear, the board routines stay empty, and a board start finds none; its own
// screen device opens at the level's screen set-up instead.
#include "display/display_layer.h"
#include "display/powervr/batches.h"
#include "render/view.h"

int32_t BoardActive = 0;
int32_t BoardLowResolution = 0;
int32_t LightningBlue = 0;
int32_t LightningWhite = 0;

BoardFaceRoutine BoardDrawTexturedQuads = nullptr;
BoardFaceRoutine BoardDrawTexturedTriangles = nullptr;
BoardFaceRoutine BoardDrawColouredQuads = nullptr;
BoardFaceRoutine BoardDrawColouredTriangles = nullptr;
void (*BoardDrawSprite)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
void (*BoardDrawShadow)(const ScreenVertex*, int32_t) = nullptr;
void (*BoardDrawLine)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
void (*BoardDrawBox)(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) = nullptr;
void (*ConvertPictureToBoard)() = nullptr;
void (*DarkenCapturedScreen)() = nullptr;
void (*BlitPicture)() = nullptr;
void (*FadeOutBoard)() = nullptr;

int32_t S_InitBoard() {
  return 0;
}

void S_CloseBoard() {}

void DrawLightningStrip(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                        int32_t width) {
  const auto in_range = [](int32_t z) { return z >= Viewport.near_z && z <= ViewportFarZ; };
  if (!in_range(z0) || !in_range(z1)) return;
  const int32_t m0 = z0 / Viewport.focal;
  const int32_t m1 = z1 / Viewport.focal;
  // A depth below the focal length would divide by zero.
  if (m0 == 0 || m1 == 0) return;
  BatchLightningStrip(static_cast<float>(x0 / m0 + Viewport.centre_x),
                      static_cast<float>(y0 / m0 + Viewport.centre_y), static_cast<float>(z0),
                      static_cast<float>((width * 16384) / m0),
                      static_cast<float>(x1 / m1 + Viewport.centre_x),
                      static_cast<float>(y1 / m1 + Viewport.centre_y), static_cast<float>(z1),
                      static_cast<float>((width * 16384) / m1));
}
