// The PowerVR screen device and its frames: a VESA 16-bit 5:6:5 mode driven by the board,
// opened at the first level's screen set-up and whenever the mode changes, closed for
// movies. Between BeginDeviceFrame and EndDeviceFrame the polygon output fills the batch
// queues; the frame end hands them over, adds the corner logo and the picture background,
// flips the display page and renders.
#pragma once

#include <cstdint>

#include "pc/sgl_library.h"

constexpr int kModeListSize = 20;
struct ModeSize {
  int32_t width = 0;
  int32_t height = 0;
};

extern int32_t DeviceHandle;  // -1 while no device is open
extern int32_t DisplayPageCount;
extern int32_t PageIndex;
extern uint8_t* DisplayPages[2];
extern int32_t DeviceWidth;
extern int32_t DeviceHeight;
extern ModeSize ModeList[kModeListSize];
extern int32_t ModeCount;
extern int32_t CurrentModeIndex;
extern int32_t FirstOpenDone;
extern pc::SglContext SglContext;

// The flag words of the library calls, set at each frame start for the picture state.
enum FlagWord { kW0, kW1, kW2, kW3, kW4 };
extern uint32_t FlagWords[5];

extern int32_t PictureShownThisFrame;
extern int32_t PictureShownLastFrame;
extern int32_t LogoFadeLevel;  // 0..256
// The corner-logo key's switch (the input routine toggles it).
extern int32_t CornerLogoOn;

// The frame's floating-point copies for the polygon work.
struct DeviceFrameConstants {
  float near_z = 0;
  float inverse_near = 0;
  float focal = 0;
  float centre_x = 0, centre_y = 0;
  float width = 0, height = 0;
  float small_quad = 0;  // width x 0.05
  float large_quad = 0;  // width x 0.3333333
};
extern DeviceFrameConstants DeviceFrame;

// The software back buffer while a device page stands in its place (null while none does).
extern uint8_t* SavedBackBuffer;
// The tick count at the last presented frame.
extern uint32_t PreviousFrameTick;

int32_t S_InitRenderContext();
int32_t S_OpenScreenDevice(int32_t width, int32_t height);
// 1 when a device was closed, 0 when none was open.
int32_t S_CloseScreenDevice();
int32_t S_IsDeviceOpen();
int32_t NullDeviceCallback();
int32_t BeginDeviceFrame();
int32_t EndDeviceFrame();
