// The fixed-point output of the program with the Matrox board and the software path:
// faces, sprites, shadows and lines to the board routines while the board runs, else
// culled, clipped and written to the sort list.
#include "render/poly_output.h"

#include <algorithm>
#include <cstdint>

#include "display/display_layer.h"
#include "render/fixed_math.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "world/level_data.h"

// Detail level 2, the level a game starts with.
int32_t PerspectiveDistance = 6144 << kFracShift;

namespace {

constexpr float kQScale = 8589934592.0f;  // 2^33: q = 2^33 / view z

int16_t ToWord(float f) {
  return static_cast<int16_t>(TruncateFloat(f));
}
int16_t ToWord(int32_t v) {
  // Sprite edges arrive here unclipped, and a bare cast would wrap: 70000 would become 4464 and
  // land on the screen.
  return static_cast<int16_t>(std::clamp(v, -kScreenLimit, kScreenLimit));
}

// The attributes a clipper carries along with x and y.
enum class Fields { kXY, kShade, kAll };

// The point on the line from c toward p where the clipped coordinate equals `edge`.
template <Fields F, bool kVertical>
FloatVertex Crossing(const FloatVertex& c, const FloatVertex& p, float edge) {
  // Called only for two vertices on different sides of an edge, so their clipped coordinates
  // differ and the divisor is not 0.
  const float t = kVertical ? (edge - c.y) / (p.y - c.y) : (edge - c.x) / (p.x - c.x);
  FloatVertex r{};
  // The clipped coordinate is set to the edge itself, not computed, so rounding cannot leave it
  // slightly outside.
  r.x = kVertical ? c.x + (p.x - c.x) * t : edge;
  r.y = kVertical ? edge : c.y + (p.y - c.y) * t;
  if constexpr (F != Fields::kXY) r.shade = c.shade + (p.shade - c.shade) * t;
  if constexpr (F == Fields::kAll) {
    // q, uq and vq change linearly across the screen, which u and v do not, so these are what may
    // be interpolated here.
    r.q = c.q + (p.q - c.q) * t;
    r.uq = c.uq + (p.uq - c.uq) * t;
    r.vq = c.vq + (p.vq - c.vq) * t;
  }
  return r;
}

// One pass against two opposite edges (lo, hi) together. A vertex on an edge is inside.
// Gives 0 when fewer than 3 vertices remain or the output would not fit.
template <Fields F, bool kVertical>
int ClipPass(int count, const FloatVertex* in, FloatVertex* out, float lo, float hi) {
  const auto side = [&](const FloatVertex& v) {
    const float c = kVertical ? v.y : v.x;
    return c < lo ? -1 : (c > hi ? 1 : 0);
  };
  int n = 0;
  const auto put = [&](const FloatVertex& v) {
    // A full output abandons the whole polygon, so a caller gets 0 instead of a cut-off shape.
    if (n == kClipWorkVertices) return false;
    out[n++] = v;
    return true;
  };
  // Starting with the last vertex as the previous one covers the closing edge.
  const FloatVertex* p = &in[count - 1];
  for (int i = 0; i < count; ++i) {
    const FloatVertex* c = &in[i];
    const int ps = side(*p);
    const int cs = side(*c);
    // The crossing next to p goes out before the one next to c, which keeps the winding. An edge
    // from x -50 to 150 against 0 and 100 lies outside at both ends, yet writes two points, at 0
    // and then at 100; an edge beyond one side only writes none.
    if (ps != 0 && cs != ps && !put(Crossing<F, kVertical>(*c, *p, ps < 0 ? lo : hi))) return 0;
    if (cs == 0) {
      if (!put(*c)) return 0;
    } else if (cs != ps && !put(Crossing<F, kVertical>(*c, *p, cs < 0 ? lo : hi))) {
      return 0;
    }
    p = c;
  }
  return n < 3 ? 0 : n;
}

template <Fields F>
int ClipPolygon(int count, FloatVertex* v) {
  // The x pass writes to work and the y pass back into v, so v needs room for kClipWorkVertices
  // whatever the count passed in. After a result of 0 its contents may be half replaced and must
  // not be drawn. The limits come from the Viewport's fclip fields, which have to be current.
  if (count < 3 || count > kClipWorkVertices) return 0;
  FloatVertex work[kClipWorkVertices];
  const int n = ClipPass<F, false>(count, v, work, Viewport.fclip_left, Viewport.fclip_right);
  if (n == 0) return 0;
  return ClipPass<F, true>(n, work, v, Viewport.fclip_top, Viewport.fclip_bottom);
}

// Screen-space facing: front faces run clockwise on the screen.
bool FacesScreen(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  // With y growing downward, (0,0), (10,0), (10,10) gives 100 and counts as front. A face of no
  // area gives 0 and also passes.
  const int64_t cross = int64_t{c.screen_x - b.screen_x} * (a.screen_y - b.screen_y) -
                        int64_t{c.screen_y - b.screen_y} * (a.screen_x - b.screen_x);
  return cross >= 0;
}

const ScreenVertex* VertexRow(int16_t index) {
  // ScreenVertexCount bounds the rows, so an index left over from a larger mesh gives null instead
  // of stale data.
  return index >= 0 && index < ScreenVertexCount ? &ScreenVertexBuffer[index] : nullptr;
}

// The face's rows, or false when it names a vertex the last transform did not fill.
bool FaceRows(const int16_t* face, int corners, const ScreenVertex** rows) {
  for (int k = 0; k < corners; ++k) {
    rows[k] = VertexRow(face[k]);
    if (rows[k] == nullptr) return false;
  }
  return true;
}

struct FaceFlags {
  // Starts with every bit set so that the first AND keeps the first corner's flags. A bit still
  // set at the end is shared by all corners, and the face can be dropped; corners with no flag in
  // common leave 0, since the face may still cross the window.
  int16_t all = -1;  // AND of the corners' flags
  bool any = false;
  bool near = false;
};

FaceFlags Flags(const ScreenVertex* const* rows, int corners) {
  FaceFlags f;
  for (int k = 0; k < corners; ++k) {
    f.all &= rows[k]->clip;
    f.any = f.any || rows[k]->clip != 0;
    f.near = f.near || (rows[k]->clip & kClipNear) != 0;
  }
  return f;
}

enum class Key { kFarthest, kAverage };

int32_t DepthKey(const ScreenVertex* const* rows, int corners, Key key) {
  if (key == Key::kFarthest) {
    int32_t far = rows[0]->view_z;
    for (int k = 1; k < corners; ++k) far = std::max(far, rows[k]->view_z);
    return far;
  }
  // Depths carry kFracShift fraction bits, so four corners at 32768 units would already sum to
  // 2^31, too much for 32 bits.
  int64_t sum = 0;
  for (int k = 0; k < corners; ++k) sum += rows[k]->view_z;
  return static_cast<int32_t>(sum / corners);
}

FloatVertex OnScreen(float x, float y, float view_z, float u, float v, float shade) {
  // Multiplying u and v by q makes them linear on the screen; dividing by q later gives them back,
  // and the scale cancels out. view_z must not be 0, which holds because callers pass either the
  // near plane's depth or that of a corner not in front of it.
  const float q = kQScale / view_z;
  return FloatVertex{x, y, q, u * q, v * q, shade};
}

struct FaceStyle {
  int corners;
  bool near_clip;    // a corner nearer than the near plane clips the face instead of dropping it
  bool perspective;  // near faces may be drawn perspective-correct
  Key key;
};

void WriteTexturedPrimitive(const FloatVertex* poly, int n, const ObjectTexture& tex, int32_t key,
                            bool perspective) {
  // Only texel 0 transparency is known; any other attribute is taken as transparent too.
  const int16_t attribute = tex.draw_attribute != 0 ? 1 : 0;
  const int words = perspective ? kPerspectiveVertexWords : kAffineVertexWords;
  // The size must match the layout written below: three header words, then the vertices. An affine
  // vertex fills words 0 to 4 and a perspective one words 0 to 8, since each float takes two.
  int16_t* p = AddPrimitive(3 + words * n, key);
  if (p == nullptr) return;
  // Adding the attribute selects the neighbouring primitive kind, so each transparent kind has to
  // be numbered one above its opaque kind.
  p[0] = static_cast<int16_t>((perspective ? kPrimPerspective : kPrimAffine) + attribute);
  p[1] = static_cast<int16_t>(tex.texture_page);
  p[2] = static_cast<int16_t>(n);
  int16_t* w = p + 3;
  for (int i = 0; i < n; ++i, w += words) {
    const FloatVertex& v = poly[i];
    w[0] = ToWord(v.x);
    w[1] = ToWord(v.y);
    w[2] = ToWord(v.shade);
    if (perspective) {
      PutPrimitiveFloat(w + 3, v.q);
      PutPrimitiveFloat(w + 5, v.uq);
      PutPrimitiveFloat(w + 7, v.vq);
    } else {
      // For affine drawing the division by q happens here, once per vertex, and plain u and v are
      // stored.
      w[3] = ToWord(v.uq / v.q);
      w[4] = ToWord(v.vq / v.q);
    }
  }
}

const int16_t* DrawTexturedFaces(const int16_t* faces, int count, const FaceStyle& style) {
  const int corners = style.corners;
  // A face is its corner indices followed by one texture word. The step sits in the loop header,
  // so a skipped face still advances the pointer and the returned address is right after the last
  // face.
  for (int f = 0; f < count; ++f, faces += corners + 1) {
    const ScreenVertex* rows[4];
    const int16_t texture = faces[corners];
    // The texture number is checked against both the loaded count and the table size before it
    // indexes the table.
    if (!FaceRows(faces, corners, rows) || texture < 0 || texture >= ObjectTextureCount ||
        texture >= kMaxObjectTextures) {
      continue;
    }
    const ObjectTexture& tex = ObjectTextureTable[texture];
    const FaceFlags flags = Flags(rows, corners);
    if (flags.all != 0) continue;
    FloatVertex poly[kClipWorkVertices];
    int n = corners;
    if (flags.near) {
      // A corner in front of the near plane has no usable screen position, so facing is judged in
      // view space here and on the screen in the other branch.
      if (!style.near_clip || !IsFrontFace3D(*rows[0], *rows[1], *rows[2])) continue;
      NearVertex near[4];
      for (int k = 0; k < corners; ++k) {
        const ScreenVertex& r = *rows[k];
        near[k] =
            NearVertex{static_cast<float>(r.view_x),        static_cast<float>(r.view_y),
                       static_cast<float>(r.view_z),        static_cast<float>(r.screen_x),
                       static_cast<float>(r.screen_y),      static_cast<float>(tex.corner[k].u),
                       static_cast<float>(tex.corner[k].v), static_cast<float>(r.shade)};
      }
      n = ClipNearPlane(corners, near, poly);
      // Points made on the near plane can fall far outside the window, so the screen clip always
      // follows, whatever the corner flags say.
      if (n != 0) n = ClipPolygonScreen(n, poly);
    } else {
      if (!FacesScreen(*rows[0], *rows[1], *rows[2])) continue;
      for (int k = 0; k < corners; ++k) {
        const ScreenVertex& r = *rows[k];
        poly[k] = OnScreen(static_cast<float>(r.screen_x), static_cast<float>(r.screen_y),
                           static_cast<float>(r.view_z), static_cast<float>(tex.corner[k].u),
                           static_cast<float>(tex.corner[k].v), static_cast<float>(r.shade));
      }
      if (flags.any) n = ClipPolygonScreen(n, poly);
    }
    if (n < 3) continue;
    // The key uses the face's original corners, so clipping does not change its sorting depth.
    const int32_t key = DepthKey(rows, corners, style.key);
    // The key style also affects this choice. A quad with corners at 5000, 5000, 7000 and 7000
    // units averages 6000 and is perspective-correct at the default distance of 6144, but with the
    // farthest key of 7000 it is drawn affine.
    WriteTexturedPrimitive(poly, n, tex, key, style.perspective && key < PerspectiveDistance);
  }
  return faces;
}

const int16_t* DrawColouredFaces(const int16_t* faces, int count, int corners) {
  for (int f = 0; f < count; ++f, faces += corners + 1) {
    const ScreenVertex* rows[4];
    if (!FaceRows(faces, corners, rows)) continue;
    const FaceFlags flags = Flags(rows, corners);
    // Coloured faces have no near clipping: one corner before the near plane drops the whole face.
    if (flags.all != 0 || flags.near || !FacesScreen(*rows[0], *rows[1], *rows[2])) continue;
    FloatVertex poly[kClipWorkVertices];
    for (int k = 0; k < corners; ++k) {
      // Only x, y and shade are filled in, which is why the clip below must be the one that
      // carries no texture fields.
      poly[k].x = static_cast<float>(rows[k]->screen_x);
      poly[k].y = static_cast<float>(rows[k]->screen_y);
      poly[k].shade = static_cast<float>(rows[k]->shade);
    }
    const int n = flags.any ? ClipPolygon2D(corners, poly) : corners;
    if (n < 3) continue;
    int16_t* p = AddPrimitive(3 + 3 * n, DepthKey(rows, corners, Key::kAverage));
    // Without space the face is left out, but the loop goes on so that the returned pointer stays
    // correct.
    if (p == nullptr) continue;
    p[0] = kPrimGouraud;
    p[1] = faces[corners];
    p[2] = static_cast<int16_t>(n);
    for (int i = 0; i < n; ++i) {
      p[3 + 3 * i] = ToWord(poly[i].x);
      p[4 + 3 * i] = ToWord(poly[i].y);
      p[5 + 3 * i] = ToWord(poly[i].shade);
    }
  }
  return faces;
}

// A sprite rectangle to the board (at `depth`) or to the sort list (at `key`).
void EmitSprite(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t depth,
                int32_t key, int32_t sprite, int32_t shade) {
  if (BoardActive) {
    BoardDrawSprite(left, top, right, bottom, depth, sprite, shade);
    return;
  }
  InsertSprite(left, top, right, bottom, key, sprite, shade);
}

// The styles matter only to the software path. Room and clipped faces differ just in the key,
// while plain ones are dropped at the near plane and always drawn affine.
constexpr FaceStyle kRoomQuads{4, true, true, Key::kFarthest};
constexpr FaceStyle kRoomTriangles{3, true, true, Key::kFarthest};
constexpr FaceStyle kClippedQuads{4, true, true, Key::kAverage};
constexpr FaceStyle kClippedTriangles{3, true, true, Key::kAverage};
constexpr FaceStyle kPlainQuads{4, false, false, Key::kAverage};
constexpr FaceStyle kPlainTriangles{3, false, false, Key::kAverage};

}  // namespace

