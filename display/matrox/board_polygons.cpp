// Faces on the board: projected vertices become the library's float vertices, are clipped
// against the near plane and the screen, and go out as fans of triangles; the level's
// texture pages and palette go into texture memory.
#include <algorithm>
#include <cstring>

#include "display/display_layer.h"
#include "display/matrox/board.h"
#include "render/lighting.h"
#include "render/poly_output.h"
#include "render/sort_list.h"
#include "render/view.h"
#include "world/level_data.h"

int32_t BoardTexturePages = 0;

namespace {

constexpr float kScreenRight = 639.0f;
constexpr float kScreenBottom = 479.0f;
constexpr float kLowScale = 0.8f;
constexpr float kDepthScale = 1638400.0f;        // z = this / view depth: larger is nearer
constexpr float kPerspectiveScale = 2097152.0f;  // w = 128 x 16384 / view depth
constexpr float kTexelStep = 0.00390625f;        // one texel of a 256-texel page
constexpr float kLightStep = 0.03125f;           // (8192 - shade) to texture light 0..256
constexpr float kColourStep = 0.00048828125f;    // (8192 - shade) to a colour factor 0..4
constexpr int32_t kFullLight = 8192;
constexpr int32_t kSolid = 100;
constexpr uint32_t kPageBytes = 65536;
constexpr uint32_t kPaletteBytes = 512;

bool SharesClipBit(std::initializer_list<const ScreenVertex*> rows) {
  int16_t all = -1;
  for (const ScreenVertex* r : rows) all &= r->clip;
  return all != 0;
}

bool AnyNear(std::initializer_list<const ScreenVertex*> rows) {
  return std::any_of(rows.begin(), rows.end(),
                     [](const ScreenVertex* r) { return (r->clip & kClipNear) != 0; });
}

bool AnyClipped(std::initializer_list<const ScreenVertex*> rows) {
  return std::any_of(rows.begin(), rows.end(), [](const ScreenVertex* r) { return r->clip != 0; });
}

// Screen winding of three projected vertices: negative faces away.
int32_t ScreenWinding(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c) {
  return (c.screen_x - b.screen_x) * (a.screen_y - b.screen_y) -
         (c.screen_y - b.screen_y) * (a.screen_x - b.screen_x);
}

float TexelCoordinate(uint16_t corner) {
  return (static_cast<float>(corner >> 8) + 0.5f) * kTexelStep;
}

float LightOf(float shade) {
  return (static_cast<float>(kFullLight) - shade) * kLightStep;
}

void SetLight(pc::MsiVertex& v, float shade) {
  const float light = LightOf(shade);
  v.lightR = TintRed(light);
  v.lightG = TintGreen(light);
  v.lightB = light;
}

// A textured corner with its perspective value; u and v are multiplied by it so that the
// clippers interpolate them in perspective.
pc::MsiVertex TexturedVertex(const ScreenVertex& s, const TextureCorner& corner) {
  pc::MsiVertex v;
  const float depth = static_cast<float>(s.view_z);
  v.x = static_cast<float>(s.screen_x);
  v.y = static_cast<float>(s.screen_y);
  v.z = kDepthScale / depth;
  v.w = kPerspectiveScale / depth;
  SetLight(v, static_cast<float>(s.shade));
  v.u = TexelCoordinate(corner.u) * v.w;
  v.v = TexelCoordinate(corner.v) * v.w;
  return v;
}

bool PageUploaded(int32_t page) {
  return page >= 0 && page < BoardTexturePages;
}

const ScreenVertex* Row(int16_t index) {
  return index >= 0 && index < ScreenVertexCount ? &ScreenVertexBuffer[index] : nullptr;
}

bool Rows(const int16_t* face, int corners, const ScreenVertex** rows) {
  for (int k = 0; k < corners; ++k) {
    rows[k] = Row(face[k]);
    if (rows[k] == nullptr) return false;
  }
  return true;
}

const ObjectTexture* TextureOf(int16_t index) {
  if (index < 0 || index >= ObjectTextureCount || index >= kMaxObjectTextures) return nullptr;
  return &ObjectTextureTable[index];
}

// The fields the clippers carry, by kind of polygon.
enum class Carry { kColour, kTexture };

// The point `t` of the way from p to q.
float Lerp(float p, float q, float t) { return p + (q - p) * t; }

pc::MsiVertex Between(const pc::MsiVertex& a, const pc::MsiVertex& b, float t, Carry carry) {
  pc::MsiVertex r = a;
  r.z = Lerp(a.z, b.z, t);
  if (carry == Carry::kColour) {
    r.r = Lerp(a.r, b.r, t);
    r.g = Lerp(a.g, b.g, t);
    r.b = Lerp(a.b, b.b, t);
  } else {
    r.w = Lerp(a.w, b.w, t);
    r.lightR = Lerp(a.lightR, b.lightR, t);
    r.lightG = Lerp(a.lightG, b.lightG, t);
    r.lightB = Lerp(a.lightB, b.lightB, t);
    r.u = Lerp(a.u, b.u, t);
    r.v = Lerp(a.v, b.v, t);
  }
  return r;
}

// One pass against lo and hi on x (vertical = false) or y together. The crossing takes the
// boundary exactly and the other coordinate truncated to a whole number.
int ClipPass(int count, const pc::MsiVertex* in, pc::MsiVertex* out, bool vertical, float hi,
             Carry carry) {
  const float lo = 0.0f;
  const auto coord = [vertical](const pc::MsiVertex& v) { return vertical ? v.y : v.x; };
  const auto side = [&](const pc::MsiVertex& v) {
    const float c = coord(v);
    return c < lo ? -1 : (c > hi ? 1 : 0);
  };
  // The crossing with `edge` of the edge from `a` to `b`, its fields carried from `a`. Its
  // place is worked out from the end beyond the boundary, whichever way the edge runs: the
  // faces on either side of an edge (a quad's two triangles along its diagonal) run it
  // opposite ways, and from opposite ends the rounding can truncate their places a pixel
  // apart and leave a seam between them.
  const auto crossing = [&](const pc::MsiVertex& a, const pc::MsiVertex& b, float edge) {
    const float t = (edge - coord(a)) / (coord(b) - coord(a));
    pc::MsiVertex r = Between(a, b, t, carry);
    const bool fromA = edge == lo ? coord(a) < lo : coord(a) > hi;
    const pc::MsiVertex& beyond = fromA ? a : b;
    const pc::MsiVertex& other = fromA ? b : a;
    const float s = (edge - coord(beyond)) / (coord(other) - coord(beyond));
    if (vertical) {
      r.y = edge;
      r.x = static_cast<float>(TruncateFloat(beyond.x + (other.x - beyond.x) * s));
    } else {
      r.x = edge;
      r.y = static_cast<float>(TruncateFloat(beyond.y + (other.y - beyond.y) * s));
    }
    return r;
  };
  int n = 0;
  const pc::MsiVertex* p = &in[count - 1];
  for (int i = 0; i < count; ++i) {
    const pc::MsiVertex* c = &in[i];
    const int ps = side(*p);
    const int cs = side(*c);
    if (n + 2 > kBoardClipVertices) return 0;
    if (ps != 0 && cs != ps) out[n++] = crossing(*p, *c, ps < 0 ? lo : hi);
    if (cs == 0)
      out[n++] = *c;
    else if (cs != ps)
      out[n++] = crossing(*p, *c, cs < 0 ? lo : hi);
    p = c;
  }
  return n;
}

int ClipScreen(int count, pc::MsiVertex* vertices, Carry carry) {
  if (count < 3 || count > kBoardClipVertices) return 0;
  pc::MsiVertex work[kBoardClipVertices];
  const int n = ClipPass(count, vertices, work, false, kScreenRight, carry);
  if (n <= 2) return 0;
  const int m = ClipPass(n, work, vertices, true, kScreenBottom, carry);
  return m > 2 ? m : 0;
}

// Back to plain texture coordinates, with w beside them for the board.
void DivideByW(int count, pc::MsiVertex* vertices) {
  for (int i = 0; i < count; ++i) {
    vertices[i].u /= vertices[i].w;
    vertices[i].v /= vertices[i].w;
  }
}

}  // namespace

