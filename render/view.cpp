#include "render/view.h"

int32_t ViewportFarZ = 0;
