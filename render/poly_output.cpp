/*
 * Projects sprites to screen rectangles and walks the packed 16-bit geometry of rooms and meshes,
 * handing each face list to the linked output stage. World and matrix sprites differ only in how
 * they reach view space; both then pass the depth, window and shade tests of DrawViewSprite before
 * EmitViewSprite. Geometry is one stream: each reader returns where the next count lies, so the
 * calls must keep the data's order. The float clip rectangle in Viewport is shared state, set anew
 * before each room's or mesh's faces.
 */
#include "render/poly_output.h"

#include <algorithm>
#include <cstdint>

#include "render/fixed_math.h"
#include "render/lighting.h"
#include "render/view.h"
#include "world/level_data.h"

// What the two output stages share: the room and mesh drawing order, the sprite
// rectangles and the integer steps of the world and matrix sprites.
const SpriteTexture* SpriteOf(int32_t sprite) {
  // Checked against the table's size as well as the count, so a count above kMaxSpriteTextures
  // cannot index past the table.
  if (sprite < 0 || sprite >= SpriteTextureCount || sprite >= kMaxSpriteTextures) return nullptr;
  return &SpriteTextureTable[sprite];
}

namespace {

// Steps 2 on of a sprite at a view-space point: depth range, rectangle, distance shading.
void DrawViewSprite(int32_t view_x, int32_t view_y, int32_t view_z, int32_t sprite, int32_t shade) {
  const SpriteTexture* tex = SpriteOf(sprite);
  if (tex == nullptr || view_z < Viewport.near_z || view_z > ViewportFarZ) return;
  const ScreenRect r = ProjectSpriteRect(view_x, view_y, view_z, *tex);
  if (r.right < 0 || r.bottom < 0 || r.left >= Viewport.width || r.top >= Viewport.height) return;
  if (view_z > (kDepthCueStart << kFracShift)) {
    // Each whole unit of depth past kDepthCueStart adds one to the shade: 100 units past it, 4096
    // becomes 4196.
    shade = static_cast<int16_t>(shade + (view_z >> kFracShift) - kDepthCueStart);
    // Too dark to show, so dropped; nearer sprites skip this test whatever their shade.
    if (shade > kMaxShade) return;
  }
  EmitViewSprite(r, view_z, sprite, shade);
}

}  // namespace

void SetFloatClip(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  Viewport.fclip_left = static_cast<float>(left);
  Viewport.fclip_top = static_cast<float>(top);
  Viewport.fclip_right = static_cast<float>(right);
  Viewport.fclip_bottom = static_cast<float>(bottom);
}

void SetFloatClipToWindow() {
  // The clip edges are inclusive: a window 640 wide ends at 639.
  SetFloatClip(0, 0, Viewport.width - 1, Viewport.height - 1);
}

ScreenRect ProjectSpriteRect(int32_t view_x, int32_t view_y, int32_t view_z,
                             const SpriteTexture& tex) {
  // Dividing by z / focal equals multiplying by focal / z: with z 1000 and focal 500, p is 2 in
  // fixed point and an offset of 100 lands 50 pixels from the centre.
  int32_t p = view_z / Viewport.focal;
  // A depth smaller than the focal length truncates to 0, which would divide by zero below.
  if (p == 0) p = 1;
  return ScreenRect{Viewport.centre_x + (view_x + (tex.left << kFracShift)) / p,
                    Viewport.centre_y + (view_y + (tex.top << kFracShift)) / p,
                    Viewport.centre_x + (view_x + (tex.right << kFracShift)) / p,
                    Viewport.centre_y + (view_y + (tex.bottom << kFracShift)) / p};
}

void DrawRoomGeometry(const int16_t* geometry) {
  SetFloatClip(Viewport.clip_left, Viewport.clip_top, Viewport.clip_right, Viewport.clip_bottom);
  const int16_t* p = TransformRoomVertices(geometry);
  int count = *p++;
  p = DrawRoomTexturedQuads(p, count);
  count = *p++;
  p = DrawRoomTexturedTriangles(p, count);
  count = *p++;
  DrawRoomSprites(p, count);
}

void DrawObjectMesh(const int16_t* mesh, int32_t) {
  // The sphere (centre and radius) comes before the flags word.
  const int16_t flags = mesh[4];
  const int16_t* p = TransformMeshVertices(mesh + 4);
  if (p == nullptr) return;
  // Replaces the room rectangle that DrawRoomGeometry may have left: meshes clip to the whole
  // window.
  SetFloatClipToWindow();
  p = LightMeshVertices(p);
  // Bit 0 picks the clipped drawers for textured faces; coloured faces have one drawer either way.
  const bool near_clip = (flags & 1) != 0;
  int count = *p++;
  p = near_clip ? DrawClippedTexturedQuads(p, count) : DrawTexturedQuads(p, count);
  count = *p++;
  p = near_clip ? DrawClippedTexturedTriangles(p, count) : DrawTexturedTriangles(p, count);
  count = *p++;
  p = DrawColouredQuads(p, count);
  count = *p++;
  DrawColouredTriangles(p, count);
}

void DrawWorldSprite(int32_t x, int32_t y, int32_t z, int32_t sprite, int32_t shade) {
  const Matrix& m = ViewMatrixCopy;
  const int32_t dx = x - m.tx;
  const int32_t dy = y - m.ty;
  const int32_t dz = z - m.tz;
  const int32_t far = Viewport.far;
  // Tested before rotating, which also bounds the factors of the 32-bit products below.
  if (dx < -far || dx > far || dy < -far || dy > far || dz < -far || dz > far) return;
  DrawViewSprite(m.m00 * dx + m.m01 * dy + m.m02 * dz, m.m10 * dx + m.m11 * dy + m.m12 * dz,
                 m.m20 * dx + m.m21 * dy + m.m22 * dz, sprite, shade);
}

void DrawMatrixSprite(int32_t x, int32_t y, int32_t z, int32_t sprite, int32_t shade) {
  const Matrix& m = CurrentMatrix();
  // Here the translation is added after rotation, already in the products' fixed-point scale.
  DrawViewSprite(m.m00 * x + m.m01 * y + m.m02 * z + m.tx, m.m10 * x + m.m11 * y + m.m12 * z + m.ty,
                 m.m20 * x + m.m21 * y + m.m22 * z + m.tz, sprite, shade);
}

bool ScreenSpriteRect(int32_t x, int32_t y, int32_t x_scale, int32_t y_scale, int shift,
                      int32_t sprite, ScreenRect* out) {
  const SpriteTexture* tex = SpriteOf(sprite);
  if (tex == nullptr) return false;
  const auto at = [shift](int32_t origin, int32_t scale, int16_t extent) {
    // The extent loses its low bits before scaling: -20 with shift 2 is -5, doubled by scale
    // 0x20000 to -10, so origin 100 gives 90.
    return static_cast<int16_t>(origin + ((scale * (extent >> shift)) >> 16));
  };
  const int16_t right = at(x, x_scale, tex->right);
  const int16_t bottom = at(y, y_scale, tex->bottom);
  const int16_t left = at(x, x_scale, tex->left);
  const int16_t top = at(y, y_scale, tex->top);
  if (right < 0 || bottom < 0 || left >= Viewport.width || top >= Viewport.height) return false;
  *out = ScreenRect{left, top, right, bottom};
  return true;
}

