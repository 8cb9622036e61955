/*
 * Draws the bars, the ammunition counter and the pick-up icons over the view once per call of
 * DrawGameInfo. The counter is a text slot that is created, changed or removed first, so that the
 * text pass at the end shows its current state. The bars go out as sort-list lines and the icons
 * as sprites, both skipped while InventoryRequest is zero or negative. Bar and icon state lives in
 * globals between frames: the last health value with its timer, and a small table of icons with
 * the frames each has left.
 */
#include "render/overlay.h"

#include <algorithm>
#include <cstdio>

#include "display/display_layer.h"
#include "frontend/level_sequence.h"
#include "frontend/save_games.h"
#include "platform/program_variant.h"
#include "render/poly_output.h"
#include "render/text_strings.h"
#include "render/view.h"
#include "world/level_data.h"
#include "world/player/player.h"

int32_t HealthBarTimer = 0;
int32_t HealthBarLastValue = 0;
TextString* AmmoTextString = nullptr;
PickupDisplay PickupDisplayTable[kPickupDisplayRows] = {};
int32_t PickupLastFrameCount = 0;

namespace {

constexpr int32_t kMaxHitPoints = 1000;
constexpr int32_t kMaxAir = 1800;
constexpr int32_t kHealthBarShowFrames = 40;
constexpr int32_t kGunPistols = 1, kGunMagnums = 2, kGunUzis = 3, kGunShotgun = 4;
constexpr int32_t kBarRows = 5;
// Shotgun shells are counted in sixes, a shot's worth.
constexpr int32_t kShellsPerShot = 6;
constexpr int32_t kIconScale = 0x3000;
constexpr int32_t kIconShade = 4096;
constexpr int32_t kMaxIconGap = 60;

// A bar 100 pixels long whose coloured rows start at x = left: a black background under a
// bevel, the bar itself in front of both.
void DrawBar(int32_t left, int32_t value, const int32_t (&colours)[kBarRows]) {
  // A lower key lies nearer the viewer, so the bar at -400 covers the background at -100 whatever
  // the order of the calls.
  constexpr int32_t kBackDepth = -100, kShadowDepth = -200, kLightDepth = -300, kBarDepth = -400;
  constexpr int32_t kShadowColour = 17, kLightColour = 19;
  const int32_t b = left;
  // Black fills rows 7 to 13 and the bar takes 8 to 12, which leaves a dark row above and below it
  // inside the bevel.
  for (int32_t i = 0; i < 7; ++i) InsertLine(b - 1, 7 + i, b + 101, 7 + i, kBackDepth, 0);
  InsertLine(b - 2, 14, b + 102, 14, kShadowDepth, kShadowColour);
  InsertLine(b + 102, 6, b + 102, 14, kShadowDepth, kShadowColour);
  InsertLine(b - 2, 6, b + 102, 6, kLightDepth, kLightColour);
  InsertLine(b - 2, 6, b - 2, 14, kLightDepth, kLightColour);
  if (value <= 0) return;
  for (int32_t k = 0; k < kBarRows; ++k) {
    InsertLine(b, 8 + k, b + value, 8 + k, kBarDepth, colours[k]);
  }
}

}  // namespace

void DrawGameInfo() {
  UpdateAmmoText();
  if (InventoryRequest > 0) {
    UpdateHealthBar();
    UpdateAirBar();
    DrawPickupIcons();
  }
  DrawTextStrings();
}

void UpdateAmmoText() {
  // The pointer is cleared with the slot, so the next time the guns are ready a new slot is made
  // instead of a removed one being changed.
  if (Player.gun_status != kGunReady || InventoryRequest <= 0 || SaveGame.game_completed != 0) {
    RemoveTextString(AmmoTextString);
    AmmoTextString = nullptr;
    return;
  }
  char text[kTextLength];
  switch (Player.gun_type) {
    case kGunMagnums:
      std::snprintf(text, sizeof text, "%5d B", Player.magnum_ammo.ammo);
      break;
    case kGunUzis:
      std::snprintf(text, sizeof text, "%5d C", Player.uzi_ammo.ammo);
      break;
    case kGunShotgun:
      // Whole shots are shown: 13 shells give 2.
      std::snprintf(text, sizeof text, "%5d A", Player.shotgun_ammo.ammo / kShellsPerShot);
      break;
    case kGunPistols:  // endless rounds: no counter
    default:
      return;
  }
  MapDigitsToFont(text);
  if (AmmoTextString != nullptr) {
    ChangeTextString(AmmoTextString, text);
    return;
  }
  AmmoTextString = AddTextString(-17, 22, 0, text);
  SetTextRightAlign(AmmoTextString, 1);
}

