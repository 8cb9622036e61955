// The text drawing of the program with the Matrox board and the software path: the boxes
// and frames behind texts, and the frame-rate text this program never shows.
#include <cstdio>

#include "render/scene.h"
#include "render/screen_draw.h"
#include "render/text_strings.h"

// A zero box_width takes the text's width w, a zero box_height 16 rows. A box with its own width
// is centred on the text: with w 100, box_width 60 and no box_x, left is x + 18 and bw is 64, so
// its middle is x + 50.
void DrawTextBox(const TextString* slot, int32_t x, int32_t y, int32_t w) {
  int32_t left = x - 2 + slot->box_x;
  const int32_t top = y - 15 + slot->box_y;
  const int32_t bw = (slot->box_width != 0 ? slot->box_width : w) + 4;
  const int32_t bh = slot->box_height != 0 ? slot->box_height : 16;
  if (slot->box_width != 0) left += w / 2 - slot->box_width / 2;
  const int32_t depth = slot->z + slot->box_z;
  if (slot->flags & kTextBackground) {
    const int32_t colour =
        (slot->flags & kTextFixedBoxColour) ? kTextFixedColour : slot->box_colour;
    if (slot->box_gradient != nullptr) {
      // The added 8 of depth keeps the boxes behind the frame lines. For bw 65 the upper two are
      // 32 and 34 wide, together bw + 1 like the plain box.
      const int32_t w2 = bw / 2, h2 = bh / 2;
      DrawScreenBox(left, top, depth + 8, w2, h2, colour);
      DrawScreenBox(left + w2, top, depth + 8, bw - w2 + 1, h2, colour);
      DrawScreenBox(left + w2, top + h2, depth + 8, w2 + 1, bh - h2 + 1, colour);
      DrawScreenBox(left, top + h2, depth + 8, bw - w2, bh - h2 + 1, colour);
    } else {
      DrawScreenBox(left, top, depth + 8, bw + 1, bh + 1, colour);
      DrawScreenFrame(left, top, depth, bw, bh);
    }
  }
  // A gradient box, or a text with no background, gets its frame here.
  if (slot->flags & kTextOutline) DrawScreenFrame(left, top, depth, bw, bh);
}

void DrawTextStrings() {
  DropFrameRateText();
  DrawTextSlotsInUse();
}

void UpdateFrameRateText() {
  ++FrameRateFrames;
  FrameRateTicks += FrameTicks;
  if (FrameRateTicks < 60) return;
  char text[kTextLength];
  std::snprintf(text, sizeof text, "%d FPS", FrameRateFrames);
  ShowFrameRateText(text);
}
