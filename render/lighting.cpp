/*
 * Turns room lights and distance into vertex shades, tests boxes against the screen, lays floor
 * shadows and keeps the water and texture animation state. A light calculation comes first and
 * leaves its result in LightAmbient, LightDivisor and LightDirection; LightMeshVertices then reads
 * these to fill the shades in ScreenVertexBuffer. Both steps use the current matrix, so it must
 * already be placed at the object. The bounds test relies on the same matrix, while the shadow
 * pushes its own and pops it again.
 */
#include "render/lighting.h"

#include <algorithm>
#include <climits>

#include "render/fixed_math.h"
#include "render/poly_output.h"
#include "render/view.h"
#include "world/level_data.h"

int32_t LightAmbient = 0;
int32_t LightDivisor = 0;
int32_t LightDirection[3] = {};
int32_t LightAngleX = 0, LightAngleY = 0;
int32_t TextureTickAccumulator = 0;
int32_t WaterTint = 0;

namespace {

constexpr int32_t kBrightest = 0;
constexpr int32_t kNeutralShade = 4096;
constexpr int32_t kTicksPerTextureStep = 10;

// Beyond the distance where shading starts, everything darkens with depth.
int32_t DepthDarkening() {
  // Depth is that of the matrix origin, so a whole mesh darkens by one amount, however deep it is.
  const int32_t depth = CurrentMatrix().tz >> kFracShift;
  return depth > kDepthCueStart ? depth - kDepthCueStart : 0;
}

int32_t ClampShade(int32_t shade) {
  return std::clamp(shade, kBrightest, kMaxShade);
}

}  // namespace

int32_t TestBoundsVisible(const int16_t* box) {
  const Matrix& m = CurrentMatrix();
  // Only the far side of the origin rejects here; an origin behind the viewer may still have
  // corners in view.
  if (m.tz >= ViewportFarZ) return 0;
  static constexpr int kCorner[8][3] = {{0, 2, 4}, {1, 2, 4}, {1, 3, 4}, {0, 3, 4},
                                        {0, 2, 5}, {1, 2, 5}, {1, 3, 5}, {0, 3, 5}};
  int32_t min_x = INT32_MAX, max_x = INT32_MIN, min_y = INT32_MAX, max_y = INT32_MIN;
  int counted = 0;
  for (const auto& c : kCorner) {
    const int32_t x = box[c[0]], y = box[c[1]], z = box[c[2]];
    const int32_t vz = m.m20 * x + m.m21 * y + m.m22 * z + m.tz;
    // Corners outside the near and far planes are left out of the rectangle, but they lower the
    // count, so such a box can at best give -1.
    if (vz <= Viewport.near_z || vz >= ViewportFarZ) continue;
    const int32_t vx = m.m00 * x + m.m01 * y + m.m02 * z + m.tx;
    const int32_t vy = m.m10 * x + m.m11 * y + m.m12 * z + m.ty;
    // Dividing depth by the focal length first avoids the large product focal * vx. The result can
    // be 0 for small depths, hence the floor of 1.
    int32_t d = vz / Viewport.focal;
    if (d == 0) d = 1;
    const int32_t sx = vx / d, sy = vy / d;
    min_x = std::min(min_x, sx);
    max_x = std::max(max_x, sx);
    min_y = std::min(min_y, sy);
    max_y = std::max(max_y, sy);
    ++counted;
  }
  if (counted == 0) return 0;
  min_x += Viewport.centre_x;
  max_x += Viewport.centre_x;
  min_y += Viewport.centre_y;
  max_y += Viewport.centre_y;
  // Rejection uses the clip rectangle, which may be a portal, while the inside test below uses the
  // whole window.
  if (min_x > Viewport.clip_right || min_y > Viewport.clip_bottom || max_x < Viewport.clip_left ||
      max_y < Viewport.clip_top) {
    return 0;
  }
  const bool inside =
      min_x >= 0 && min_y >= 0 && max_x <= Viewport.width - 1 && max_y <= Viewport.height - 1;
  return counted == 8 && inside ? 1 : -1;
}

