/*
 * Turns projected faces into library vertices and gathers them in queues that each go to the board
 * in one draw call. The four face-list routines look up corners in ScreenVertexBuffer, drop faces
 * that are off-screen or turned away, send near-plane crossings through SendClipped at once and
 * queue the rest through Prepare, which flushes first when a face cannot join. The queues and
 * SglContext are shared state that outlives a call: a queued face is not drawn until its queue is
 * flushed, so FlushAllBatchQueues has to follow the last face. Faces sent at once can reach the
 * board ahead of faces queued earlier.
 */
#include "display/powervr/batches.h"

#include <algorithm>
#include <cmath>

#include "display/powervr/screen_device.h"
#include "display/powervr/texture_cache.h"
#include "render/lighting.h"
#include "render/view.h"
#include "world/level_data.h"

BatchQueue BatchQueues[kBatchQueueCount];

pc::SglVertex LibraryVertex(float x, float y, float inverseDepth, uint32_t colour, float u, float v) {
  pc::SglVertex out;
  out.x = x;
  out.y = y;
  out.inverseDepth = inverseDepth;
  out.colour = colour;
  out.u = u;
  out.v = v;
  return out;
}

// The draw state travels in the shared SglContext. Only flags and texture are set here, so a
// caller that needs a particular tint stores it there first; otherwise the previous tint stays in
// force. Untextured faces pass -1 as their texture.
void SendFacesNow(const pc::SglVertex* vertices, int32_t vertexCount, const int32_t* faces,
                  int32_t count, int corners, uint32_t flags, int32_t texture) {
  SglContext.flags = flags;
  SglContext.texture = texture;
  if (corners == 3) {
    pc::SglDrawTriangles(&SglContext, count, faces, vertices, vertexCount);
  } else {
    pc::SglDrawQuads(&SglContext, count, faces, vertices, vertexCount);
  }
}

