// The text drawing of the program with the Matrox board and the software path: the boxes
// and frames behind texts, and the frame-rate text this program never shows.
#include <cstdio>

#include "render/scene.h"
#include "render/screen_draw.h"
#include "render/text_strings.h"

// Level with the software path's frame, a pixel wider and taller, in the fixed colour when
// the slot asks for it.
void DrawTextBox(const TextString* slot, int32_t x, int32_t y, int32_t w) {
  DrawTextBoxAs(slot, x, y, w, TextBoxStyle{15, 1, true});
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