void DrawItemShadow(int32_t size, const int16_t* box, const Item* item) {
  const int32_t cx = (box[0] + box[1]) / 2;
  // hx is half the distance from the centre to the outer points. A box 200 wide with size 256
  // gives hx 50, so the octagon reaches 100 each way, exactly the box's edges.
  const int32_t hx = (box[1] - box[0]) * size / 1024;
  const int32_t cz = (box[4] + box[5]) / 2;
  const int32_t hz = (box[5] - box[4]) * size / 1024;
  const int32_t points[8][2] = {{cx - hx, cz + 2 * hz}, {cx + hx, cz + 2 * hz},
                                {cx + 2 * hx, cz + hz}, {cx + 2 * hx, cz - hz},
                                {cx + hx, cz - 2 * hz}, {cx - hx, cz - 2 * hz},
                                {cx - 2 * hx, cz - hz}, {cx - 2 * hx, cz + hz}};
  // A mesh vertex list: flags word, count, then x, y, z per point.
  int16_t outline[2 + 8 * 3] = {0, 8};
  for (int i = 0; i < 8; ++i) {
    outline[2 + 3 * i] = static_cast<int16_t>(points[i][0]);
    outline[3 + 3 * i] = 0;
    outline[4 + 3 * i] = static_cast<int16_t>(points[i][1]);
  }
  PushMatrix();
  MatTranslateAbs(item->pos.x, item->floor, item->pos.z);
  MatRotY(item->pos.y_rot);
  // The transform overwrites ScreenVertexBuffer, so vertices of an earlier mesh are gone after a
  // shadow.
  if (TransformMeshVertices(outline) != nullptr) DrawShadowPolygon(ScreenVertexBuffer, 24);
  PopMatrix();
}

void CalculateStaticLight(int16_t shade) {
  // A shade of 4096 adds nothing and 5000 adds 904. LightDivisor is not touched; the value is not
  // clamped until LightMeshVertices applies it.
  LightAmbient = shade - kNeutralShade + DepthDarkening();
}

void CalculateLight(int32_t x, int32_t y, int32_t z, int16_t room_number) {
  const Room& room = Rooms[room_number];
  int32_t best = 0;
  int32_t dx = 0, dy = 0, dz = 0;
  // Brightness here runs opposite to shade: larger is brighter, and kMaxShade minus it gives the
  // shade.
  const int32_t base = kMaxShade - room.ambient;
  bool lit = false;
  for (int i = 0; i < room.light_count; ++i) {
    const RoomLight& light = room.light[i];
    const int64_t lx = int64_t{x} - light.x, ly = int64_t{y} - light.y, lz = int64_t{z} - light.z;
    // At a distance equal to the light's falloff, spread is twice falloff and the light gives half
    // its intensity. The squares need 64 bits.
    const int64_t falloff = (int64_t{light.falloff} * light.falloff) >> 12;
    const int64_t spread = falloff + ((lx * lx + ly * ly + lz * lz) >> 12);
    // A point on top of a light with almost no falloff takes the light's full intensity.
    const int64_t value =
        (spread == 0 ? light.intensity : light.intensity * falloff / spread) + base;
    // Lights are not summed: the brightest wins, and the first one on a tie.
    if (value > best) {
      best = static_cast<int32_t>(value);
      dx = static_cast<int32_t>(lx);
      dy = static_cast<int32_t>(ly);
      dz = static_cast<int32_t>(lz);
      lit = true;
    }
  }
  if (!lit) {
    // No light at all, or none brighter than darkness (negative intensities): ambient alone.
    LightAmbient = room.ambient;
    LightDivisor = 0;
  } else {
    const int32_t mid = (base + best) / 2;
    LightAmbient = kMaxShade - mid;
    // With base 3000 and best 7000, mid is 5000, the ambient shade 3191 and the divisor 33554. A
    // normal of length 16384 then swings the shade by about 2000 either way. The best == mid test
    // prevents a division by zero when a negative intensity leaves best just under base, as with 5
    // and 4.
    LightDivisor = best == base || best == mid ? 0 : 67108864 / (best - mid);
    int16_t angles[2];
    VectorAngles(dx, dy, dz, angles);
    SetLightDirection(angles[1], angles[0]);
  }
  LightAmbient = std::min(LightAmbient + DepthDarkening(), kMaxShade);
}

