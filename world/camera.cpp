#include "world/camera.h"

CameraRecord Camera;

// The camera does not follow anything yet.
void UpdateCamera() {}
