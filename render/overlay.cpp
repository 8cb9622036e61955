#include "render/overlay.h"

int32_t HealthBarTimer = 0;