float TintRed(float value) {
  return WaterTint ? value * 0.6f : value;
}

float TintGreen(float value) {
  return WaterTint ? value * 0.9f : value;
}

uint16_t PaletteTo565(int index) {
  const uint8_t* entry = GamePalette[index & 0xFF];
  return static_cast<uint16_t>(((entry[0] >> 1) << 11) | (entry[1] << 5) | (entry[2] >> 1));
}

int ClipColouredPolygon(int count, pc::MsiVertex* vertices) {
  return ClipScreen(count, vertices, Carry::kColour);
}

int ClipTexturedPolygon(int count, pc::MsiVertex* vertices) {
  return ClipScreen(count, vertices, Carry::kTexture);
}

int ClipTexturedPolygonNear(int count, const BoardNearVertex* in, pc::MsiVertex* out) {
  if (count < 3 || 2 * count > kBoardClipVertices) return 0;
  const float near = static_cast<float>(Viewport.near_z);
  const float focal = static_cast<float>(Viewport.focal);
  // The crossing of the edge from `a` to `b`, its fields carried from `a` and its place, as
  // on the screen clipper, from the end nearer than the plane.
  const auto crossing = [&](const BoardNearVertex& a, const BoardNearVertex& b) {
    const float t = (near - a.depth) / (b.depth - a.depth);
    pc::MsiVertex v;
    const BoardNearVertex& nearer = a.depth < near ? a : b;
    const BoardNearVertex& other = a.depth < near ? b : a;
    const float s = (near - nearer.depth) / (other.depth - nearer.depth);
    v.x = focal * Lerp(nearer.view_x, other.view_x, s) / near +
          static_cast<float>(Viewport.centre_x);
    v.y = focal * Lerp(nearer.view_y, other.view_y, s) / near +
          static_cast<float>(Viewport.centre_y);
    v.z = kDepthScale / near;
    v.w = kPerspectiveScale / near;
    SetLight(v, Lerp(a.shade, b.shade, t));
    v.u = Lerp(a.u, b.u, t) * v.w;
    v.v = Lerp(a.v, b.v, t) * v.w;
    return v;
  };
  const auto own = [](const BoardNearVertex& a) {
    pc::MsiVertex v;
    v.x = a.screen_x;
    v.y = a.screen_y;
    v.z = kDepthScale / a.depth;
    v.w = kPerspectiveScale / a.depth;
    SetLight(v, a.shade);
    v.u = a.u * v.w;
    v.v = a.v * v.w;
    return v;
  };
  int n = 0;
  const BoardNearVertex* p = &in[count - 1];
  for (int i = 0; i < count; ++i) {
    const BoardNearVertex* c = &in[i];
    const bool p_near = p->depth < near;
    const bool c_near = c->depth < near;
    if (p_near && !c_near) out[n++] = crossing(*p, *c);
    if (!c_near)
      out[n++] = own(*c);
    else if (!p_near)
      out[n++] = crossing(*p, *c);
    p = c;
  }
  return n > 2 ? n : 0;
}