void EmitViewSprite(const ScreenRect& r, int32_t view_z, int32_t sprite, int32_t shade) {
  EmitSprite(r.left, r.top, r.right, r.bottom, view_z, view_z, sprite, shade);
}

const int16_t* DrawRoomTexturedQuads(const int16_t* faces, int count) {
  // The board routine is the same for room, clipped and plain quads, so none of the style's
  // choices reach it; triangles work the same way.
  if (BoardActive) return BoardDrawTexturedQuads(faces, count);
  return DrawTexturedFaces(faces, count, kRoomQuads);
}

const int16_t* DrawRoomTexturedTriangles(const int16_t* faces, int count) {
  if (BoardActive) return BoardDrawTexturedTriangles(faces, count);
  return DrawTexturedFaces(faces, count, kRoomTriangles);
}

const int16_t* DrawClippedTexturedQuads(const int16_t* faces, int count) {
  if (BoardActive) return BoardDrawTexturedQuads(faces, count);
  return DrawTexturedFaces(faces, count, kClippedQuads);
}

const int16_t* DrawClippedTexturedTriangles(const int16_t* faces, int count) {
  if (BoardActive) return BoardDrawTexturedTriangles(faces, count);
  return DrawTexturedFaces(faces, count, kClippedTriangles);
}

