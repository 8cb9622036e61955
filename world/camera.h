// The camera.
#pragma once

#include <cstdint>

constexpr uint8_t kCameraCinematic = 4;

struct CameraRecord {
  uint8_t type = 0;  // 0 follow, 1 level camera, 2 look, 3 aim, 4 cut-scene, 5 held
};
extern CameraRecord Camera;
