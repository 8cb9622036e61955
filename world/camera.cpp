#include "world/camera.h"

CameraRecord Camera;
