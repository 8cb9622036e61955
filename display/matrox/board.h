// The Matrox layer's own state and the routines its parts share: the board's start and
// stop, the frame change, the render-state cache in front of the library, the vertex
// clippers and the triangle fan.
#pragma once

#include <cstdint>

#include "pc/msi_library.h"
#include "world/level_types.h"

struct ScreenVertex;

// Requests the next frame change carries out (non-zero = pending).
extern int32_t PendingPaletteReload;
extern int32_t PendingFadeIn;
// -1 until the first close: starts before it show the splash screen and take no buffers.
extern int32_t BoardNeverClosed;

extern pc::MsiInfo* BoardInfo;
extern pc::MsiAddress DisplayPageA;
extern pc::MsiAddress DisplayPageB;
// The board-readable 16-bit background picture, and at 512 x 384 the 640 x 480 picture a
// conversion goes through before it is scaled down.
extern pc::MsiAddress PictureStore;
extern uint16_t* FullSizePicture;

// mode: -1 unknown, 0 gouraud, 1 textured; page: the texture page selected, -1 unknown.
struct RenderStateWords {
  int32_t mode = -1;
  int32_t page = -1;
};
extern RenderStateWords RenderStateCache;
extern pc::MsiParameters BoardParameters;
// The rendering parameters of every board frame.
pc::MsiParameters RenderParameters();

// Texture pages the last upload put in texture memory: faces naming others are not drawn.
extern int32_t BoardTexturePages;

void ResetRenderState();
// Ends the frame, opens the next, carries out the pending requests and paces it.
int32_t FlipFrame();

// Enter and leave the direct access to board memory; a refusal stops the program.
void EnterDirectAccess();
void LeaveDirectAccess();

// The render-state switch before drawing, and the page selection of textured drawing.
void SetGouraudState();
void SetTexturedState();
void SelectTexturePage(int32_t page);

// Vertex counts the clippers can reach: 8 corners of a shadow plus one per boundary.
constexpr int kBoardClipVertices = 16;

// A view-space corner for the near clip: view position, screen position, shade and the
// texture coordinate (texel + 0.5) / 256.
struct BoardNearVertex {
  float view_x = 0, view_y = 0, depth = 0, screen_x = 0, screen_y = 0, shade = 0, u = 0, v = 0;
};

// In place, against x 0..639 then y 0..479: the new count, 0 when fewer than 3 remain.
int ClipColouredPolygon(int count, pc::MsiVertex* vertices);
int ClipTexturedPolygon(int count, pc::MsiVertex* vertices);
int ClipTexturedPolygonNear(int count, const BoardNearVertex* in, pc::MsiVertex* out);

// Scales x and y to the 512 x 384 board while the low-resolution flag is set.
void ScaleForBoard(int count, pc::MsiVertex* vertices);
// Triangles (0, i + 1, i + 2) of the polygon.
void DrawFan(int count, const pc::MsiVertex* vertices, int32_t opacity);

// A palette entry (6-bit r, g, b) as a 5:6:5 word.
uint16_t PaletteTo565(int index);
// Red and green of colours and lights under water.
float TintRed(float value);
float TintGreen(float value);

// The board halves of the shared output routines.
const int16_t* DrawBoardTexturedQuads(const int16_t* faces, int count);
const int16_t* DrawBoardTexturedTriangles(const int16_t* faces, int count);
const int16_t* DrawBoardColouredQuads(const int16_t* faces, int count);
const int16_t* DrawBoardColouredTriangles(const int16_t* faces, int count);
void BoardDrawColouredTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                               int32_t colour);
// Corners as the object texture gives them (high byte = texel).
void BoardDrawTexturedTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                               int32_t page, const TextureCorner* corners);
void BoardDrawTexturedQuad(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                           const ScreenVertex& d, int32_t page, const TextureCorner* corners);
void UploadTexturePalette();

void CaptureScreen();
void ScalePicture(const uint16_t* source, int32_t source_width, int32_t source_height,
                  int32_t dest_width, int32_t dest_height);
void DrawBoardSprite(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth, int32_t sprite,
                     int32_t shade);
void DrawBoardShadow(const ScreenVertex* vertices, int32_t clipped);
void DrawBoardLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth, int32_t colour);
void DrawBoardBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth, int32_t colour);
void BoardDrawStrip(int32_t x0, int32_t y0, int32_t depth0, int32_t width0, int32_t x1, int32_t y1,
                    int32_t depth1, int32_t width1);
void ConvertBoardPicture();
void DarkenBoardScreen();
void BlitBoardPicture();
void FadeBoardOut();
