#include "render/overlay.h"

// The bars, texts and pick-ups are not built yet: a frame carries no information over it.
void DrawGameInfo() {}
