#include "render/view.h"

int32_t ViewportFarZ = 0;
int32_t ResolutionMode = 0;
int32_t UserResolutionMode = 0;
int32_t WindowOverridden = 0;

// The game window's scale and resolution are not built yet: the window keys change nothing.
void EnlargeWindow() {}
void ShrinkWindow() {}
void ToggleResolution() {}