namespace {

// Limits sprites and lines, which are only checked for a depth above zero and so may lie closer
// than the near plane, where the inverse depth exceeds 1. If near_z were 20, a depth of 2 would
// give 10 and be held at 5.
constexpr float kMaxInverseDepth = 5.0f;
// Shade runs backwards: 0 is brightest and this value is where the colour reaches zero.
constexpr int32_t kShadeBlack = 8192;
constexpr uint32_t kTranslucentBit = 0x200;

// What each queue is sent as and with which flag word.
struct QueueKind {
  int corners;  // 3 triangles, 4 quads
  FlagWord word;
};
// Rows match BatchQueueIndex by position, so the two must change together. The coloured quad row
// has 3 corners because BatchColouredQuads stores its quads already split into triangles.
constexpr QueueKind kQueueKinds[kBatchQueueCount] = {
    {3, kW0}, {3, kW1}, {3, kW0}, {4, kW1}, {4, kW3}};

bool ValidVertex(int16_t index) {
  return index >= 0 && index < ScreenVertexCount;
}

const ScreenVertex& Row(int16_t index) {
  return ScreenVertexBuffer[index];
}

// The near-plane mark is the sign of clip. It survives an AND, so a face with this mark on all its
// corners already fails the combined clip test, and only true crossings reach the clipper.
bool Near(const ScreenVertex& v) {
  return v.clip < 0;
}

// Gives 1 at the near plane and less with distance, for example 0.25 at four times near_z. The
// depth must not be zero.
float InverseDepth(float depth) {
  return DeviceFrame.near_z / depth;
}

uint32_t Grey(uint32_t g) {
  return g << 16 | g << 8 | g;
}

uint32_t ColouredVertexColour(int32_t colour, int32_t shade) {
  // At shade 0 a palette component of 63 becomes 63 * 8192 >> 11 = 252, at 4096 it becomes 126 and
  // at 8192 zero. The masks wrap rather than clamp, so this scale holds for shades from 0 to 8192
  // and components up to 63.
  const int32_t t = kShadeBlack - shade;
  const uint8_t* p = GamePalette[colour & 0xFF];
  return static_cast<uint32_t>(((p[0] * t) >> 11) & 0xFF) << 16 |
         static_cast<uint32_t>(((p[1] * t) >> 11) & 0xFF) << 8 |
         static_cast<uint32_t>(((p[2] * t) >> 11) & 0xFF);
}

uint32_t TexturedVertexColour(int32_t shade) {
  // Shade 0 gives 255 and 4096 gives 127; 8192 gives -1, which the clamp raises to 0.
  return Grey(static_cast<uint32_t>(std::clamp(255 - (shade >> 5), 0, 255)));
}

// The screen back-face test: clockwise on screen is the front.
bool ScreenBackFace(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  // Cross product of the two edges meeting at b. With y running down, corners (0,0), (10,0),
  // (10,10) give 100, a front face. A face without area gives 0 and also passes as front.
  const float s = (c.fscreen_x - b.fscreen_x) * (a.fscreen_y - b.fscreen_y) -
                  (a.fscreen_x - b.fscreen_x) * (c.fscreen_y - b.fscreen_y);
  return s < 0;
}

// Flushes the queue when the new face cannot join it, then gives the queue the face's
// texture and the current tint.
BatchQueue& Prepare(int q, int32_t texture, bool forceFlush, int indices, int vertices) {
  BatchQueue& queue = BatchQueues[q];
  // Tested before the new face is added, so a split quad arriving at 23 still joins and leaves the
  // queue with 25 triangles.
  const bool full = queue.count >= kBatchLimit;
  // One batch carries one texture and one tint, so a change of either ends it. An empty queue
  // still remembers its last values, hence the test on count.
  const bool differs = queue.count > 0 && (queue.texture != texture || queue.tint != WaterTint);
  const bool noRoom = queue.indexCount + indices > kQueueIndices ||
                      queue.vertexCount + vertices > kQueueVertices;
  // The flush has to come before the assignments below, because FlushBatchQueue sends the waiting
  // faces with the texture and tint stored in the queue.
  if (full || differs || noRoom || (forceFlush && queue.count > 0)) FlushBatchQueue(q);
  queue.texture = texture;
  queue.tint = WaterTint;
  return queue;
}

void AddTriangle(BatchQueue& queue, int32_t n) {
  queue.faces[queue.indexCount++] = n;
  queue.faces[queue.indexCount++] = n + 1;
  queue.faces[queue.indexCount++] = n + 2;
}

void AddSplitQuad(BatchQueue& queue, int32_t n) {
  for (int32_t i : {n, n + 1, n + 2, n, n + 2, n + 3}) queue.faces[queue.indexCount++] = i;
}

// A face crossing the near plane: clipped in view space and sent at once as one or two
// triangles, each unless all its corners lie beyond one screen edge.
void SendClipped(const ClipInput (&in)[3], bool textured, int32_t colour, int32_t texture,
                 uint32_t flags) {
  int32_t count = 0;
  pc::SglVertex out[4];
  float values[4];
  int32_t clip[4];
  ClipAndProjectPolygon(in, &count, out, values, clip);
  // The count is zero when the triangle faces away, lies wholly before the near plane or is wholly
  // off one screen edge.
  if (count < 3) return;
  for (int i = 0; i < count; ++i) {
    // Textured values run from 0 to 1 and scale to 255. Coloured values run from 0 to 4 and
    // multiply the palette component directly: shade 4096 arrives as 2.0 and turns 63 into 126,
    // matching ColouredVertexColour.
    if (textured) {
      out[i].colour = Grey(static_cast<uint32_t>(std::clamp(static_cast<int>(255.0f * values[i]), 0, 255)));
    } else {
      const uint8_t* p = GamePalette[colour & 0xFF];
      out[i].colour = static_cast<uint32_t>(static_cast<int>(values[i] * p[0]) & 0xFF) << 16 |
                      static_cast<uint32_t>(static_cast<int>(values[i] * p[1]) & 0xFF) << 8 |
                      static_cast<uint32_t>(static_cast<int>(values[i] * p[2]) & 0xFF);
    }
  }
  // This path bypasses the queues, so the tint that FlushBatchQueue would have set is set here.
  SglContext.tint = WaterTint;
  static const int32_t kFirst[3] = {0, 1, 2};
  static const int32_t kSecond[3] = {0, 2, 3};
  // The clipper has only checked the polygon as a whole; one half of a four-cornered result can
  // still lie entirely beyond an edge, so each half is tested with its own corners.
  if ((clip[0] & clip[1] & clip[2]) == 0) SendFacesNow(out, count, kFirst, 1, 3, flags, texture);
  if (count == 4 && (clip[0] & clip[2] & clip[3]) == 0) {
    SendFacesNow(out, count, kSecond, 1, 3, flags, texture);
  }
}

ClipInput ViewCorner(const ScreenVertex& v, float u, float t, float value) {
  return ClipInput{v.fview_x, v.fview_y, v.fview_z, u, t, value};
}

// The slot of a face's page, its texture made when missing, marked used this frame.
int32_t FaceTexture(const ObjectTexture& t) {
  // Each page has two slots, the transparent one kTransparentSlots further on. Opaque and
  // transparent faces of the same page therefore differ in texture and do not share a batch.
  const int32_t slot = t.draw_attribute == 1 ? t.texture_page + kTransparentSlots : t.texture_page;
  return UseTextureSlot(slot);
}

bool ValidTexture(int16_t index) {
  // A page number must stay below kTransparentSlots, or it would run into the transparent half of
  // the slots.
  return index >= 0 && index < ObjectTextureCount &&
         ObjectTextureTable[index].texture_page < kTransparentSlots;
}

float CornerU(const ObjectTexture& t, int i) {
  // Corner coordinates are in 65536ths of the texture, so 32768 becomes 0.5.
  return static_cast<float>(t.corner[i].u) / 65536.0f;
}
float CornerV(const ObjectTexture& t, int i) {
  return static_cast<float>(t.corner[i].v) / 65536.0f;
}

}  // namespace

