#include "render/overlay.h"

int32_t HealthBarTimer = 0;

// The bars, texts and pick-ups are not built yet: a frame carries no information over it.
void DrawGameInfo() {}