void ScaleForBoard(int count, pc::MsiVertex* vertices) {
  if (!BoardLowResolution) return;
  for (int i = 0; i < count; ++i) {
    vertices[i].x *= kLowScale;
    vertices[i].y *= kLowScale;
  }
}

void DrawFan(int count, const pc::MsiVertex* vertices, int32_t opacity) {
  for (int i = 0; i + 2 < count; ++i)
    pc::msiRenderTriangle(&vertices[0], &vertices[i + 1], &vertices[i + 2], opacity);
}

void BoardDrawColouredTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                               int32_t colour) {
  if (SharesClipBit({&a, &b, &c}) || AnyNear({&a, &b, &c})) return;
  if (ScreenWinding(a, b, c) < 0) return;
  // The face's colour word names a palette entry in its low byte, as on the software path.
  const uint8_t* entry = GamePalette[colour & 0xFF];
  const float r = TintRed(entry[0]);
  const float g = TintGreen(entry[1]);
  const float bl = entry[2];
  pc::MsiVertex v[kBoardClipVertices];
  const ScreenVertex* rows[3] = {&a, &b, &c};
  for (int i = 0; i < 3; ++i) {
    const float k = static_cast<float>(kFullLight - rows[i]->shade) * kColourStep;
    v[i].x = static_cast<float>(rows[i]->screen_x);
    v[i].y = static_cast<float>(rows[i]->screen_y);
    v[i].z = kDepthScale / static_cast<float>(rows[i]->view_z);
    v[i].r = r * k;
    v[i].g = g * k;
    v[i].b = bl * k;
  }
  int n = 3;
  if (AnyClipped({&a, &b, &c})) n = ClipColouredPolygon(3, v);
  if (n == 0) return;
  ScaleForBoard(n, v);
  DrawFan(n, v, kSolid);
}

void BoardDrawTexturedTriangle(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                               int32_t page, const TextureCorner* corners) {
  if (SharesClipBit({&a, &b, &c}) || !PageUploaded(page)) return;
  pc::MsiVertex v[kBoardClipVertices];
  const ScreenVertex* rows[3] = {&a, &b, &c};
  int n = 3;
  if (AnyNear({&a, &b, &c})) {
    if (!IsFrontFace3D(a, b, c)) return;
    BoardNearVertex near[3];
    for (int i = 0; i < 3; ++i) {
      const ScreenVertex& s = *rows[i];
      near[i] = BoardNearVertex{static_cast<float>(s.view_x),   static_cast<float>(s.view_y),
                                static_cast<float>(s.view_z),   static_cast<float>(s.screen_x),
                                static_cast<float>(s.screen_y), static_cast<float>(s.shade),
                                TexelCoordinate(corners[i].u),  TexelCoordinate(corners[i].v)};
    }
    n = ClipTexturedPolygonNear(3, near, v);
    if (n == 0) return;
    n = ClipTexturedPolygon(n, v);
  } else {
    if (ScreenWinding(a, b, c) < 0) return;
    for (int i = 0; i < 3; ++i) v[i] = TexturedVertex(*rows[i], corners[i]);
    if (AnyClipped({&a, &b, &c})) n = ClipTexturedPolygon(3, v);
  }
  if (n == 0) return;
  ScaleForBoard(n, v);
  SelectTexturePage(page);
  DivideByW(n, v);
  DrawFan(n, v, kSolid);
}