void FlushBatchQueue(int q) {
  BatchQueue& queue = BatchQueues[q];
  if (queue.count > 0) {
    const QueueKind kind = kQueueKinds[q];
    // BatchSprite never records a tint in its queue, so sprites are sent with 0 whatever WaterTint
    // holds.
    SglContext.tint = q == kSpriteQueue ? 0 : queue.tint;
    // The number of faces comes from the indices because count can differ: a coloured quad adds 1
    // to count but six indices, which is two triangles.
    const int32_t faces = queue.indexCount / kind.corners;
    SendFacesNow(queue.vertices, queue.vertexCount, queue.faces, faces, kind.corners,
            FlagWords[kind.word], queue.texture);
  }
  // Texture, tint, depth and top keep their old values; they are compared only while count is
  // above zero.
  queue.count = 0;
  queue.indexCount = 0;
  queue.vertexCount = 0;
  queue.lastTranslucentAnimated = 0;
}

void FlushAllBatchQueues() {
  for (int q = 0; q < kBatchQueueCount; ++q) FlushBatchQueue(q);
}

// Walks the triangle's edges and keeps the part at or beyond the near plane, preserving the corner
// order. Cutting off one corner leaves four points, so the output arrays need room for four. The
// arrays may be partly written even when the count comes back as 0.
void ClipAndProjectPolygon(const ClipInput (&in)[3], int32_t* outCount, pc::SglVertex* out,
                           float* outValues, int32_t* outClip) {
  *outCount = 0;
  const ClipInput &a = in[0], &b = in[1], &c = in[2];
  // Triple product of the corners, whose sign tells on which side of the triangle the eye at the
  // origin lies. It works in view space, so it also holds for corners that cannot be projected.
  const float det = a.x * (b.y * c.z - b.z * c.y) - a.y * (b.x * c.z - b.z * c.x) +
                    a.z * (b.x * c.y - b.y * c.x);
  if (det < 0) return;
  const float N = DeviceFrame.near_z, P = DeviceFrame.focal;
  const float cx = DeviceFrame.centre_x, cy = DeviceFrame.centre_y;
  int32_t n = 0;
  const auto emitInside = [&](const ClipInput& v) {
    // Colour is left at 0 here; SendClipped fills it in from the matching entry of outValues.
    out[n] = LibraryVertex(P * v.x / v.z + cx, P * v.y / v.z + cy, N / v.z, 0, v.u, v.v);
    outValues[n++] = v.value;
  };
  const auto emitCrossing = [&](const ClipInput& prev, const ClipInput& cur, bool entering) {
    const float span = prev.z - cur.z;
    // t runs from cur towards prev. With N = 20, cur.z = 10 and prev.z = 40 it is 10 / 30, and 10
    // + 30 / 3 lands on 20. When the depths nearly coincide, the division is avoided and t picks
    // the inside corner: cur when entering, prev when leaving.
    const float t = std::fabs(span) < 1e-10f ? (entering ? 0.0f : 1.0f) : (N - cur.z) / span;
    const auto lerp = [t](float from, float to) { return from + t * (to - from); };
    // The crossing lies exactly at depth N, so the projection divides by N and the inverse depth
    // is 1.
    out[n] = LibraryVertex(lerp(cur.x, prev.x) * P / N + cx, lerp(cur.y, prev.y) * P / N + cy, 1.0f, 0,
                    lerp(cur.u, prev.u), lerp(cur.v, prev.v));
    outValues[n++] = lerp(cur.value, prev.value);
  };
  // Starting with c to a makes a the first corner out when nothing is cut. If only c is outside,
  // the output is the crossing on c-a, then a, b and the crossing on b-c.
  const ClipInput* edges[3][2] = {{&c, &a}, {&a, &b}, {&b, &c}};
  for (const auto& edge : edges) {
    const ClipInput& prev = *edge[0];
    const ClipInput& cur = *edge[1];
    const bool prevIn = prev.z >= N, curIn = cur.z >= N;
    if (curIn) {
      if (!prevIn) emitCrossing(prev, cur, true);
      emitInside(cur);
    } else if (prevIn) {
      emitCrossing(prev, cur, false);
    }
  }
  if (n <= 2) return;
  // Bits 1, 2, 4 and 8 mean beyond the left, right, top and bottom edge. A bit left in all after
  // the loop means every point is beyond that same edge.
  int32_t all = 0xF;
  for (int i = 0; i < n; ++i) {
    int32_t flags = 0;
    float& x = out[i].x;
    float& y = out[i].y;
    if (x < 0) {
      flags |= 1;
      // Limits extreme coordinates only; the flag is already set, so the clamp cannot change the
      // edge test.
      x = std::max(x, -1000000.0f);
    } else if (x > DeviceFrame.width) {
      flags |= 2;
      x = std::min(x, 1000000.0f);
    }
    if (y < 0) {
      flags |= 4;
      y = std::max(y, -1000000.0f);
    } else if (y > DeviceFrame.height) {
      flags |= 8;
      y = std::min(y, 1000000.0f);
    }
    outClip[i] = flags;
    all &= flags;
  }
  if (all != 0) return;
  *outCount = n;
}

