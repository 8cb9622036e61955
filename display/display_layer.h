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

// Board start and stop (the Matrox program; the board probe at start-up is a start followed
// at once by a close). S_InitBoard: 1 started, 0 failed (no board, or its memory could not
// be had). Closing a board that is not running only clears the flags.
int32_t S_InitBoard();
void S_CloseBoard();

// The level's screen before its first frame: the game window back (except on the title
// level) and the board started when it is not running.
void S_PrepareLevelScreen();

// The level's texture pages (consecutive 256 x 256 8-bit pages) and palette into the
// display layer's texture memory.
void S_UploadTexturePages(const uint8_t* pages, int32_t count);

// A lightning segment between two view-space points, `width` view units wide: on the board
// or into the sort list.
void DrawLightningStrip(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                        int32_t width);

// 1 from a successful board start until the board is closed: the shared drawing routines
// then hand their work to the board instead of the software sort list.
extern int32_t BoardActive;

// 1 once the board has been found too small or the user asked for it: the board then runs
// at 512 x 384 (never cleared; every later start keeps it).
extern int32_t BoardLowResolution;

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
// A translucent box: black when colour is 4139, else grey.
extern void (*BoardDrawBox)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth,
                            int32_t colour);

// The board's full-screen background picture: the loaded 8-bit picture converted through the
// game palette (title level), or the game screen captured and darkened (every other level);
// BlitPicture draws it as the frame's background; FadeOutBoard fades the board's output to
// black until the next frame change.
extern void (*ConvertPictureToBoard)();
extern void (*DarkenCapturedScreen)();
extern void (*BlitPicture)();
extern void (*FadeOutBoard)();