void SetLightDirection(int32_t x_angle, int32_t y_angle) {
  LightAngleX = x_angle;
  LightAngleY = y_angle;
  const int32_t cos_x = FixedCos(x_angle);
  const int32_t l[3] = {(FixedSin(y_angle) * cos_x) >> kFracShift, -FixedSin(x_angle),
                        (FixedCos(y_angle) * cos_x) >> kFracShift};
  const Matrix& m = ViewMatrixCopy;
  // Only the rotation of the view matrix is applied, so ViewMatrixCopy must hold the current view
  // before lights are calculated.
  LightDirection[0] = (m.m00 * l[0] + m.m01 * l[1] + m.m02 * l[2]) >> kFracShift;
  LightDirection[1] = (m.m10 * l[0] + m.m11 * l[1] + m.m12 * l[2]) >> kFracShift;
  LightDirection[2] = (m.m20 * l[0] + m.m21 * l[1] + m.m22 * l[2]) >> kFracShift;
}

const int16_t* LightMeshVertices(const int16_t* list) {
  const int count = list[0];
  const int16_t* p = list + 1;
  if (count > 0) {
    // Without a directional light the normals go unread, but the returned pointer must still pass
    // their three words each.
    if (LightDivisor == 0) {
      for (int i = 0; i < count; ++i)
        ScreenVertexBuffer[i].shade = static_cast<int16_t>(ClampShade(LightAmbient));
      return p + 3 * count;
    }
    // The light turned into the mesh's own frame, by the transpose of the rotation.
    const Matrix& m = CurrentMatrix();
    const int32_t* L = LightDirection;
    const int32_t lx = (L[0] * m.m00 + L[1] * m.m10 + L[2] * m.m20) / LightDivisor;
    const int32_t ly = (L[0] * m.m01 + L[1] * m.m11 + L[2] * m.m21) / LightDivisor;
    const int32_t lz = (L[0] * m.m02 + L[1] * m.m12 + L[2] * m.m22) / LightDivisor;
    for (int i = 0; i < count; ++i, p += 3) {
      // The direction runs from the light to the object, so a normal facing the light gives a
      // negative dot and a brighter shade.
      const int32_t dot = p[0] * lx + p[1] * ly + p[2] * lz;
      ScreenVertexBuffer[i].shade = static_cast<int16_t>(ClampShade(LightAmbient + (dot >> 16)));
    }
    return p;
  }
  // A negative count means one stored shade per vertex instead of a normal.
  for (int i = 0; i < -count; ++i, ++p) {
    ScreenVertexBuffer[i].shade = static_cast<int16_t>(ClampShade(LightAmbient + *p));
  }
  return p;
}

void AnimateTextures(int32_t ticks) {
  TextureTickAccumulator += ticks;
  // The comparison is strict, so 20 ticks from an empty accumulator make one step and leave 10.
  while (TextureTickAccumulator > kTicksPerTextureStep) {
    if (AnimTextureRangeWords > 0) {
      const uint16_t* p = AnimTextureRanges;
      const int ranges = *p++;
      for (int r = 0; r < ranges; ++r) {
        const int last = *p++;
        // Saved before the loop overwrites it. For indices 5, 6, 7 (last is 2), 5 takes 6's
        // texture, 6 takes 7's and 7 takes this copy.
        const ObjectTexture first = ObjectTextureTable[p[0]];
        for (int i = 0; i < last; ++i) ObjectTextureTable[p[i]] = ObjectTextureTable[p[i + 1]];
        ObjectTextureTable[p[last]] = first;
        p += last + 1;
      }
    }
    TextureTickAccumulator -= kTicksPerTextureStep;
  }
}

void SetUnderwater(int32_t camera_in_water) {
  CameraUnderwater = camera_in_water;
  // Wobble is on when the room and the camera are on opposite sides of the water; SetAboveWater
  // follows the same rule.
  WobbleOn = camera_in_water == 0 ? 1 : 0;
  ShimmerOn = 1;
  WaterTint = 1;
}

void SetAboveWater(int32_t camera_in_water) {
  WobbleOn = camera_in_water;
  WaterTint = camera_in_water;
  ShimmerOn = 0;
}

void AdvanceWaveAndTextures(int32_t ticks) {
  // The mask wraps the phase from 31 to 0.
  WavePhase = (WavePhase + ticks / 2) & 31;
  AnimateTextures(ticks);
}