const int16_t* BatchColouredTriangles(const int16_t* list, int32_t count) {
  // An entry is three vertex numbers and a colour. Skipped faces still advance the list through
  // the loop header, so the returned pointer is right whatever was dropped.
  for (int32_t f = 0; f < count; ++f, list += 4) {
    if (!ValidVertex(list[0]) || !ValidVertex(list[1]) || !ValidVertex(list[2])) continue;
    const ScreenVertex &a = Row(list[0]), &b = Row(list[1]), &c = Row(list[2]);
    const int32_t colour = list[3];
    // A bit common to all corners puts the whole face beyond one limit. Corners off different
    // edges share no bit, and such a face goes on.
    if (a.clip & b.clip & c.clip) continue;
    // Crossings must leave before the screen back-face test, which relies on projected corners;
    // the clipper tests their facing in view space instead.
    if (Near(a) || Near(b) || Near(c)) {
      const auto value = [](const ScreenVertex& v) { return (kShadeBlack - v.shade) * 0.00048828125f; };
      const ClipInput in[3] = {ViewCorner(a, 0, 0, value(a)), ViewCorner(b, 0, 0, value(b)),
                               ViewCorner(c, 0, 0, value(c))};
      SendClipped(in, false, colour, -1, FlagWords[kW0]);
      continue;
    }
    if (ScreenBackFace(a, b, c)) continue;
    BatchQueue& q = Prepare(kColouredTriangleQueue, -1, false, 3, 3);
    const int32_t n = q.vertexCount;
    for (const ScreenVertex* v : {&a, &b, &c}) {
      q.vertices[q.vertexCount++] = LibraryVertex(v->fscreen_x, v->fscreen_y, InverseDepth(v->fview_z),
                                           ColouredVertexColour(colour, v->shade));
    }
    AddTriangle(q, n);
    ++q.count;
  }
  return list;
}

