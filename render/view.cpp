#include "platform/program_variant.h"
#include "render/view.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "display/display_layer.h"
#include "platform/dos_layer.h"
#include "platform/game_system.h"
#include "platform/screen_modes.h"
#include "render/fixed_math.h"
#include "world/level_data.h"

int32_t ViewportFarZ = 0;
ViewportState Viewport;
ScreenVertex ScreenVertexBuffer[kScreenVertexRows];
int ScreenVertexCount = 0;

int32_t WobbleOn = 0;
int32_t ShimmerOn = 0;
int32_t WavePhase = 0;
int32_t CameraUnderwater = 0;

int32_t ResolutionMode = 0;
int32_t UserResolutionMode = 0;
double WindowScale = 1.0;
double UserWindowScale = 1.0;
int32_t WindowOverridden = 0;

uint8_t* PictureBuffer = nullptr;
int32_t PictureBufferSize = 0;

namespace {

// focal = (width / 2) cot(half angle). An angle whose sine is not positive would divide by
// zero or turn the view inside out, so it keeps the focal length there is; a focal length
// below 1 would give a zero divisor in the projection, so it is raised to 1.
void SetFocalLength(int32_t half_angle) {
  const int32_t s = FixedSin(half_angle);
  if (s > 0) Viewport.focal = (Viewport.width / 2) * FixedCos(half_angle) / s;
  Viewport.focal = std::max(Viewport.focal, 1);
}

constexpr double kWindowStep = 0.08;
constexpr double kSmallestWindow = 0.44;

// A new scale for the game window, which the user keeps; the old window is cleared away.
void ResizeWindow(double scale) {
  WindowScale = scale;
  UserWindowScale = scale;
  SetupGameWindow();
  S_ClearBackBuffer();
  S_CopyBackBuffer();
}

void ApplyWindow(int32_t mode, double scale) {
  if (mode == ResolutionMode && scale == WindowScale) return;
  WindowScale = scale;
  if (ResolutionMode < 0) ResolutionMode = mode == 0 ? 1 : 0;
  if (mode == ResolutionMode) {
    SetupGameWindow();
  } else {
    ToggleResolution();
  }
}

}  // namespace

void SetupViewport(int32_t x, int32_t y, int32_t width, int32_t height, int32_t near_distance,
                   int32_t far_distance, int32_t fov_degrees, int32_t pitch, uint8_t* buffer) {
  Viewport.origin = buffer ? buffer + static_cast<ptrdiff_t>(y) * pitch + x : nullptr;
  Viewport.pitch = pitch;
  Viewport.width = width;
  Viewport.height = height;
  Viewport.right = width - 1;
  Viewport.bottom = height - 1;
  Viewport.centre_x = width / 2;
  Viewport.centre_y = height / 2;
  // 91 angle units to a degree; the angle is half the field of view.
  SetFocalLength(fov_degrees * 91);
  Viewport.near_z = near_distance << kFracShift;
  Viewport.far = far_distance;
  ViewportFarZ = far_distance << kFracShift;
  Viewport.clip_left = 0;
  Viewport.clip_top = 0;
  Viewport.clip_right = width - 1;
  Viewport.clip_bottom = height - 1;
  MatrixCurrent = 0;
}

bool ProjectStripEnds(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                      int32_t width, StripEnds& ends) {
  const auto in_range = [](int32_t z) { return z >= Viewport.near_z && z <= ViewportFarZ; };
  if (!in_range(z0) || !in_range(z1)) return false;
  const int32_t m0 = z0 / Viewport.focal;
  const int32_t m1 = z1 / Viewport.focal;
  // A depth below the focal length would divide by zero.
  if (m0 == 0 || m1 == 0) return false;
  ends = StripEnds{x0 / m0 + Viewport.centre_x, y0 / m0 + Viewport.centre_y, (width * 16384) / m0,
                   x1 / m1 + Viewport.centre_x, y1 / m1 + Viewport.centre_y, (width * 16384) / m1};
  return true;
}

