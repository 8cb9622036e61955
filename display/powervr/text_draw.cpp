// The PowerVR programs' text drawing: boxes without a fixed colour and one pixel lower, and
// the frame-rate line (F3), kept on screen for 30 ticks after its last update.
#include <cstdio>

#include "display/powervr/screen_device.h"
#include "display/powervr/text_draw.h"
#include "platform/dos_layer.h"
#include "render/scene.h"
#include "render/screen_draw.h"
#include "render/text_strings.h"

// Set to 30 by each update and lowered by FrameTicks in DrawTextStrings; the line is dropped once
// it falls below 0.
int32_t FrameRateKeepTicks = 0;

namespace {

constexpr int32_t kFrameRateKeep = 30;

}  // namespace

// A fixed box_width is centred on the text: with x 100, w 60, box_width 100 and box_x 0, left is
// 98 + 30 - 50 = 78 and the box is 104 wide, so both centres lie at 130.
void DrawTextBox(const TextString* slot, int32_t x, int32_t y, int32_t w) {
  int32_t left = x - 2 + slot->box_x;
  const int32_t top = y - 14 + slot->box_y;
  const int32_t bw = (slot->box_width != 0 ? slot->box_width : w) + 4;
  const int32_t bh = slot->box_height != 0 ? slot->box_height : 16;
  if (slot->box_width != 0) left += w / 2 - slot->box_width / 2;
  const int32_t depth = slot->z + slot->box_z;
  if (slot->flags & kTextBackground) {
    // A gradient background is built from four quarter boxes and gets no frame here; it has one
    // only with kTextOutline.
    if (slot->box_gradient != nullptr) {
      const int32_t w2 = bw / 2, h2 = bh / 2;
      DrawScreenBox(left, top, depth + 8, w2, h2, slot->box_colour);
      DrawScreenBox(left + w2, top, depth + 8, bw - w2, h2, slot->box_colour);
      DrawScreenBox(left + w2, top + h2, depth + 8, w2, bh - h2, slot->box_colour);
      DrawScreenBox(left, top + h2, depth + 8, bw - w2, bh - h2, slot->box_colour);
    } else {
      DrawScreenBox(left, top, depth + 8, bw, bh, slot->box_colour);
      DrawScreenFrame(left, top, depth, bw, bh);
    }
  }
  if (slot->flags & kTextOutline) DrawScreenFrame(left, top, depth, bw, bh);
}

void DrawTextStrings() {
  if (FrameRateLineOn) UpdateFrameRateText();
  // The countdown also runs with the line switched off, which is how it disappears: at 2 ticks a
  // frame, 30 falls below 0 at the 16th subtraction.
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
  // Frames are counted over at least 60 ticks, which the FPS label treats as one second.
  if (FrameRateTicks < 60) return;
  char text[kTextLength];
  std::snprintf(text, sizeof text, DisplayPageCount == 1 ? "%dx%d %d FPS SB" : "%dx%d %d FPS",
                ScreenRecord.width, ScreenRecord.height, FrameRateFrames);
  ShowFrameRateText(text);
}
