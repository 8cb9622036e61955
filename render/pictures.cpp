#include "render/pictures.h"

// The picture background is not kept yet.
void BeginPictureDim(int32_t) {}