const int16_t* BatchColouredQuads(const int16_t* list, int32_t count) {
  for (int32_t f = 0; f < count; ++f, list += 5) {
    if (!ValidVertex(list[0]) || !ValidVertex(list[1]) || !ValidVertex(list[2]) ||
        !ValidVertex(list[3])) {
      continue;
    }
    const ScreenVertex &a = Row(list[0]), &b = Row(list[1]), &c = Row(list[2]), &d = Row(list[3]);
    const int32_t colour = list[4];
    if (a.clip & b.clip & c.clip & d.clip) continue;
    if (Near(a) || Near(b) || Near(c) || Near(d)) {
      const auto corner = [](const ScreenVertex& v) {
        return ViewCorner(v, 0, 0, (kShadeBlack - v.shade) * 0.00048828125f);
      };
      const ClipInput first[3] = {corner(a), corner(b), corner(c)};
      // Both halves share the diagonal from a to c, the same split AddSplitQuad makes, and each is
      // clipped and tested for facing on its own.
      const ClipInput second[3] = {corner(a), corner(c), corner(d)};
      SendClipped(first, false, colour, -1, FlagWords[kW0]);
      SendClipped(second, false, colour, -1, FlagWords[kW0]);
      continue;
    }
    if (ScreenBackFace(a, b, c)) continue;
    // The queue holds the quad as four vertices and six indices.
    BatchQueue& q = Prepare(kColouredQuadQueue, -1, false, 6, 4);
    const int32_t n = q.vertexCount;
    for (const ScreenVertex* v : {&a, &b, &c, &d}) {
      q.vertices[q.vertexCount++] = LibraryVertex(v->fscreen_x, v->fscreen_y, InverseDepth(v->fview_z),
                                           ColouredVertexColour(colour, v->shade));
    }
    AddSplitQuad(q, n);
    ++q.count;
  }
  return list;
}

const int16_t* BatchTexturedTriangles(const int16_t* list, int32_t count) {
  for (int32_t f = 0; f < count; ++f, list += 4) {
    if (!ValidVertex(list[0]) || !ValidVertex(list[1]) || !ValidVertex(list[2]) ||
        !ValidTexture(list[3])) {
      continue;
    }
    const ScreenVertex &a = Row(list[0]), &b = Row(list[1]), &c = Row(list[2]);
    if (a.clip & b.clip & c.clip) continue;
    const ObjectTexture& t = ObjectTextureTable[list[3]];
    const int32_t texture = FaceTexture(t);
    const bool translucent = t.draw_attribute == 1;
    // A face with transparent texels travels alone and another texture ends the batch, both
    // settled before the face is clipped or found to face away.
    const BatchQueue& pending = BatchQueues[kTexturedTriangleQueue];
    // Prepare repeats the texture check, but only for faces that get that far. This earlier flush
    // also keeps waiting faces ahead of a clipped one that is sent directly.
    if (pending.count > 0 && (translucent || pending.texture != texture)) {
      FlushBatchQueue(kTexturedTriangleQueue);
    }
    if (Near(a) || Near(b) || Near(c)) {
      const ScreenVertex* v[3] = {&a, &b, &c};
      ClipInput in[3];
      for (int i = 0; i < 3; ++i) {
        in[i] = ViewCorner(*v[i], CornerU(t, i), CornerV(t, i), (kShadeBlack - v[i]->shade) / 8192.0f);
      }
      SendClipped(in, true, 0, texture, FlagWords[kW1]);
      continue;
    }
    if (ScreenBackFace(a, b, c)) continue;
    BatchQueue& q = Prepare(kTexturedTriangleQueue, texture, false, 3, 3);
    const int32_t n = q.vertexCount;
    int i = 0;
    for (const ScreenVertex* v : {&a, &b, &c}) {
      q.vertices[q.vertexCount++] = LibraryVertex(v->fscreen_x, v->fscreen_y, InverseDepth(v->fview_z),
                                           TexturedVertexColour(v->shade), CornerU(t, i), CornerV(t, i));
      ++i;
    }
    AddTriangle(q, n);
    ++q.count;
    // Marks the last face as not animated glass, so a translucent split quad that follows in this
    // queue forces a flush.
    q.lastTranslucentAnimated = 0;
  }
  return list;
}

