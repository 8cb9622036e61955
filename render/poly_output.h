// Polygon and sprite output: faces of rooms and meshes, projected into the screen vertex
// buffer, are culled, clipped and written to the sort list (or handed to the board), and
// so are sprites, shadows and lines.
#pragma once

#include <cstdint>

struct ScreenVertex;
struct SpriteTexture;

// The output stage (the transforms, the face lists, sprites, shadows and lines, the 2D
// elements and the text drawing) is each program's own, chosen when it is linked: the
// fixed-point form of the program with the Matrox board and the software path, or the
// floating-point form of the PowerVR programs. The rest is shared.

// The sprite of a number, or null when there is none.
const SpriteTexture* SpriteOf(int32_t sprite);
// The float clip rectangle the clippers of the software path use.
void SetFloatClip(int32_t left, int32_t top, int32_t right, int32_t bottom);
void SetFloatClipToWindow();

// A polygon corner on its way to the sort list: screen position, q = 2^33 / view z, the
// texel coordinates times q, and the shade.
struct FloatVertex {
  float x = 0, y = 0, q = 0, uq = 0, vq = 0, shade = 0;
};

// A corner clipped against the near plane in view space.
struct NearVertex {
  float view_x = 0, view_y = 0, view_z = 0, screen_x = 0, screen_y = 0, u = 0, v = 0, shade = 0;
};

// Room for any polygon the clippers can make: an eight-point shadow gains up to two
// corners in each of its two passes.
constexpr int kClipWorkVertices = 20;

// View z x 16384 below which near textured faces are drawn perspective-correct:
// 0, 3072 x 16384 or 6144 x 16384 for detail levels 0, 1 and 2.
extern int32_t PerspectiveDistance;

struct ScreenRect {
  int32_t left, top, right, bottom;
};
// The sprite's extents around a view-space point, in window pixels (integer projection).
ScreenRect ProjectSpriteRect(int32_t view_x, int32_t view_y, int32_t view_z,
                             const SpriteTexture& tex);
// A world or matrix sprite that passed its tests, at its view depth: each output stage
// sends it on its own way.
void EmitViewSprite(const ScreenRect& r, int32_t view_z, int32_t sprite, int32_t shade);

// Face lists start after their count; each returns the word after the list.
const int16_t* DrawRoomTexturedQuads(const int16_t* faces, int count);
const int16_t* DrawRoomTexturedTriangles(const int16_t* faces, int count);
const int16_t* DrawClippedTexturedQuads(const int16_t* faces, int count);
const int16_t* DrawClippedTexturedTriangles(const int16_t* faces, int count);
const int16_t* DrawTexturedQuads(const int16_t* faces, int count);
const int16_t* DrawTexturedTriangles(const int16_t* faces, int count);
const int16_t* DrawColouredQuads(const int16_t* faces, int count);
const int16_t* DrawColouredTriangles(const int16_t* faces, int count);
const int16_t* DrawRoomSprites(const int16_t* sprites, int count);

// The room's vertices, quads, triangles and sprites, each list after its count, inside the
// viewport's clip rectangle (the room's rectangle).
void DrawRoomGeometry(const int16_t* geometry);

// An object mesh (sphere, flags, vertices, lights, faces) through the current matrix, lit
// with the lighting state of the moment. The visibility of its bounds is not used.
void DrawObjectMesh(const int16_t* mesh, int32_t visibility);

void DrawWorldSprite(int32_t x, int32_t y, int32_t z, int32_t sprite, int32_t shade);
void DrawMatrixSprite(int32_t x, int32_t y, int32_t z, int32_t sprite, int32_t shade);
// scale is 16.16.
void DrawScreenSpriteAt(int32_t x, int32_t y, int32_t scale, int32_t sprite, int32_t shade);

// The sprite's extents, each shifted right by `shift`, scaled (16.16) about a screen point
// in 16-bit arithmetic; false when the sprite is unknown or lies wholly off the window.
bool ScreenSpriteRect(int32_t x, int32_t y, int32_t x_scale, int32_t y_scale, int shift,
                      int32_t sprite, ScreenRect* out);
// A sprite rectangle as a sort-list entry.
void InsertSprite(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t key,
                  int32_t sprite, int32_t shade);
// Eight consecutive projected vertices; 1 when drawn, 0 when culled.
int32_t DrawShadowPolygon(const ScreenVertex* vertices, int32_t level);
void InsertLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth, int32_t colour);

int32_t IsFrontFace3D(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c);
// Each returns the number of vertices out, 0 when fewer than 3 remain.
int ClipNearPlane(int count, const NearVertex* in, FloatVertex* out);
// In place, against the viewport's float clip rectangle; `v` holds kClipWorkVertices.
int ClipPolygonScreen(int count, FloatVertex* v);
int ClipPolygon2D(int count, FloatVertex* v);  // x, y and shade
int ClipPolygonXY(int count, FloatVertex* v);  // x and y alone
