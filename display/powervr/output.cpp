// The PowerVR programs' face lists, sprites, shadow and lines: every primitive goes to the
// batches, never to the sort list; the board renders the whole frame at once. The 3D
// routines draw only while a screen device is open.
#include <algorithm>

#include "display/powervr/batches.h"
#include "display/powervr/screen_device.h"
#include "render/poly_output.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "world/level_data.h"

namespace {

constexpr int kQuadWords = 5;
constexpr int kTriangleWords = 4;
// Where the 3D lines (the health and air bars) lie.
constexpr int32_t kLineDepth = 200;

using BatchRoutine = const int16_t* (*)(const int16_t*, int32_t);

// A face list to its batch routine while a device is open; otherwise passed over untouched.
const int16_t* ToBatches(BatchRoutine batch, const int16_t* faces, int count, int words) {
  if (S_IsDeviceOpen()) return batch(faces, count);
  return faces + words * std::max(count, 0);
}

}  // namespace

const int16_t* DrawRoomTexturedQuads(const int16_t* faces, int count) {
  return ToBatches(BatchTexturedQuads, faces, count, kQuadWords);
}
const int16_t* DrawClippedTexturedQuads(const int16_t* faces, int count) {
  return ToBatches(BatchTexturedQuads, faces, count, kQuadWords);
}
const int16_t* DrawTexturedQuads(const int16_t* faces, int count) {
  return ToBatches(BatchTexturedQuads, faces, count, kQuadWords);
}
const int16_t* DrawRoomTexturedTriangles(const int16_t* faces, int count) {
  return ToBatches(BatchTexturedTriangles, faces, count, kTriangleWords);
}
const int16_t* DrawClippedTexturedTriangles(const int16_t* faces, int count) {
  return ToBatches(BatchTexturedTriangles, faces, count, kTriangleWords);
}
const int16_t* DrawTexturedTriangles(const int16_t* faces, int count) {
  return ToBatches(BatchTexturedTriangles, faces, count, kTriangleWords);
}
const int16_t* DrawColouredQuads(const int16_t* faces, int count) {
  return ToBatches(BatchColouredQuads, faces, count, kQuadWords);
}
const int16_t* DrawColouredTriangles(const int16_t* faces, int count) {
  return ToBatches(BatchColouredTriangles, faces, count, kTriangleWords);
}

int32_t DrawShadowPolygon(const ScreenVertex* vertices, int32_t) {
  if (!S_IsDeviceOpen()) return 0;
  return BatchShadowPolygon(vertices);
}

void EmitViewSprite(const ScreenRect& r, int32_t view_z, int32_t sprite, int32_t shade) {
  if (S_IsDeviceOpen()) BatchSprite(r.left, r.top, r.right, r.bottom, view_z, sprite, shade);
}

void DrawScreenSpriteAt(int32_t x, int32_t y, int32_t scale, int32_t sprite, int32_t shade) {
  ScreenRect r;
  if (!ScreenSpriteRect(x, y, scale, scale, 0, sprite, &r)) return;
  // At the near plane: in front of the whole scene.
  if (S_IsDeviceOpen()) BatchSprite(r.left, r.top, r.right, r.bottom, Viewport.near_z, sprite, shade);
}

const int16_t* DrawRoomSprites(const int16_t* sprites, int count) {
  for (int i = 0; i < count; ++i, sprites += 2) {
    const int16_t index = sprites[0];
    const SpriteTexture* tex = SpriteOf(sprites[1]);
    if (index < 0 || index >= ScreenVertexCount || tex == nullptr) continue;
    const ScreenVertex& v = ScreenVertexBuffer[index];
    if (v.clip < 0) continue;
    const float a = DeviceFrame.focal / v.fview_z;
    const auto at = [a](float centre, float view, int16_t extent) {
      return TruncateFloat(centre + (view + static_cast<float>(extent) * 16384.0f) * a);
    };
    const int32_t left = at(DeviceFrame.centre_x, v.fview_x, tex->left);
    const int32_t top = at(DeviceFrame.centre_y, v.fview_y, tex->top);
    const int32_t right = at(DeviceFrame.centre_x, v.fview_x, tex->right);
    const int32_t bottom = at(DeviceFrame.centre_y, v.fview_y, tex->bottom);
    if (right >= Viewport.clip_left && bottom >= Viewport.clip_top && left < Viewport.clip_right &&
        top < Viewport.clip_bottom && S_IsDeviceOpen()) {
      BatchSprite(left, top, right, bottom, TruncateFloat(v.fview_z), sprites[1], v.shade);
    }
  }
  return sprites;
}

void InsertLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t, int32_t colour) {
  BatchLine(x0, y0, x1, y1, kLineDepth, colour & 0xFF);
}