const int16_t* DrawTexturedQuads(const int16_t* faces, int count) {
  if (BoardActive) return BoardDrawTexturedQuads(faces, count);
  return DrawTexturedFaces(faces, count, kPlainQuads);
}

const int16_t* DrawTexturedTriangles(const int16_t* faces, int count) {
  if (BoardActive) return BoardDrawTexturedTriangles(faces, count);
  return DrawTexturedFaces(faces, count, kPlainTriangles);
}

const int16_t* DrawColouredQuads(const int16_t* faces, int count) {
  if (BoardActive) return BoardDrawColouredQuads(faces, count);
  return DrawColouredFaces(faces, count, 4);
}

const int16_t* DrawColouredTriangles(const int16_t* faces, int count) {
  if (BoardActive) return BoardDrawColouredTriangles(faces, count);
  return DrawColouredFaces(faces, count, 3);
}

const int16_t* DrawRoomSprites(const int16_t* sprites, int count) {
  for (int i = 0; i < count; ++i, sprites += 2) {
    const ScreenVertex* v = VertexRow(sprites[0]);
    const SpriteTexture* tex = SpriteOf(sprites[1]);
    // Skipped entries still advance by their two words, the vertex index and the sprite number.
    if (v == nullptr || tex == nullptr || (v->clip & kClipNear) != 0) continue;
    const ScreenRect r = ProjectSpriteRect(v->view_x, v->view_y, v->view_z, *tex);
    // Only sprites wholly outside the clip rectangle are dropped; one that overlaps its edge goes
    // on with its full rectangle.
    if (r.right >= Viewport.clip_left && r.bottom >= Viewport.clip_top &&
        r.left < Viewport.clip_right && r.top < Viewport.clip_bottom) {
      EmitSprite(r.left, r.top, r.right, r.bottom, v->view_z, v->view_z, sprites[1], v->shade);
    }
  }
  return sprites;
}

