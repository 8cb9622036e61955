// The board's one full-screen background picture: a loaded picture converted through the
// game palette, or the game screen captured and darkened; blitted under each frame.
#include <cstring>

#include "display/display_layer.h"
#include "display/matrox/board.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "world/level_data.h"

namespace {

constexpr int32_t kFullWidth = 640;
constexpr int32_t kFullHeight = 480;
constexpr int32_t kLowWidth = 512;
constexpr int32_t kLowHeight = 384;
constexpr uint32_t kFullFrameBytes = kFullWidth * kFullHeight * 2;
constexpr uint32_t kLowFrameBytes = kLowWidth * kLowHeight * 2;
// The picture is blitted afresh before each step, so these do not add up: the last frame is
// darkened by 39 alone, not by 13 + 26 + 39.
constexpr int32_t kDarkenOpacity[] = {13, 26, 39};
constexpr pc::Nanos kDarkenStepWait = 80'000'000;

uint32_t FrameBytes() {
  return BoardLowResolution ? kLowFrameBytes : kFullFrameBytes;
}

bool HaveStore() {
  return !(PictureStore == pc::MsiAddress{});
}

// Asks for the pointer anew on each use instead of keeping it. Callers check HaveStore first,
// since a default address names no store.
uint16_t* Store() {
  return reinterpret_cast<uint16_t*>(pc::MsiAccess(PictureStore, FrameBytes()));
}

}  // namespace

void ConvertBoardPicture() {
  // The loaded picture as decoded: the picture buffer holds the file, the back buffer (always
  // 640 x 480 bytes) its pixels.
  const uint8_t* picture = ScreenRecord.back_buffer;
  if (!HaveStore() || picture == nullptr) return;
  // At low resolution the store has room for 512 x 384 only, so the full-size conversion goes to
  // FullSizePicture and ScalePicture fills the store from it.
  uint16_t* out = BoardLowResolution ? FullSizePicture : Store();
  if (out == nullptr) return;
  for (int32_t i = 0; i < kFullWidth * kFullHeight; ++i) {
    const uint8_t* entry = GamePalette[picture[i]];
    // Red and blue lose their lowest bit to fit five bits, green keeps six. Entry (63, 32, 1)
    // gives 0xF800 | 0x0400 | 0 = 0xFC00.
    out[i] = static_cast<uint16_t>(((entry[0] & 0x3E) << 10) | ((entry[1] & 0x3F) << 5) |
                                   ((entry[2] & 0x3E) >> 1));
  }
  if (BoardLowResolution)
    ScalePicture(FullSizePicture, kFullWidth, kFullHeight, kLowWidth, kLowHeight);
}

void ScalePicture(const uint16_t* source, int32_t source_width, int32_t source_height,
                  int32_t dest_width, int32_t dest_height) {
  // The store holds one 512 x 384 picture at low resolution.
  if (!HaveStore() || dest_width > kLowWidth || dest_height > kLowHeight || dest_width <= 0 ||
      dest_height <= 0)
    return;
  uint16_t* store = reinterpret_cast<uint16_t*>(pc::MsiAccess(PictureStore, kLowFrameBytes));
  // A 16.16 step, taken slightly short so that the last index stays inside the source. For 640 to
  // 512 it is 41942400 / 512 = 81918, and column 511 reads 511 * 81918 >> 16 = 638.
  const int32_t step_x = ((source_width << 16) - source_width) / dest_width;
  const int32_t step_y = ((source_height << 16) - source_height) / dest_height;
  int32_t row_accumulator = 0;
  for (int32_t r = 0; r < dest_height; ++r) {
    const uint16_t* row = source + (row_accumulator >> 16) * source_width;
    int32_t column_accumulator = 0;
    for (int32_t c = 0; c < dest_width; ++c) {
      // Rows are always kLowWidth apart, whatever dest_width is, so a smaller picture fills the
      // upper left of the store.
      store[r * kLowWidth + c] = row[column_accumulator >> 16];
      column_accumulator += step_x;
    }
    row_accumulator += step_y;
  }
}

void CaptureScreen() {
  EnterDirectAccess();
  // Copies the page that is not being drawn, which is the one on show. Straight after FlipFrame
  // that is the frame just finished.
  const pc::MsiAddress shown = BoardInfo->drawPage == DisplayPageB ? DisplayPageA : DisplayPageB;
  if (HaveStore()) std::memcpy(Store(), pc::MsiAccess(shown, FrameBytes()), FrameBytes());
  LeaveDirectAccess();
  // Forgets the cached mode, so the next state switch cannot take the one from before the direct
  // access as still set.
  RenderStateCache.mode = -1;
}

void BlitBoardPicture() {
  if (!HaveStore()) return;
  pc::MsiBlitRecord record;
  if (BoardLowResolution)
    pc::msiBlitRect(PictureStore, PictureStore, &record, kLowWidth * 2, 16, kLowWidth, kLowHeight,
                    0, 0xFFFF, 0);
  else
    pc::msiBlitRect(PictureStore, PictureStore, &record, kFullWidth * 2, 16, kFullWidth,
                    kFullHeight, 0, 0xFFFF, 0);
  // The record is a local, so the function must not return before its status reads zero; waiting
  // also keeps later triangles from being drawn ahead of the picture.
  while (pc::msiBlitStatus(&record) != 0) {
  }
}

void DarkenBoardScreen() {
  CaptureScreen();
  const float corners[4][4] = {
      {0, 0, 0, 0}, {640.0f, 0, 1, 0}, {640.5f, 480.0f, 1, 0}, {0, 480.0f, 0, 1}};
  pc::MsiVertex v[4];
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i][0];
    v[i].y = corners[i][1];
    v[i].z = 1.0f;
    v[i].w = 1.0f;
    v[i].lightR = v[i].lightG = v[i].lightB = 255.0f;
    v[i].u = corners[i][2];
    v[i].v = corners[i][3];
  }
  for (int32_t opacity : kDarkenOpacity) {
    // Every step: a palette reload at the frame change resets the state to textured.
    SetGouraudState();
    BlitBoardPicture();
    pc::msiRenderTriangle(&v[0], &v[1], &v[2], opacity);
    pc::msiRenderTriangle(&v[0], &v[2], &v[3], opacity);
    // The wait comes before the flip, so each darker frame is held back 80 ms and the three steps
    // take at least 240 ms.
    pc::WaitUntil(pc::Now() + kDarkenStepWait);
    FlipFrame();
  }
  // Replaces the stored picture with the darkened frame now on show, so that later blits start
  // from it.
  CaptureScreen();
}

void FadeBoardOut() {
  // Only leaves a request: the palette comes back when FlipFrame next runs.
  PendingFadeIn = 1;
  pc::msiFadePalette(1);
}
