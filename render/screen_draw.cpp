#include "render/screen_draw.h"

#include "pc/scheduler.h"
#include "platform/dos_layer.h"
#include "platform/input.h"
#include "platform/keyboard.h"
#include "world/level_data.h"

int32_t FindNearestColour(int32_t r, int32_t g, int32_t b) {
  const int32_t r6 = r >> 2, g6 = g >> 2, b6 = b >> 2;
  int32_t best = 0;
  int32_t best_distance = 0x40000;
  for (int32_t i = 0; i < kPaletteColours; ++i) {
    const int32_t dr = GamePalette[i][0] - r6;
    const int32_t dg = GamePalette[i][1] - g6;
    const int32_t db = GamePalette[i][2] - b6;
    const int32_t distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

void WaitTicks(int32_t n) {
  while (InputFlags != 0) {
    pc::WaitForInterrupt();
    ReadInput();
  }
  for (int32_t i = 0; i < n; ++i) {
    ReadInput();
    if (KeyboardState->held_count != 0) return;
    while (TickCounter == LastSeenTick) pc::WaitForInterrupt();
    LastSeenTick = TickCounter;
  }
}

// The software palette is the game palette as loaded: there is no gamma to apply.
void ApplyGamma(int32_t) {}

// Nothing of this program's display changes with the level.
void OnLevelStart(int32_t) {}
