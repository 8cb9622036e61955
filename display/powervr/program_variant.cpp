/*
 * Fills one constant table with the device, picture and camera hooks of the PowerVR programs,
 * together with their frame counts and switches.
 */
#include "display/powervr/pictures.h"
#include "display/powervr/screen_device.h"
#include "display/powervr/screen_keys.h"
#include "display/powervr/startup.h"
#include "platform/program_variant.h"

// The camera distance is given as an address, so a change made by the Z and X keys shows through
// this const table at once.
const ProgramVariant ThisProgram{
    .build_date = "Sep 18 1997",
    .build_time = "11:26:52",
    .board_version = nullptr,
    .close_display = [] { S_ShutdownDisplay(); },
    .finish_game_system = [] { S_InitRenderContext(); },
    .pickup_display_frames = 120,
    .pickup_gap_clamped = 1,
    .is_device_open = S_IsDeviceOpen,
    .show_picture = S_ShowPicture,
    .ring_turn_frames = 24,
    .ring_open_frames = 32,
    .title_idle_frames = 480,
    .ring_has_detail = 1,
    .starts_board = 0,
    .close_screen_device = S_CloseScreenDevice,
    .open_screen_device = S_OpenScreenDevice,
    .settings_full_screen = 1,
    .picture_buffer_follows_screen = 1,
    .camera_distance = &CameraDistance,
    .stalking_wake_goal_only = 1,
};