void InsertSprite(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t key,
                  int32_t sprite, int32_t shade) {
  // The seven words are the kind, four edges, sprite number and shade, with the edges limited by
  // the integer ToWord.
  int16_t* p = AddPrimitive(7, key);
  if (p == nullptr) return;
  p[0] = kPrimSprite;
  p[1] = ToWord(left);
  p[2] = ToWord(top);
  p[3] = ToWord(right);
  p[4] = ToWord(bottom);
  p[5] = static_cast<int16_t>(sprite);
  p[6] = static_cast<int16_t>(shade);
}

void DrawScreenSpriteAt(int32_t x, int32_t y, int32_t scale, int32_t sprite, int32_t shade) {
  ScreenRect r;
  if (!ScreenSpriteRect(x, y, scale, scale, 0, sprite, &r)) return;
  // The board gets a fixed depth of 200 and the sort list key 0, which is lower than the key of
  // anything at a positive depth.
  EmitSprite(r.left, r.top, r.right, r.bottom, 200, 0, sprite, shade);
}

int32_t DrawShadowPolygon(const ScreenVertex* vertices, int32_t level) {
  constexpr int kCorners = 8;
  const ScreenVertex* rows[kCorners];
  for (int k = 0; k < kCorners; ++k) rows[k] = &vertices[k];
  const FaceFlags flags = Flags(rows, kCorners);
  // The first three points decide the facing of the whole octagon, so they must come in clockwise
  // screen order. This is the only case that returns 0; later exits return 1 even if nothing was
  // added to the list.
  if (flags.all != 0 || flags.near || !FacesScreen(vertices[0], vertices[1], vertices[2])) {
    return 0;
  }
  if (BoardActive) {
    BoardDrawShadow(vertices, flags.any ? 1 : 0);
    return 1;
  }
  int32_t key = 0;
  // Each depth is divided before it is added, so the sum of eight stays within 32 bits at the cost
  // of a little rounding.
  for (int k = 0; k < kCorners; ++k) key += vertices[k].view_z / kCorners;
  FloatVertex poly[kClipWorkVertices];
  for (int k = 0; k < kCorners; ++k) {
    poly[k].x = static_cast<float>(vertices[k].screen_x);
    poly[k].y = static_cast<float>(vertices[k].screen_y);
  }
  int n = kCorners;
  if (flags.any) {
    // The clipper reads the float limits from Viewport, so they are set to the window before it
    // runs.
    SetFloatClipToWindow();
    n = ClipPolygonXY(n, poly);
    if (n == 0) return 1;
  }
  int16_t* p = AddPrimitive(3 + 2 * n, key);
  if (p == nullptr) return 1;
  p[0] = kPrimDarken;
  // The darkening level travels only in the list primitive; the board call above does not receive
  // it.
  p[1] = static_cast<int16_t>(level);
  p[2] = static_cast<int16_t>(n);
  for (int i = 0; i < n; ++i) {
    p[3 + 2 * i] = ToWord(poly[i].x);
    p[4 + 2 * i] = ToWord(poly[i].y);
  }
  return 1;
}

void InsertLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t depth, int32_t colour) {
  if (BoardActive) {
    // The board path uses a fixed depth of 200 and the full colour value, while the list path
    // sorts by the given depth and keeps just the low byte.
    BoardDrawLine(x0, y0, x1, y1, 200, colour);
    return;
  }
  int16_t* p = AddPrimitive(6, depth);
  if (p == nullptr) return;
  p[0] = kPrimLine;
  // Line ends are cast without clamping or clipping, so callers must pass coordinates that fit in
  // 16 bits.
  p[1] = static_cast<int16_t>(x0);
  p[2] = static_cast<int16_t>(y0);
  p[3] = static_cast<int16_t>(x1);
  p[4] = static_cast<int16_t>(y1);
  p[5] = static_cast<int16_t>(colour & 0xFF);
}

int32_t IsFrontFace3D(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  const float ax = static_cast<float>(a.view_x), ay = static_cast<float>(a.view_y),
              az = static_cast<float>(a.view_z);
  const float cx = static_cast<float>(c.view_x), cy = static_cast<float>(c.view_y),
              cz = static_cast<float>(c.view_z);
  const float nx = ay * cz - az * cy;
  const float ny = az * cx - ax * cz;
  const float nz = ax * cy - ay * cx;
  // The sign of (a x c) . b tells which side of the face the viewer at the origin is on. For a
  // (0,0,1), b (1,0,1), c (1,1,1) it is -1, a front face, which agrees with FacesScreen. Unlike
  // there, an edge-on face gives 0 and is rejected. Floats are used because the products of three
  // fixed-point coordinates would overflow integers.
  const float dot = nx * static_cast<float>(b.view_x) + ny * static_cast<float>(b.view_y) +
                    nz * static_cast<float>(b.view_z);
  return dot < 0 ? 1 : 0;
}

