// Polygon, sprite and line output to the board or the sort list.
#pragma once

#include <cstdint>

// View z x 16384 below which textured faces are drawn perspective-correct.
extern int32_t PerspectiveDistance;
