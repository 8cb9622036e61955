// The PowerVR programs' text drawing: boxes without a fixed colour and one pixel lower, and
// the frame-rate line (F3), kept on screen for 30 ticks after its last update.
#include <cstdio>

#include "display/powervr/screen_device.h"
#include "display/powervr/text_draw.h"
#include "platform/dos_layer.h"
#include "render/scene.h"
#include "render/screen_draw.h"
#include "render/text_strings.h"

int32_t FrameRateKeepTicks = 0;

namespace {

constexpr int32_t kFrameRateKeep = 30;

}  // namespace

// A pixel lower than the software path's, no wider or taller than its frame, and never in
// the fixed colour.
void DrawTextBox(const TextString* slot, int32_t x, int32_t y, int32_t w) {
  DrawTextBoxAs(slot, x, y, w, TextBoxStyle{14, 0, false});
}

void DrawTextStrings() {
  if (FrameRateLineOn) UpdateFrameRateText();
  FrameRateKeepTicks -= FrameTicks;
  if (FrameRateKeepTicks < 0) {
    FrameRateKeepTicks = 0;
    DropFrameRateText();
  }
  DrawTextSlotsInUse();
}

void UpdateFrameRateText() {
  FrameRateKeepTicks = kFrameRateKeep;
  ++FrameRateFrames;
  FrameRateTicks += FrameTicks;
  if (FrameRateTicks < 60) return;
  char text[kTextLength];
  std::snprintf(text, sizeof text, DisplayPageCount == 1 ? "%dx%d %d FPS SB" : "%dx%d %d FPS",
                ScreenRecord.width, ScreenRecord.height, FrameRateFrames);
  ShowFrameRateText(text);
}
