// The DOS layer under the game: its start and stop and the screen record.
#pragma once

#include <cstdint>

// The screen description shared by the DOS layer, the renderer and the display layers.
struct ScreenInfo {
  int16_t width = 320;
  int16_t height = 200;
  int16_t mouse_x_sensitivity = 25;
  int16_t mouse_y_sensitivity = 25;
  int16_t mouse_double_speed = 50;
  uint8_t* back_buffer = nullptr;  // width x height 8-bit pixels, pitch = width
  int16_t mode_kind = 0;
  int16_t window_left = 0;
  int16_t window_top = 0;
  int16_t window_width = 0;
  int16_t window_height = 0;
};
extern ScreenInfo ScreenRecord;

// Bits of the word S_InitDosLayer keeps for the layer's lifetime.
constexpr int32_t kDosNoDigitalSound = 0x02;
constexpr int32_t kDosStartCdAudio = 0x04;
constexpr int32_t kDosNoJoystick = 0x08;
constexpr int32_t kDosNoMouse = 0x10;
extern int32_t DosLayerFlags;

void S_InitDosLayer(ScreenInfo* record, int32_t flags);
void S_ShutdownDosLayer();
