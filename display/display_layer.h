// The display entry points the shared game code calls; each program links its own layer.
#pragma once

#include <cstdint>

struct ScreenVertex;

// A frame: begin (empties the sort list), clear the view, draw, flush (the software path
// sorts and rasterises), present (returns the 60 Hz ticks the frame lasted).
void S_BeginFrame();
void S_ClearView();
void S_FlushFrame();
int32_t S_PresentFrame();

void S_CloseBoard();

// 1 from a successful board start until the board is closed: the shared drawing routines
// then hand their work to the board instead of the software sort list.
extern int32_t BoardActive;

// Board-path primitives, called by the shared output routines instead of their sort-list
// entries while BoardActive is set. The board layer installs its routines here when it
// starts; a program without a board leaves them empty and never sets BoardActive.
using BoardFaceRoutine = const int16_t* (*)(const int16_t* faces, int count);
extern BoardFaceRoutine BoardDrawTexturedQuads;
extern BoardFaceRoutine BoardDrawTexturedTriangles;
extern BoardFaceRoutine BoardDrawColouredQuads;
extern BoardFaceRoutine BoardDrawColouredTriangles;
extern void (*BoardDrawSprite)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth,
                               int32_t sprite, int32_t shade);
// Eight consecutive projected vertices; clipped = 1 when any of them lies outside the window.
extern void (*BoardDrawShadow)(const ScreenVertex* vertices, int32_t clipped);
extern void (*BoardDrawLine)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth,
                             int32_t colour);
// Board halves of the 2D screen and picture routines, installed the same way.
extern void (*BoardDrawBox)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth,
                            int32_t colour);
extern void (*FadeOutBoard)();
extern void (*ConvertPictureToBoard)();
extern void (*DarkenCapturedScreen)();
extern void (*BlitPicture)();
// 1 once the board runs at 512x384 instead of 640x480; never cleared.
extern int32_t BoardLowResolution;
