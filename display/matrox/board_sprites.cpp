// Sprites, the shadow polygon, lines, translucent boxes and lightning strips on the board,
// and the lightning strip's sort-list path.
#include <algorithm>

#include "display/display_layer.h"
#include "display/matrox/board.h"
#include "render/poly_output.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "world/level_data.h"

// Colour words for the polygon and centre line of the sort-list strip. The board strip has its
// colours fixed in its vertices and reads neither.
int32_t LightningBlue = 0;
int32_t LightningWhite = 0;

namespace {

constexpr float kDepthScale = 1638400.0f;
constexpr float kTexelStep = 0.00390625f;
constexpr float kLightStep = 0.03125f;
constexpr float kLowScale = 0.8f;
constexpr int32_t kFullLight = 8192;
constexpr int32_t kOverlayDepth = 200;
constexpr int32_t kBlackBox = 4139;
constexpr float kBoxGrey = 70.0f;
constexpr int32_t kSolid = 100;
constexpr int32_t kHalf = 50;
// A shadow lies a hair nearer than the floor under it.
constexpr float kShadowLift = 0.001f;
// Projected strips beyond these are not drawn by the software path.
constexpr int32_t kStripLimit = 16000;

// For vertices without perspective: w is 1, and the texture light and coordinates keep their
// defaults unless the caller sets them.
pc::MsiVertex Flat(float x, float y, float z, float r, float g, float b) {
  pc::MsiVertex v;
  v.x = x;
  v.y = y;
  v.z = z;
  v.w = 1.0f;
  v.r = r;
  v.g = g;
  v.b = b;
  return v;
}

void DrawQuadPair(const pc::MsiVertex* v, int32_t opacity) {
  pc::msiRenderTriangle(&v[0], &v[1], &v[2], opacity);
  pc::msiRenderTriangle(&v[0], &v[2], &v[3], opacity);
}

}  // namespace

void DrawBoardSprite(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth, int32_t sprite,
                     int32_t shade) {
  if (sprite < 0 || sprite >= SpriteTextureCount || sprite >= kMaxSpriteTextures) return;
  const SpriteTexture& tex = SpriteTextureTable[sprite];
  if (tex.texture_page >= BoardTexturePages) return;
  // Shade 0 gives 256, 4096 gives 128 and 8192 gives 0. The water tint is not applied here, unlike
  // on textured faces.
  const float light = static_cast<float>(kFullLight - shade) * kLightStep;
  const int32_t s0 = tex.x;
  const int32_t t0 = tex.y;
  // Sizes are held in 1/256 texels: a width of 4096 is 16 texels, so a sprite starting at texel 32
  // ends at 48 and its u runs from 0.125 to 0.1875.
  const int32_t s1 = s0 + (tex.width >> 8);
  const int32_t t1 = t0 + (tex.height >> 8);
  // A depth of exactly 200 marks an overlay: it gets a fixed z and keeps its coordinates at low
  // resolution, where other sprites shrink, x 320 becoming 256.
  const bool overlay = depth == kOverlayDepth;
  const float z = overlay ? 1.0f : kDepthScale / static_cast<float>(depth);
  const float scale = BoardLowResolution && !overlay ? kLowScale : 1.0f;
  const int32_t corners[4][4] = {
      {x0, y0, s0, t0}, {x1, y0, s1, t0}, {x1, y1, s1, t1}, {x0, y1, s0, t1}};
  // Larger than the four corners because the clipper works in place and can add one for each
  // screen boundary.
  pc::MsiVertex v[kBoardClipVertices];
  for (int i = 0; i < 4; ++i) {
    v[i].x = static_cast<float>(corners[i][0]) * scale;
    v[i].y = static_cast<float>(corners[i][1]) * scale;
    v[i].z = z;
    // With w at 1 the texture coordinates interpolate linearly, so they need neither the
    // multiplication by w nor DivideByW after clipping.
    v[i].w = 1.0f;
    v[i].lightR = v[i].lightG = v[i].lightB = light;
    v[i].u = static_cast<float>(corners[i][2]) * kTexelStep;
    v[i].v = static_cast<float>(corners[i][3]) * kTexelStep;
  }
  int n = 4;
  if (x0 < 0 || y0 < 0 || x1 > Viewport.right || y1 > Viewport.bottom) {
    n = ClipTexturedPolygon(4, v);
    if (n == 0) return;
  }
  // Set only once the sprite is known to be visible, so a rejected one leaves the render state
  // alone.
  SetTexturedState();
  SelectTexturePage(tex.texture_page);
  DrawFan(n, v, kSolid);
}

