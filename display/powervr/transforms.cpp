// The PowerVR programs' vertex transforms: the same projection as the fixed-point ones in
// single-precision floats, keeping the view and screen values with their fractions for the
// batches. The edges are the device's, not the viewport's clip rectangle.
#include <algorithm>

#include "display/powervr/screen_device.h"
#include "platform/game_system.h"
#include "render/fixed_math.h"
#include "render/sort_list.h"
#include "render/view.h"

namespace {

constexpr float kScreenClamp = 1000000.0f;

// The current matrix as floats, converted once per mesh or room.
struct FloatMatrix {
  float m[12];
};

FloatMatrix CurrentFloatMatrix() {
  const Matrix& c = CurrentMatrix();
  const int32_t entries[12] = {c.m00, c.m01, c.m02, c.tx, c.m10, c.m11,
                               c.m12, c.ty,  c.m20, c.m21, c.m22, c.tz};
  FloatMatrix f;
  for (int i = 0; i < 12; ++i) f.m[i] = static_cast<float>(entries[i]);
  return f;
}

// View position; false (flags 0x8000, no screen values) when nearer than the near plane.
bool ToView(const FloatMatrix& f, int16_t x, int16_t y, int16_t z, ScreenVertex& out) {
  const float fx = x, fy = y, fz = z;
  const float* m = f.m;
  out.fview_x = m[0] * fx + m[1] * fy + m[2] * fz + m[3];
  out.fview_y = m[4] * fx + m[5] * fy + m[6] * fz + m[7];
  out.fview_z = m[8] * fx + m[9] * fy + m[10] * fz + m[11];
  if (out.fview_z < DeviceFrame.near_z) {
    out.clip = kClipNear;
    return false;
  }
  const float a = DeviceFrame.focal / out.fview_z;
  out.fscreen_x = out.fview_x * a + DeviceFrame.centre_x;
  out.fscreen_y = out.fview_y * a + DeviceFrame.centre_y;
  return true;
}

// Edge flags against the device; a value exactly on an edge is inside.
int16_t EdgeFlags(ScreenVertex& v) {
  int16_t flags = 0;
  if (v.fscreen_x < 0) {
    flags |= kClipLeft;
    v.fscreen_x = std::max(v.fscreen_x, -kScreenClamp);
  } else if (v.fscreen_x > DeviceFrame.width) {
    flags |= kClipRight;
    v.fscreen_x = std::min(v.fscreen_x, kScreenClamp);
  }
  if (v.fscreen_y < 0) {
    flags |= kClipTop;
    v.fscreen_y = std::max(v.fscreen_y, -kScreenClamp);
  } else if (v.fscreen_y > DeviceFrame.height) {
    flags |= kClipBottom;
    v.fscreen_y = std::min(v.fscreen_y, kScreenClamp);
  }
  return flags;
}

}  // namespace

const int16_t* TransformMeshVertices(const int16_t* list) {
  const int count = list[1];
  const int16_t* v = list + 2;
  if (count < 0 || count > kScreenVertexRows) {
    ScreenVertexCount = 0;
    return nullptr;
  }
  const FloatMatrix f = CurrentFloatMatrix();
  int16_t all = -1;
  for (int i = 0; i < count; ++i, v += 3) {
    ScreenVertex& out = ScreenVertexBuffer[i];
    if (ToView(f, v[0], v[1], v[2], out)) out.clip = EdgeFlags(out);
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
  const FloatMatrix f = CurrentFloatMatrix();
  for (int i = 0; i < count; ++i, v += 4) {
    ScreenVertex& out = ScreenVertexBuffer[i];
    int32_t shade = v[3];
    if (ToView(f, v[0], v[1], v[2], out)) {
      bool far = false;
      shade = DepthShade(shade, TruncateFloat(out.fview_z) >> kFracShift, &far);
      if (WobbleOn) {
        // Both shifts come from the position before either.
        const int32_t ix = TruncateFloat(out.fscreen_x), iy = TruncateFloat(out.fscreen_y);
        out.fscreen_x += static_cast<float>(WobbleTable[(iy + WavePhase) & 31]);
        out.fscreen_y += static_cast<float>(WobbleTable[(ix + WavePhase) & 31]);
      }
      out.clip = static_cast<int16_t>(EdgeFlags(out) | (far ? kClipFar : 0));
    }
    if (ShimmerOn) shade = ShimmerShade(shade, count - i);
    out.shade = static_cast<int16_t>(shade);
  }
  ScreenVertexCount = count;
  return v;
}
