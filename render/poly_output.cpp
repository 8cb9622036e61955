#include "render/poly_output.h"

// Detail level 2, the level the game starts at.
int32_t PerspectiveDistance = 0x6000000;
