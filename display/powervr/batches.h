// The PowerVR polygon batches: projected faces become the library's float vertices and
// collect in five queues of faces that share a texture and a tint setting, sent in one
// library call each. Faces crossing the near plane are clipped in view space and sent at
// once; lines, boxes, the shadow and lightning go out at once as small quads.
#pragma once

#include <cstdint>

#include "pc/sgl_library.h"

struct ScreenVertex;

// Room for the worst a queue may hold: 24 faces, and the textured-triangle queue one split
// quad more (25 triangles); quads sent as triangles count two each.
constexpr int kBatchLimit = 24;
constexpr int kQueueIndices = 48 * 3;
constexpr int kQueueVertices = 100;

struct BatchQueue {
  int32_t faces[kQueueIndices];
  pc::SglVertex vertices[kQueueVertices];
  int32_t count = 0;         // faces as the queue counts them
  int32_t indexCount = 0;    // entries of `faces` used
  int32_t vertexCount = 0;
  int32_t tint = 0;
  int32_t texture = -1;
  int32_t lastTranslucentAnimated = 0;
  float depth = 0;  // sprites: the depth and top of the line of letters being batched
  float top = 0;
};

enum BatchQueueIndex {
  kColouredTriangleQueue,
  kTexturedTriangleQueue,
  kColouredQuadQueue,
  kTexturedQuadQueue,
  kSpriteQueue,
  kBatchQueueCount
};
extern BatchQueue BatchQueues[kBatchQueueCount];

// One library vertex.
pc::SglVertex LibraryVertex(float x, float y, float inverseDepth, uint32_t colour, float u = 0,
                            float v = 0);
// Faces of 3 or 4 corners straight to the board with this flag word and texture.
void SendFacesNow(const pc::SglVertex* vertices, int32_t vertexCount, const int32_t* faces,
                  int32_t count, int corners, uint32_t flags, int32_t texture);

// Sends every queue that holds faces, in queue order, and empties them.
void FlushAllBatchQueues();
void FlushBatchQueue(int queue);

// Face lists as the rooms and meshes hold them; each returns the pointer past the list.
const int16_t* BatchColouredTriangles(const int16_t* list, int32_t count);
const int16_t* BatchColouredQuads(const int16_t* list, int32_t count);
const int16_t* BatchTexturedTriangles(const int16_t* list, int32_t count);
const int16_t* BatchTexturedQuads(const int16_t* list, int32_t count);

// Near-plane clip of one view-space triangle: up to 4 library vertices with their extra
// values and clip flags; none for a back face or one wholly off one screen edge.
struct ClipInput {
  float x, y, z;
  float u, v;
  float value;
};
void ClipAndProjectPolygon(const ClipInput (&in)[3], int32_t* outCount, pc::SglVertex* out,
                           float* outValues, int32_t* outClip);

void BatchSprite(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth, int32_t sprite,
                 int32_t shade);
void BatchLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth, int32_t colour);
void BatchTranslucentBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth);
// Eight consecutive projected vertices: 1 when drawn or skipped as off-screen, 0 culled.
int32_t BatchShadowPolygon(const ScreenVertex* vertices);
void BatchLightningStrip(float x0, float y0, float depth0, float width0, float x1, float y1,
                         float depth1, float width1);