// Expects eight projected corners in outline order with non-zero view_z. A zero `clipped` is the
// caller's word that all of them lie on the screen, since the clipper is then skipped.
void DrawBoardShadow(const ScreenVertex* vertices, int32_t clipped) {
  constexpr int kCorners = 8;
  pc::MsiVertex v[kBoardClipVertices];
  for (int i = 0; i < kCorners; ++i) {
    v[i] = Flat(static_cast<float>(vertices[i].screen_x), static_cast<float>(vertices[i].screen_y),
                kDepthScale / static_cast<float>(vertices[i].view_z) + kShadowLift, 0, 0, 0);
  }
  int n = kCorners;
  if (clipped) {
    n = ClipColouredPolygon(kCorners, v);
    if (n == 0) return;
  }
  // Must follow the clip, whose limits are in 640 x 480 coordinates: x 639 becomes 511.2 only
  // afterwards.
  ScaleForBoard(n, v);
  SetGouraudState();
  DrawFan(n, v, kHalf);
}

void DrawBoardLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t, int32_t colour) {
  const auto pack = [](int32_t x, int32_t y) {
    // y goes in the high half and x in the low. The mask keeps a negative x out of y's half: (-1,
    // 2) packs to 0x0002FFFF.
    return (static_cast<uint32_t>(y) << 16) | (static_cast<uint32_t>(x) & 0xFFFF);
  };
  pc::msiDrawSingleLine(PaletteTo565(colour), pack(x0, y0), pack(x1, y1), -1);
}

void DrawBoardBox(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t, int32_t colour) {
  // Of the colour only this comparison counts: 4139 gives black and any other value the same grey.
  // The depth argument is ignored, z being fixed at 1.
  const float grey = colour == kBlackBox ? 0.0f : kBoxGrey;
  const int32_t corners[4][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
  pc::MsiVertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i] = Flat(static_cast<float>(corners[i][0]), static_cast<float>(corners[i][1]), 1.0f, grey,
                grey, grey);
    v[i].lightR = v[i].lightG = v[i].lightB = 255.0f;
    v[i].u = v[i].v = 1.0f;
  }
  SetGouraudState();
  DrawQuadPair(v, kHalf);
}

// x0 and x1 are the strip's left edge, not its middle. Two quads meet along the centre line, where
// red and green reach 255; they fall to 0 at the outer edges while blue stays 255, so the strip
// runs from blue to white and back.
void BoardDrawStrip(int32_t x0, int32_t y0, int32_t depth0, int32_t width0, int32_t x1, int32_t y1,
                    int32_t depth1, int32_t width1) {
  // Both quads use the same rounded half for their common edge, so an odd width leaves no gap:
  // width 9 splits into 4 and 5.
  const int32_t h0 = width0 / 2;
  const int32_t h1 = width1 / 2;
  const float z0 = kDepthScale / static_cast<float>(depth0);
  const float z1 = kDepthScale / static_cast<float>(depth1);
  const auto at = [](int32_t x, int32_t y, float z, float centre) {
    return Flat(static_cast<float>(x), static_cast<float>(y), z, centre, centre, 255.0f);
  };
  SetGouraudState();
  const pc::MsiVertex quads[2][4] = {
      {at(x0, y0, z0, 0), at(x0 + h0, y0, z0, 255), at(x1 + h1, y1, z1, 255), at(x1, y1, z1, 0)},
      {at(x0 + h0, y0, z0, 255), at(x0 + width0, y0, z0, 0), at(x1 + width1, y1, z1, 0),
       at(x1 + h1, y1, z1, 255)}};
  for (const auto& quad : quads) {
    pc::MsiVertex v[kBoardClipVertices];
    std::copy(quad, quad + 4, v);
    const int n = ClipColouredPolygon(4, v);
    // Each half is clipped by itself, so losing one must not stop the other from being drawn.
    if (n == 0) continue;
    ScaleForBoard(n, v);
    DrawFan(n, v, kSolid);
  }
}

