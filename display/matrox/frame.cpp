#include "display/display_layer.h"
#include "display/matrox/board.h"
#include "display/matrox/frame_pacing.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/screen_modes.h"
#include "render/sort_list.h"

namespace {

// A drawn frame lasts at least this many ticks: the game runs at 30 frames a second at most.
constexpr int32_t kMinimumFrameTicks = 2;

// The view on the board is covered by two black triangles just inside the screen's edges.
constexpr float kClearRight = 639.5f;
constexpr float kClearBottom = 479.5f;

}  // namespace

int32_t PaceFrame(int32_t minimum) {
  int32_t n = static_cast<int32_t>(TickCounter - LastSeenTick);
  LastSeenTick = TickCounter;
  while (n < minimum) {
    pc::WaitForInterrupt();
    if (TickCounter != LastSeenTick) {
      LastSeenTick = TickCounter;
      ++n;
    }
  }
  return n;
}

void S_BeginFrame() {
  ResetSortList();
}

void S_ClearView() {
  if (!BoardActive) {
    S_ClearBackBuffer();
    return;
  }
  SetGouraudState();
  pc::MsiVertex v[4];
  const float corners[4][4] = {{0, 0, 0, 0},
                               {kClearRight, 0, 1, 0},
                               {kClearRight, kClearBottom, 1, 0},
                               {0, kClearBottom, 0, 1}};
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i][0];
    v[i].y = corners[i][1];
    v[i].z = 0.0f;
    v[i].w = 1.0f;
    v[i].lightR = v[i].lightG = v[i].lightB = 255.0f;
    v[i].u = corners[i][2];
    v[i].v = corners[i][3];
  }
  pc::msiRenderTriangle(&v[0], &v[1], &v[2], 100);
  pc::msiRenderTriangle(&v[0], &v[2], &v[3], 100);
}

void S_FlushFrame() {
  if (BoardActive) return;
  SortPolyList();
  DrawPolyList();
}

int32_t S_PresentFrame() {
  if (BoardActive) return FlipFrame();
  const int32_t ticks = PaceFrame(kMinimumFrameTicks);
  S_CopyWindowToScreen();
  pc::FramePresented();
  return ticks;
}