const int16_t* BatchTexturedQuads(const int16_t* list, int32_t count) {
  for (int32_t f = 0; f < count; ++f, list += 5) {
    if (!ValidVertex(list[0]) || !ValidVertex(list[1]) || !ValidVertex(list[2]) ||
        !ValidVertex(list[3]) || !ValidTexture(list[4])) {
      continue;
    }
    // Pointers to non-const vertices, because the glass adjustment below writes into the shared
    // buffer.
    ScreenVertex* v[4] = {&ScreenVertexBuffer[list[0]], &ScreenVertexBuffer[list[1]],
                          &ScreenVertexBuffer[list[2]], &ScreenVertexBuffer[list[3]]};
    const ScreenVertex &a = *v[0], &b = *v[1], &c = *v[2], &d = *v[3];
    if (a.clip & b.clip & c.clip & d.clip) continue;
    const bool nearFace = Near(a) || Near(b) || Near(c) || Near(d);
    // A crossing quad skips this test, since its halves are tested for facing in the clipper.
    if (!nearFace && ScreenBackFace(a, b, c)) continue;
    const ObjectTexture& t = ObjectTextureTable[list[4]];
    const bool translucent = t.draw_attribute == 1;
    const bool animated = translucent && IsTextureAnimated(list[4]);
    if (translucent && !animated) {
      // Glass and the like sit a little in front of what they cover.
      const float m = (a.fview_z + b.fview_z + c.fview_z + d.fview_z) / 4.0f;
      // Corners deeper than the mean move closer by 1/256, the others by 1/512: a flat pane at
      // 1024 goes to 1022. Done before clipping and queueing so both paths use the new depth.
      // Later faces that share these corners see it too.
      for (ScreenVertex* p : v) p->fview_z *= p->fview_z > m ? 255.0f / 256.0f : 511.0f / 512.0f;
    }
    const int32_t texture = FaceTexture(t);
    if (nearFace) {
      ClipInput in[4];
      for (int i = 0; i < 4; ++i) {
        in[i] = ViewCorner(*v[i], CornerU(t, i), CornerV(t, i), (kShadeBlack - v[i]->shade) / 8192.0f);
      }
      const ClipInput first[3] = {in[0], in[1], in[2]};
      const ClipInput second[3] = {in[0], in[2], in[3]};
      SendClipped(first, true, 0, texture, FlagWords[kW1]);
      SendClipped(second, true, 0, texture, FlagWords[kW1]);
      continue;
    }
    // Rough screen size: the two diagonals, each measured as width plus height.
    const float S = std::fabs(a.fscreen_x - c.fscreen_x) + std::fabs(a.fscreen_y - c.fscreen_y) +
                    std::fabs(b.fscreen_x - d.fscreen_x) + std::fabs(b.fscreen_y - d.fscreen_y);
    bool split;
    // The first rule that applies decides: a corner with any clip bit set always means triangles,
    // then a large quad with uneven shade does, and animated textures otherwise stay whole.
    if (a.clip || b.clip || c.clip || d.clip) {
      split = true;
    } else if (S > DeviceFrame.large_quad && (a.shade != b.shade || a.shade != c.shade || a.shade != d.shade)) {
      split = true;
    } else if (animated) {
      split = false;
    } else {
      // Compares edge a-b with edge d-c in view space. A parallelogram gives 0, and a larger sum
      // means a more uneven shape, which is drawn as two triangles.
      const float D = std::fabs((a.fview_x - b.fview_x) - (d.fview_x - c.fview_x)) +
                      std::fabs((a.fview_y - b.fview_y) - (d.fview_y - c.fview_y)) +
                      std::fabs((a.fview_z - b.fview_z) - (d.fview_z - c.fview_z));
      if (D > 0.4f) {
        split = true;
      } else if (S < DeviceFrame.small_quad) {
        split = false;
      } else {
        // Splits when the shade change along a-b differs from that along d-c by 128 or more: a
        // difference of 200 leaves 128 after the mask, while 100 leaves 0.
        split = ((std::abs((a.shade - b.shade) - (d.shade - c.shade))) & 0xFF80) != 0;
      }
    }
    const int qi = split ? kTexturedTriangleQueue : kTexturedQuadQueue;
    bool force = false;
    // Still translucent faces always start a new batch. Animated ones may join if the face queued
    // last was animated glass too, and Prepare still requires the same texture and tint.
    if (translucent) force = !animated || !BatchQueues[qi].lastTranslucentAnimated;
    BatchQueue& q = Prepare(qi, texture, force, split ? 6 : 4, 4);
    const int32_t n = q.vertexCount;
    for (int i = 0; i < 4; ++i) {
      q.vertices[q.vertexCount++] = LibraryVertex(v[i]->fscreen_x, v[i]->fscreen_y, InverseDepth(v[i]->fview_z),
                                           TexturedVertexColour(v[i]->shade), CornerU(t, i), CornerV(t, i));
    }
    if (split) {
      AddSplitQuad(q, n);
      // Counted as the two triangles it is stored as, so the limit means the same as for faces
      // from BatchTexturedTriangles.
      q.count += 2;
    } else {
      for (int i = 0; i < 4; ++i) q.faces[q.indexCount++] = n + i;
      ++q.count;
    }
    // Set after Prepare, because a flush there clears it.
    q.lastTranslucentAnimated = translucent && animated;
  }
  return list;
}