void BoardDrawTexturedQuad(const ScreenVertex& a, const ScreenVertex& b, const ScreenVertex& c,
                           const ScreenVertex& d, int32_t page, const TextureCorner* corners) {
  if (SharesClipBit({&a, &b, &c, &d}) || !PageUploaded(page)) return;
  if (AnyNear({&a, &b, &c, &d})) {
    if (!IsFrontFace3D(a, b, c)) return;
  } else {
    if (ScreenWinding(a, b, c) < 0) return;
    if (!AnyClipped({&a, &b, &c, &d})) {
      const ScreenVertex* rows[4] = {&a, &b, &c, &d};
      pc::MsiVertex v[4];
      for (int i = 0; i < 4; ++i) {
        v[i] = TexturedVertex(*rows[i], corners[i]);
        v[i].u = TexelCoordinate(corners[i].u);
        v[i].v = TexelCoordinate(corners[i].v);
      }
      ScaleForBoard(4, v);
      SelectTexturePage(page);
      pc::msiRenderTriangle(&v[0], &v[1], &v[2], kSolid);
      pc::msiRenderTriangle(&v[0], &v[2], &v[3], kSolid);
      return;
    }
  }
  const TextureCorner first[3] = {corners[0], corners[1], corners[2]};
  const TextureCorner second[3] = {corners[2], corners[3], corners[0]};
  BoardDrawTexturedTriangle(a, b, c, page, first);
  BoardDrawTexturedTriangle(c, d, a, page, second);
}

const int16_t* DrawBoardColouredQuads(const int16_t* faces, int count) {
  SetGouraudState();
  for (int f = 0; f < count; ++f, faces += 5) {
    const ScreenVertex* r[4];
    if (!Rows(faces, 4, r)) continue;
    BoardDrawColouredTriangle(*r[0], *r[1], *r[2], faces[4]);
    BoardDrawColouredTriangle(*r[2], *r[3], *r[0], faces[4]);
  }
  return faces;
}

const int16_t* DrawBoardColouredTriangles(const int16_t* faces, int count) {
  SetGouraudState();
  for (int f = 0; f < count; ++f, faces += 4) {
    const ScreenVertex* r[3];
    if (!Rows(faces, 3, r)) continue;
    BoardDrawColouredTriangle(*r[0], *r[1], *r[2], faces[3]);
  }
  return faces;
}

const int16_t* DrawBoardTexturedQuads(const int16_t* faces, int count) {
  SetTexturedState();
  for (int f = 0; f < count; ++f, faces += 5) {
    const ScreenVertex* r[4];
    const ObjectTexture* texture = TextureOf(faces[4]);
    if (!Rows(faces, 4, r) || texture == nullptr) continue;
    BoardDrawTexturedQuad(*r[0], *r[1], *r[2], *r[3], texture->texture_page, texture->corner);
  }
  return faces;
}

const int16_t* DrawBoardTexturedTriangles(const int16_t* faces, int count) {
  SetTexturedState();
  for (int f = 0; f < count; ++f, faces += 4) {
    const ScreenVertex* r[3];
    const ObjectTexture* texture = TextureOf(faces[3]);
    if (!Rows(faces, 3, r) || texture == nullptr) continue;
    BoardDrawTexturedTriangle(*r[0], *r[1], *r[2], texture->texture_page, texture->corner);
  }
  return faces;
}

void S_UploadTexturePages(const uint8_t* pages, int32_t count) {
  // Only a running board has texture memory; it holds 32 pages.
  if (!BoardActive) return;
  count = std::clamp(count, 0, kMaxTexturePages);
  EnterDirectAccess();
  uint8_t* memory = pc::MsiAccess(BoardInfo->textureMemory, kPaletteBytes + count * kPageBytes);
  // Board texture rows are 256 bytes apart, as the level's are: the pages go over whole.
  std::memcpy(memory + kPaletteBytes, pages, static_cast<size_t>(count) * kPageBytes);
  LeaveDirectAccess();
  BoardTexturePages = count;
  UploadTexturePalette();
  RenderStateCache.page = -1;
  RenderStateCache.mode = -1;
}

void UploadTexturePalette() {
  EnterDirectAccess();
  uint8_t* memory = pc::MsiAccess(BoardInfo->textureMemory, kPaletteBytes);
  for (int i = 0; i < 256; ++i) {
    const uint16_t word = PaletteTo565(i);
    memory[i * 2] = static_cast<uint8_t>(word & 0xFF);
    memory[i * 2 + 1] = static_cast<uint8_t>(word >> 8);
  }
  LeaveDirectAccess();
  PendingPaletteReload = 1;
}