int ClipNearPlane(int count, const NearVertex* in, FloatVertex* out) {
  // Every edge writes at most two vertices.
  if (count < 3 || 2 * count > kClipWorkVertices) return 0;
  const float near = static_cast<float>(Viewport.near_z);
  const float focal = static_cast<float>(Viewport.focal);
  const float centre_x = static_cast<float>(Viewport.centre_x);
  const float centre_y = static_cast<float>(Viewport.centre_y);
  // Where the edge from c toward p meets the near plane.
  const auto crossing = [&](const NearVertex& c, const NearVertex& p) {
    // Used only for an edge with one end on each side, so the divisor is not 0. This runs in view
    // space, where u and v themselves are linear along the edge; OnScreen multiplies them by q
    // afterwards.
    const float t = (near - c.view_z) / (p.view_z - c.view_z);
    const float vx = c.view_x + (p.view_x - c.view_x) * t;
    const float vy = c.view_y + (p.view_y - c.view_y) * t;
    return OnScreen(focal * vx / near + centre_x, focal * vy / near + centre_y, near,
                    c.u + (p.u - c.u) * t, c.v + (p.v - c.v) * t,
                    c.shade + (p.shade - c.shade) * t);
  };
  int n = 0;
  const NearVertex* p = &in[count - 1];
  for (int i = 0; i < count; ++i) {
    const NearVertex* c = &in[i];
    const bool p_near = p->view_z < near;
    const bool c_near = c->view_z < near;
    // The entering crossing goes out before c and the leaving one in its place, which keeps the
    // winding. A triangle with one corner too near becomes four vertices, and with two too near it
    // stays at three. A corner exactly on the plane is kept.
    if (p_near && !c_near) out[n++] = crossing(*c, *p);
    if (!c_near) {
      // Kept corners reuse their existing projection, so they stay where an unclipped face sharing
      // them puts them.
      out[n++] = OnScreen(c->screen_x, c->screen_y, c->view_z, c->u, c->v, c->shade);
    } else if (!p_near) {
      out[n++] = crossing(*c, *p);
    }
    p = c;
  }
  return n < 3 ? 0 : n;
}

int ClipPolygonScreen(int count, FloatVertex* v) {
  // The three versions differ in what new corners carry: this one everything, the next only shade,
  // the last only position. Fields not carried are 0 in a new corner and must not be read.
  return ClipPolygon<Fields::kAll>(count, v);
}
int ClipPolygon2D(int count, FloatVertex* v) {
  return ClipPolygon<Fields::kShade>(count, v);
}
int ClipPolygonXY(int count, FloatVertex* v) {
  return ClipPolygon<Fields::kXY>(count, v);
}