void BatchSprite(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth, int32_t sprite,
                 int32_t shade) {
  // Rejecting depths of zero and below also protects the division in InverseDepth.
  if (depth <= 0 || x1 < 0 || y1 < 0 || x0 > DeviceFrame.width || y0 > DeviceFrame.height) return;
  if (sprite < 0 || sprite >= SpriteTextureCount) return;
  const SpriteTexture& s = SpriteTextureTable[sprite];
  if (s.texture_page >= kTransparentSlots) return;
  const int32_t texture = UseTextureSlot(s.texture_page + kTransparentSlots);
  BatchQueue& queue = BatchQueues[kSpriteQueue];
  // Sprites do their own check instead of using Prepare: tint does not matter, but depth and top
  // do, so a batch holds sprites of one texture at one depth with the same top edge.
  if (queue.count > 0 && (queue.count >= kBatchLimit || queue.texture != texture ||
                          queue.depth != static_cast<float>(depth) || queue.top != static_cast<float>(y0))) {
    FlushBatchQueue(kSpriteQueue);
  }
  queue.texture = texture;
  queue.depth = static_cast<float>(depth);
  queue.top = static_cast<float>(y0);
  const float z = std::min(InverseDepth(static_cast<float>(depth)), kMaxInverseDepth);
  // Shade 0 gives 8191 >> 5 = 255 and 4096 gives 127; shades outside the range are clamped.
  const uint32_t grey = Grey(static_cast<uint32_t>(std::clamp((8191 - shade) >> 5, 0, 255)));
  const int s0 = s.x, t0 = s.y;
  // Width and height are in 256ths of a texel, so 4096 means 16 texels.
  const int s1 = s0 + (s.width >> 8), t1 = t0 + (s.height >> 8);
  // Converts a texel of a 256-wide page and adds a quarter texel, so 64 becomes 0.25 + 1/1024.
  const auto u = [](int texel) { return static_cast<float>(texel) / 256.0f + 1.0f / 1024.0f; };
  const int32_t n = queue.vertexCount;
  const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
  const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
  queue.vertices[queue.vertexCount++] = LibraryVertex(fx0, fy0, z, grey, u(s0), u(t0));
  queue.vertices[queue.vertexCount++] = LibraryVertex(fx1, fy0, z, grey, u(s1), u(t0));
  queue.vertices[queue.vertexCount++] = LibraryVertex(fx1, fy1, z, grey, u(s1), u(t1));
  queue.vertices[queue.vertexCount++] = LibraryVertex(fx0, fy1, z, grey, u(s0), u(t1));
  for (int i = 0; i < 4; ++i) queue.faces[queue.indexCount++] = n + i;
  ++queue.count;
}

void BatchLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth, int32_t colour) {
  if (depth <= 0) return;
  // Orders the ends left to right, or top to bottom for a vertical line, so that the extra pixel
  // added below extends the far end.
  if (x0 == x1 ? y0 > y1 : x0 > x1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
  }
  const uint8_t* p = GamePalette[colour & 0xFF];
  const uint32_t rgb = static_cast<uint32_t>(p[0] * 4) << 16 | static_cast<uint32_t>(p[1] * 4) << 8 |
                       static_cast<uint32_t>(p[2] * 4);
  const float z = std::min(InverseDepth(static_cast<float>(depth)), kMaxInverseDepth);
  const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
  // The quad runs to one past the second end: a horizontal line from 10 to 20 covers 11 pixels by
  // 1. The ends become opposite corners, so the shape suits horizontal and vertical lines.
  const float fx1 = static_cast<float>(x1 + 1), fy1 = static_cast<float>(y1 + 1);
  const pc::SglVertex v[4] = {LibraryVertex(fx0, fy0, z, rgb), LibraryVertex(fx1, fy0, z, rgb), LibraryVertex(fx1, fy1, z, rgb),
                              LibraryVertex(fx0, fy1, z, rgb)};
  static const int32_t kQuad[4] = {0, 1, 2, 3};
  SendFacesNow(v, 4, kQuad, 1, 4, FlagWords[kW2], -1);
}

void BatchTranslucentBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth) {
  // The large offset puts the box far behind anything drawn at its nominal depth.
  const float z = InverseDepth(static_cast<float>(depth) + 100000.0f);
  const uint32_t grey = 0x66666666;
  const float fx0 = static_cast<float>(x0), fy0 = static_cast<float>(y0);
  const float fx1 = static_cast<float>(x1), fy1 = static_cast<float>(y1);
  const pc::SglVertex v[4] = {LibraryVertex(fx0, fy0, z, grey), LibraryVertex(fx1, fy0, z, grey), LibraryVertex(fx1, fy1, z, grey),
                              LibraryVertex(fx0, fy1, z, grey)};
  static const int32_t kQuad[4] = {0, 1, 2, 3};
  // The bit is added, not or-ed, so the flag word must not already contain it. Faces sent with it
  // carry 0x66 in the top byte of their colour.
  SendFacesNow(v, 4, kQuad, 1, 4, FlagWords[kW2] + kTranslucentBit, -1);
}

int32_t BatchShadowPolygon(const ScreenVertex* vertices) {
  int32_t all = ~0, any = 0;
  for (int i = 0; i < 8; ++i) {
    if (Near(vertices[i])) return 0;
    all &= vertices[i].clip;
    any |= vertices[i].clip;
  }
  if (all != 0 || ScreenBackFace(vertices[0], vertices[1], vertices[2])) return 0;
  // A shadow partly off the screen is not drawn, yet still reports 1.
  if (any != 0) return 1;
  pc::SglVertex v[8];
  for (int i = 0; i < 8; ++i) {
    v[i] = LibraryVertex(vertices[i].fscreen_x, vertices[i].fscreen_y - 2.0f, InverseDepth(vertices[i].fview_z),
                  0x66000000);
  }
  // Three quads fanned around vertex 0 cover the eight-sided outline.
  static const int32_t kQuads[12] = {0, 1, 2, 3, 0, 3, 4, 5, 0, 5, 6, 7};
  SglContext.tint = WaterTint;
  SendFacesNow(v, 8, kQuads, 3, 4, FlagWords[kW2] + kTranslucentBit, -1);
  return 1;
}

void BatchLightningStrip(float x0, float y0, float depth0, float width0, float x1, float y1,
                         float depth1, float width1) {
  constexpr uint32_t kBlue = 0x660000FF, kWhite = 0x66FFFFFF;
  const float h0 = width0 / 2, h1 = width1 / 2;
  const float z0 = InverseDepth(depth0), z1 = InverseDepth(depth1);
  // Two quads side by side, blue at the outer edges and white where they meet. With x0 = 100 and
  // width0 = 8 the upper corners lie at 100, 104 and 108. The width is laid out along x only.
  const pc::SglVertex v[8] = {LibraryVertex(x0, y0, z0, kBlue),           LibraryVertex(x0 + h0, y0, z0, kWhite),
                              LibraryVertex(x1 + h1, y1, z1, kWhite),     LibraryVertex(x1, y1, z1, kBlue),
                              LibraryVertex(x0 + h0, y0, z0, kWhite),     LibraryVertex(x0 + width0, y0, z0, kBlue),
                              LibraryVertex(x1 + width1, y1, z1, kBlue),  LibraryVertex(x1 + h1, y1, z1, kWhite)};
  static const int32_t kQuads[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  SendFacesNow(v, 8, kQuads, 2, 4, FlagWords[kW0] + kTranslucentBit, -1);
}
