// View, window and projection set-up.
#pragma once

#include <cstdint>

// The far distance of the view in view units (world units x 16384); SetupViewport sets it.
extern int32_t ViewportFarZ;