void DrawLightningStrip(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                        int32_t width) {
  StripEnds ends;
  if (!ProjectStripEnds(x0, y0, z0, x1, y1, z1, width, ends)) return;
  const int32_t sx0 = ends.x0, sy0 = ends.y0, w0 = ends.w0;
  const int32_t sx1 = ends.x1, sy1 = ends.y1, w1 = ends.w1;
  // The board draws the strip at once, with each end's own depth; otherwise it is queued in the
  // sort list as a polygon and a line.
  if (BoardActive) {
    BoardDrawStrip(sx0, sy0, z0, w0, sx1, sy1, z1, w1);
    return;
  }
  const int32_t left = std::min(sx0, sx1);
  const int32_t right = std::max(sx0, sx1);
  const int32_t top = std::min(sy0, sy1);
  const int32_t bottom = std::max(sy0, sy1);
  if (right < Viewport.clip_left || left > Viewport.clip_right || bottom < Viewport.clip_top ||
      top > Viewport.clip_bottom)
    return;
  // The centre line below is stored unclipped in 16-bit words, so ends at 16000 or further out are
  // dropped before they could overflow them.
  const auto far_out = [](int32_t v) { return v >= kStripLimit || v <= -kStripLimit; };
  if (far_out(left) || far_out(right) || far_out(top) || far_out(bottom)) return;
  const int32_t key = std::max(z0, z1);
  // Puts the upper end first so that the outline runs the same way round whichever end was given
  // first. Ends (100, 50) width 10 and (80, 20) width 6 give (80, 20), (86, 20), (110, 50), (100,
  // 50).
  const bool first_is_0 = sy0 < sy1;
  const int32_t ax = first_is_0 ? sx0 : sx1, ay = first_is_0 ? sy0 : sy1;
  const int32_t aw = first_is_0 ? w0 : w1;
  const int32_t bx = first_is_0 ? sx1 : sx0, by = first_is_0 ? sy1 : sy0;
  const int32_t bw = first_is_0 ? w1 : w0;
  FloatVertex poly[kClipWorkVertices]{};
  const int32_t points[4][2] = {{ax, ay}, {ax + aw, ay}, {bx + bw, by}, {bx, by}};
  for (int i = 0; i < 4; ++i) {
    poly[i].x = static_cast<float>(points[i][0]);
    poly[i].y = static_cast<float>(points[i][1]);
  }
  // Brings the float bounds in line with the integer ones just tested, before the polygon is
  // clipped.
  Viewport.fclip_left = static_cast<float>(Viewport.clip_left);
  Viewport.fclip_top = static_cast<float>(Viewport.clip_top);
  Viewport.fclip_right = static_cast<float>(Viewport.clip_right);
  Viewport.fclip_bottom = static_cast<float>(Viewport.clip_bottom);
  const int n = ClipPolygon2D(4, poly);
  if (n > 0) {
    // Three header words, then x, y and a zero for each corner: four corners take 15 words. If no
    // room is given, the polygon is left out but the line is still tried.
    int16_t* p = AddPrimitive(3 + 3 * n, key);
    if (p != nullptr) {
      p[0] = kPrimGouraud;
      p[1] = static_cast<int16_t>(LightningBlue);
      p[2] = static_cast<int16_t>(n);
      for (int i = 0; i < n; ++i) {
        p[3 + 3 * i] = static_cast<int16_t>(TruncateFloat(poly[i].x));
        p[4 + 3 * i] = static_cast<int16_t>(TruncateFloat(poly[i].y));
        p[5 + 3 * i] = 0;
      }
    }
  }
  // Two less than the polygon's key, which is the depth of the farther end, so the line sorts as
  // slightly nearer than the strip it runs along.
  int16_t* line = AddPrimitive(6, key - 2);
  if (line == nullptr) return;
  line[0] = kPrimLine;
  // Half the width moves the point from the left edge to the middle of the strip.
  line[1] = static_cast<int16_t>(sx0 + w0 / 2);
  line[2] = static_cast<int16_t>(sy0);
  line[3] = static_cast<int16_t>(sx1 + w1 / 2);
  line[4] = static_cast<int16_t>(sy1);
  line[5] = static_cast<int16_t>(LightningWhite & 0xFF);
}
