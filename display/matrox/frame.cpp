#include "display/display_layer.h"
#include "display/matrox/frame_pacing.h"
#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/screen_modes.h"
#include "render/sort_list.h"

uint32_t PreviousFrameTick = 0;

namespace {

// A drawn frame lasts at least this many ticks: the game runs at 30 frames a second at most.
constexpr int32_t kMinimumFrameTicks = 2;

}  // namespace

int32_t PaceFrame(int32_t minimum) {
  int32_t n = static_cast<int32_t>(TickCounter - PreviousFrameTick);
  PreviousFrameTick = TickCounter;
  while (n < minimum) {
    pc::WaitForInterrupt();
    if (TickCounter != PreviousFrameTick) {
      PreviousFrameTick = TickCounter;
      ++n;
    }
  }
  return n;
}

void S_BeginFrame() {
  ResetSortList();
}

void S_ClearView() {
  S_ClearBackBuffer();
}

void S_FlushFrame() {
  SortPolyList();
  DrawPolyList();
}

int32_t S_PresentFrame() {
  const int32_t ticks = PaceFrame(kMinimumFrameTicks);
  S_CopyWindowToScreen();
  pc::FramePresented();
  return ticks;
}
