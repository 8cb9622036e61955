// View, window and projection set-up: the game window, the viewport's projection
// constants and clip rectangle, and the vertex transforms into the screen vertex buffer.
#pragma once

#include <cstdint>

// The far distance of the view in view units (world units x 16384); SetupViewport sets it.
extern int32_t ViewportFarZ;

struct ViewportState {
  uint8_t* origin = nullptr;  // the window's top-left pixel in the back buffer
  int32_t pitch = 0;          // bytes per row
  int32_t width = 0, height = 0;
  int32_t right = 0, bottom = 0;  // width - 1, height - 1
  int32_t centre_x = 0, centre_y = 0;
  int32_t focal = 1;   // focal length in pixels, never below 1
  int32_t near_z = 0;  // near distance x 16384
  int32_t far = 0;     // far distance in world units (x 16384 in ViewportFarZ)
  // Inclusive window coordinates.
  int32_t clip_left = 0, clip_top = 0, clip_right = 0, clip_bottom = 0;
  // The same rectangle as floats, set by the polygon output before it clips.
  float fclip_left = 0, fclip_top = 0, fclip_right = 0, fclip_bottom = 0;
};
extern ViewportState Viewport;

// Clip flags of a projected vertex.
constexpr int16_t kClipLeft = 1;
constexpr int16_t kClipRight = 2;
constexpr int16_t kClipTop = 4;
constexpr int16_t kClipBottom = 8;
constexpr int16_t kClipFar = 16;
constexpr int16_t kClipNear = static_cast<int16_t>(0x8000);  // alone; no screen position

// Shade 0..8191: 4096 is the colour as stored, lower brighter, row = shade >> 8.
constexpr int32_t kMaxShade = 8191;
// Screen positions are clamped to this so later 16-bit arithmetic cannot overflow.
constexpr int32_t kScreenLimit = 32760;
// Depth (world units) where distance shading starts, and the far limit of room vertices.
constexpr int32_t kDepthCueStart = 12288;
constexpr int32_t kFarDepth = 20480;

struct ScreenVertex {
  int32_t view_x = 0, view_y = 0, view_z = 0;  // view space x 16384
  int32_t screen_x = 0, screen_y = 0;          // window pixels
  int16_t clip = 0;
  int16_t shade = 0;
  // The same position in floating point, kept with its fractions by the programs whose
  // transforms work in floats (the integer fields are then not written).
  float fview_x = 0, fview_y = 0, fview_z = 0;
  float fscreen_x = 0, fscreen_y = 0;
};

constexpr int kScreenVertexRows = 1500;
extern ScreenVertex ScreenVertexBuffer[kScreenVertexRows];
// Rows filled by the last transform; faces may index only these.
extern int ScreenVertexCount;

// Water effects of the room being drawn, and the wave phase 0..31.
extern int32_t WobbleOn;
extern int32_t ShimmerOn;
extern int32_t WavePhase;
// Set while the camera is in water: the resolution toggle fades to the water palette.
extern int32_t CameraUnderwater;

// Window state: resolution mode 0 = 320x200, 1 = 640x480, negative = not set yet.
extern int32_t ResolutionMode;
extern int32_t UserResolutionMode;
extern double WindowScale;
extern double UserWindowScale;
extern int32_t WindowOverridden;

// One 640x480 8-bit picture, allocated at the first window set-up and kept for the run.
constexpr int32_t kPictureBufferBytes = 640 * 480;
extern uint8_t* PictureBuffer;
extern int32_t PictureBufferSize;

void SetupViewport(int32_t x, int32_t y, int32_t width, int32_t height, int32_t near_distance,
                   int32_t far_distance, int32_t fov_degrees, int32_t pitch, uint8_t* buffer);
// Full field of view as a 16-bit angle; only the focal length changes.
void SetFieldOfView(int32_t angle);

// A lightning segment's ends projected on screen with their widths (view units x 16384 in,
// pixels out); false when either end lies outside the view's depth or nearer than the focal
// length can divide.
struct StripEnds {
  int32_t x0, y0, w0, x1, y1, w1;
};
bool ProjectStripEnds(int32_t x0, int32_t y0, int32_t z0, int32_t x1, int32_t y1, int32_t z1,
                      int32_t width, StripEnds& ends);
void SetupGameWindow();
// The window keys of the software path: F3, F2 and F1.
void EnlargeWindow();
void ShrinkWindow();
void ToggleResolution();
// Front-end screens force a resolution mode and scale, then give back the user's choice.
void SetGameWindow(int32_t mode, double scale);
void RestoreGameWindow();

// From the mesh's flags word: null when the whole mesh is outside one edge or nearer than
// the near plane (or has more vertices than the buffer), else the word after the vertices.
const int16_t* TransformMeshVertices(const int16_t* list);
// From the room's vertex count: the word after the vertices.
const int16_t* TransformRoomVertices(const int16_t* list);

// The steps both forms of the room transform share. The distance shading of a vertex at a
// depth in world units (far set beyond the far distance), and the water shimmer for the
// vertex k rows from the end of the list, clamped to 0..8191.
int32_t DepthShade(int32_t shade, int32_t depth, bool* far);
int32_t ShimmerShade(int32_t shade, int k);