void UpdateHealthBar() {
  if (PlayerItem == nullptr) return;
  // The clamped value is what gets compared, so a fall from -5 to -20 counts as no change and does
  // not restart the timer.
  const int32_t h = std::clamp<int32_t>(PlayerItem->hit_points, 0, kMaxHitPoints);
  if (h != HealthBarLastValue) {
    HealthBarLastValue = h;
    HealthBarTimer = kHealthBarShowFrames;
  }
  if (HealthBarTimer < 0) HealthBarTimer = 0;
  // At zero health the empty bar stays up without the timer. Division by 10 maps 1000 hit points
  // to 100 pixels; 1 to 9 points also show as empty.
  if (HealthBarTimer > 0 || h <= 0 || Player.gun_status == kGunReady) DrawHealthBar(h / 10);
}

void UpdateAirBar() {
  if (Player.water_status != 1 && Player.water_status != 2) return;
  const int32_t a = std::clamp<int32_t>(Player.air, 0, kMaxAir);
  DrawAirBar(a * 100 / kMaxAir);
}

void DrawHealthBar(int32_t value) {
  static constexpr int32_t kColours[kBarRows] = {8, 11, 8, 6, 24};
  DrawBar(8, value, kColours);
}

void DrawAirBar(int32_t value) {
  static constexpr int32_t kColours[kBarRows] = {32, 41, 32, 19, 21};
  // At 512x384 the board scales the whole screen, the bar with it.
  const int32_t inset = (BoardActive && BoardLowResolution) ? 248 : 110;
  // In a view 640 wide the bar starts at 530 and a full one ends at 630, with the bevel at 632.
  DrawBar(Viewport.width - inset, value, kColours);
}

// '0' to '9' become 1 to 10 and 'A' becomes 12; spaces stay. Run it once on freshly printed text,
// since a second pass would shift the codes again. A '/' would become 0 and end the string.
void MapDigitsToFont(char* text) {
  for (char* p = text; *p != '\0'; ++p) {
    if (*p == ' ') continue;
    *p = static_cast<char>(*p <= 64 ? *p - 47 : *p - 53);
  }
}

void DrawPickupIcons() {
  int32_t elapsed = SaveGame.time_taken - PickupLastFrameCount;
  PickupLastFrameCount = SaveGame.time_taken;
  // The counter was stored above even if this call returns early, so a long gap is dropped once
  // and the next call measures from here. The clamped variant draws anyway and charges 1 to 60
  // frames.
  if (ThisProgram.pickup_gap_clamped) {
    elapsed = std::clamp<int32_t>(elapsed, 1, kMaxIconGap);
  } else if (elapsed <= 0 || elapsed >= kMaxIconGap) {
    return;
  }
  const int32_t w = Viewport.width;
  int32_t x = w - w / 10;
  const int32_t y = Viewport.height - w / 10;
  // A width of 640 puts the first icon at x 576 and the next ones 85 further left each. Expired
  // rows still use up their step, so the remaining icons do not move.
  const int32_t step = (w / 10) * 4 / 3;
  for (PickupDisplay& row : PickupDisplayTable) {
    row.frames_left = static_cast<int16_t>(row.frames_left - elapsed);
    if (row.frames_left > 0) {
      DrawScreenSpriteAt(x, y, kIconScale, row.sprite, kIconShade);
    } else {
      row.frames_left = 0;
    }
    x -= step;
  }
}

void AddPickupDisplay(int32_t object_number) {
  if (object_number < 0 || object_number >= kNumberObjects) return;
  for (PickupDisplay& row : PickupDisplayTable) {
    // The first free row is taken; with three icons showing, a further pick-up gets none.
    if (row.frames_left > 0) continue;
    row.frames_left = ThisProgram.pickup_display_frames;
    row.sprite = ObjectTypeTable[object_number].first_mesh;
    return;
  }
}

void ResetPickupDisplay() {
  for (PickupDisplay& row : PickupDisplayTable) row.frames_left = 0;
}
