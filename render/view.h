// View, window and projection set-up.
#pragma once

#include <cstdint>

// The far distance of the view in view units (world units x 16384); SetupViewport sets it.
extern int32_t ViewportFarZ;

// Window state: resolution mode 0 = 320x200, 1 = 640x480, negative = not set yet.
extern int32_t ResolutionMode;
extern int32_t UserResolutionMode;
extern int32_t WindowOverridden;

// The window keys of the software path.
void EnlargeWindow();
void ShrinkWindow();
void ToggleResolution();
