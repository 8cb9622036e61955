// Full-screen pictures and the front end's still background.
#pragma once

#include <cstdint>

// The current frame becomes the background; a non-zero start dims it over the next frames.
void BeginPictureDim(int32_t start);
