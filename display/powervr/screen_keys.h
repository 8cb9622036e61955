// The PowerVR programs' own keys in the input routine: Z and X move the camera's distance,
// and, while no front-end screen forces the window, F1 and F2 step through the screen
// modes, F8 switches between one and two display pages at 640x480, F3 and F4 switch the
// frame-rate line and the corner logo, and F7 writes a screenshot ("SGRAB" only).
#pragma once

#include <cstdint>

// The follow camera's distance (the camera takes it back after every update).
extern int32_t CameraDistance;
// The frame-rate line's switch (F3); the text drawing reads it.
extern int32_t FrameRateLineOn;
// The number in the next screenshot's name.
extern int32_t ScreenshotCounter;

// Z and X, tested on every call: a held key keeps moving the distance.
void CameraDistanceKeys();
// The first of F1, F2, F8, F3, F4, F7 that is down acts, and the routine waits until it is
// let go (not for F7 without "SGRAB", which does nothing).
void ScreenKeys();
// "krel%d.raw" in the current directory from the shown page, 3 bytes (red, green, blue) a
// pixel, row by row; the counter goes up. Nothing is written without an open device or
// when the file cannot be created.
void WriteScreenshot();
