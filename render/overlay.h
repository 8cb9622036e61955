// The game information drawn over the view: health and air bars, the ammunition counter
// and the icons of recent pick-ups.
#pragma once

#include <cstdint>

struct TextString;

// Frames for which the health bar stays on screen; the level start sets it, the control
// phase counts it down once per game frame.
extern int32_t HealthBarTimer;
// The hit points the bar last showed.
extern int32_t HealthBarLastValue;
// The ammunition counter's slot, or null. The ring forgets it when it opens.
extern TextString* AmmoTextString;

constexpr int kPickupDisplayRows = 3;
struct PickupDisplay {
  int16_t frames_left;
  int16_t sprite;
};
extern PickupDisplay PickupDisplayTable[kPickupDisplayRows];
// The save block's game-frame counter when the icons were last drawn.
extern int32_t PickupLastFrameCount;

// The whole overlay, then every text slot.
void DrawGameInfo();
void UpdateAmmoText();
void UpdateHealthBar();
void UpdateAirBar();
// value 0..100.
void DrawHealthBar(int32_t value);
void DrawAirBar(int32_t value);
// In place: digits and letters become the counter glyph codes.
void MapDigitsToFont(char* text);
void DrawPickupIcons();
void AddPickupDisplay(int32_t object_number);
void ResetPickupDisplay();
