// What differs between the programs in shared code: one constant record per program,
// defined by the display layer the program links. The defaults are the Matrox program's.
#pragma once

#include "display/display_layer.h"

struct ProgramVariant {
  const char* build_date = "Sep 04 1997";
  const char* build_time = "03:47:06";
  // The banner's board line; null when the banner has none.
  const char* board_version = "Matrox Version 1.03";
  // How the fatal exit lets go of the display.
  void (*close_display)() = S_CloseBoard;
  // Run last in the game-system start; null when there is nothing more to start.
  void (*finish_game_system)() = nullptr;
  // Game frames a pick-up icon stays on screen.
  int16_t pickup_display_frames = 75;
  // 1: a frame with no game frame counts as one and a longer gap as 60, so the icons show in
  // every frame; 0: such frames draw no icons.
  int32_t pickup_gap_clamped = 0;
  // A display that shows pictures itself while its screen device is open; null when the
  // picture routines always work on the back buffer.
  int32_t (*is_device_open)() = nullptr;
  void (*show_picture)(int32_t command) = nullptr;  // 1 rebuild from the screen, 0 show
  // The inventory ring's timings in game frames: a turn to the next object, the opening and
  // closing motions, and the idle title's wait before the demo.
  int16_t ring_turn_frames = 28;
  int16_t ring_open_frames = 36;
  int16_t title_idle_frames = 900;
  // 1: the options ring holds the detail object before the training-level object.
  int16_t ring_has_detail = 0;
  // 1: the start-up probes the board and starts it after the opening movies; 0: the display
  // opens its own screen device at the first level instead.
  int32_t starts_board = 1;
  // A display with its own screen device: closed for movies and reopened (at the screen
  // record's size) by the resolution toggle. Null on the programs without one.
  int32_t (*close_screen_device)() = nullptr;
  int32_t (*open_screen_device)(int32_t width, int32_t height) = nullptr;
  // 1: the settings reader always leaves the user at full resolution and window scale 1.
  int32_t settings_full_screen = 0;
  // 1: the picture buffer grows with the screen and the game goes on without one when it
  // cannot; 0: one 640 x 480 buffer, and no memory for it stops the game.
  int32_t picture_buffer_follows_screen = 0;
  // The follow camera's distance, when the input routine keeps one the player can change;
  // null: the fixed 1536.
  const int32_t* camera_distance = nullptr;
  // 1: a sleeping stalking beast that notices the player only gets up, without the crouch
  // it would otherwise be led into.
  int32_t stalking_wake_goal_only = 0;
};

extern const ProgramVariant ThisProgram;

// True while the program's own screen device is open: the screen is then the device's
// 16-bit page, which the software screen steps must leave alone.
inline bool ScreenDeviceOpen() {
  return ThisProgram.is_device_open != nullptr && ThisProgram.is_device_open();
}
