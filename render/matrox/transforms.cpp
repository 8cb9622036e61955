// The vertex transforms of the fixed-point output: integer view positions and window
// pixels, tested against the viewport's clip rectangle.
#include <algorithm>

#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/view.h"

namespace {

int32_t ClampScreen(int32_t v) {
  return std::clamp(v, -kScreenLimit, kScreenLimit);
}

// View position through the current matrix; screen position and clip flags unless the
// point is nearer than the near plane. The screen edges are tested after `adjust`, which
// may move the screen position (the water wobble).
template <typename Adjust>
void ProjectVertex(int32_t x, int32_t y, int32_t z, ScreenVertex& out, Adjust adjust) {
  const Matrix& m = CurrentMatrix();
  out.view_x = m.m00 * x + m.m01 * y + m.m02 * z + m.tx;
  out.view_y = m.m10 * x + m.m11 * y + m.m12 * z + m.ty;
  out.view_z = m.m20 * x + m.m21 * y + m.m22 * z + m.tz;
  if (out.view_z < Viewport.near_z) {
    out.clip = kClipNear;
    return;
  }
  int32_t d = out.view_z / Viewport.focal;
  if (d == 0) d = 1;
  int32_t sx = Viewport.centre_x + out.view_x / d;
  int32_t sy = Viewport.centre_y + out.view_y / d;
  adjust(sx, sy);
  int16_t clip = 0;
  if (sx < Viewport.clip_left) {
    clip |= kClipLeft;
  } else if (sx > Viewport.clip_right) {
    clip |= kClipRight;
  }
  if (sy < Viewport.clip_top) {
    clip |= kClipTop;
  } else if (sy > Viewport.clip_bottom) {
    clip |= kClipBottom;
  }
  out.screen_x = ClampScreen(sx);
  out.screen_y = ClampScreen(sy);
  out.clip = clip;
}

}  // namespace

const int16_t* TransformMeshVertices(const int16_t* list) {
  const int count = list[1];
  const int16_t* v = list + 2;
  if (count < 0 || count > kScreenVertexRows) {
    ScreenVertexCount = 0;
    return nullptr;
  }
  int16_t all = -1;
  for (int i = 0; i < count; ++i, v += 3) {
    ScreenVertex& out = ScreenVertexBuffer[i];
    ProjectVertex(v[0], v[1], v[2], out, [](int32_t&, int32_t&) {});
    all &= out.clip;
  }
  ScreenVertexCount = count;
  return all != 0 ? nullptr : v;
}

const int16_t* TransformRoomVertices(const int16_t* list) {
  const int count = list[0];
  const int16_t* v = list + 1;
  if (count < 0 || count > kScreenVertexRows) {
    // More vertices than the buffer holds: the room's faces have nothing to draw from.
    ScreenVertexCount = 0;
    return v + 4 * std::max(count, 0);
  }
  const auto wobble = [](int32_t& sx, int32_t& sy) {
    if (!WobbleOn) return;
    sx += WobbleTable[(sy + WavePhase) & 31];
    sy += WobbleTable[(sx + WavePhase) & 31];
  };
  for (int i = 0; i < count; ++i, v += 4) {
    ScreenVertex& out = ScreenVertexBuffer[i];
    ProjectVertex(v[0], v[1], v[2], out, wobble);
    int32_t shade = v[3];
    if (out.clip != kClipNear) {
      bool far = false;
      shade = DepthShade(shade, out.view_z >> kFracShift, &far);
      if (far) out.clip |= kClipFar;
    }
    if (ShimmerOn) shade = ShimmerShade(shade, count - i);
    out.shade = static_cast<int16_t>(shade);
  }
  ScreenVertexCount = count;
  return v;
}