void SetFieldOfView(int32_t angle) {
  SetFocalLength(static_cast<int16_t>(angle) / 2);
}

void SetupGameWindow() {
  const int32_t w = static_cast<int32_t>(ScreenRecord.width * WindowScale);
  const int32_t h = static_cast<int32_t>(ScreenRecord.height * WindowScale);
  const int32_t x = (ScreenRecord.width - w) / 2;
  const int32_t y = (ScreenRecord.height - h) / 2;
  SetupViewport(x, y, w, h, 10, kFarDepth, 80, ScreenRecord.width, ScreenRecord.back_buffer);
  ScreenRecord.window_left = static_cast<int16_t>(x);
  ScreenRecord.window_top = static_cast<int16_t>(y);
  ScreenRecord.window_width = static_cast<int16_t>(w);
  ScreenRecord.window_height = static_cast<int16_t>(h);
  if (ThisProgram.picture_buffer_follows_screen) {
    // Screens reach past 640 x 480 here. Without room for a picture the game goes on
    // without one: the picture routines then clear the frame instead.
    const int32_t wanted = ScreenRecord.width * ScreenRecord.height;
    if (wanted > PictureBufferSize) {
      std::free(PictureBuffer);
      PictureBuffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(wanted)));
      PictureBufferSize = PictureBuffer != nullptr ? wanted : 0;
    }
    return;
  }
  if (PictureBuffer == nullptr) {
    PictureBuffer = static_cast<uint8_t*>(std::malloc(kPictureBufferBytes));
    if (PictureBuffer == nullptr) FatalExit("ERROR: Could not allocate enough memory to run (0)");
    PictureBufferSize = kPictureBufferBytes;
  }
}

void EnlargeWindow() {
  double scale = WindowScale + kWindowStep;
  if (1.0 < scale) scale = 1.0;
  ResizeWindow(scale);
}

void ShrinkWindow() {
  double scale = WindowScale - kWindowStep;
  if (scale < kSmallestWindow) scale = kSmallestWindow;
  ResizeWindow(scale);
}

void ToggleResolution() {
  // A screen device keeps the mode it has: it is opened again at the record's size.
  if (ScreenDeviceOpen()) {
    ThisProgram.close_screen_device();
    ThisProgram.open_screen_device(ScreenRecord.width, ScreenRecord.height);
    SetupGameWindow();
    return;
  }
  if (ResolutionMode != 0) {
    ResolutionMode = 0;
    ScreenRecord.width = 320;
    ScreenRecord.height = 200;
  } else {
    ResolutionMode = 1;
    ScreenRecord.width = 640;
    ScreenRecord.height = 480;
  }
  ScreenRecord.mode_kind = 0;
  if (BoardActive) {
    SetupGameWindow();
    return;
  }
  S_SetVideoMode(&ScreenRecord);
  SetupGameWindow();
  S_StartPaletteFade(1, CameraUnderwater ? &WaterPalette[0][0] : &GamePalette[0][0]);
}

void SetGameWindow(int32_t mode, double scale) {
  WindowOverridden = 1;
  ApplyWindow(mode, scale);
}

void RestoreGameWindow() {
  WindowOverridden = 0;
  ApplyWindow(UserResolutionMode, UserWindowScale);
}

int32_t DepthShade(int32_t shade, int32_t depth, bool* far) {
  *far = depth > kFarDepth;
  if (*far) return kMaxShade;
  if (depth <= kDepthCueStart) return shade;
  shade += depth - kDepthCueStart;
  // With the shimmer on, only its final clamp applies.
  return ShimmerOn ? shade : std::min(shade, kMaxShade);
}

int32_t ShimmerShade(int32_t shade, int k) {
  shade += ShimmerTable[(WavePhase + ShimmerOffsetTable[k & 31]) & 31];
  return std::clamp(shade, 0, kMaxShade);
}
