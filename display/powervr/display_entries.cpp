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
  StripEnds e;
  if (!ProjectStripEnds(x0, y0, z0, x1, y1, z1, width, e)) return;
  const auto f = [](int32_t v) { return static_cast<float>(v); };
  BatchLightningStrip(f(e.x0), f(e.y0), f(z0), f(e.w0), f(e.x1), f(e.y1), f(z1), f(e.w1));
}
