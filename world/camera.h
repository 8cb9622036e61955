// The camera.
#pragma once

#include <cstdint>

#include "world/line_of_sight.h"

struct Item;

constexpr uint8_t kCameraFollow = 0;
constexpr uint8_t kCameraFixed = 1;  // a level camera
constexpr uint8_t kCameraLook = 2;
constexpr uint8_t kCameraCombat = 3;
constexpr uint8_t kCameraCinematic = 4;
constexpr uint8_t kCameraHeavy = 5;  // a level camera started by a moved object

struct CameraRecord {
  GameVector pos{};           // the eye, with its room
  GameVector target{};        // the point looked at
  uint8_t type = 0;           // 0 follow, 1 level camera, 2 look, 3 aim, 4 cut-scene, 5 held
  int16_t number = -1;        // level camera asked for this frame, -1 none
  int16_t last = -1;          // level camera of the previous frame
  int16_t timer = 0;          // frames the level camera still lasts; -1 ran out, 0 no limit
  int16_t speed = 0;          // easing divisor of the eye's movement
  int32_t bounce = 0;         // shake: above 0 one upward jolt, below 0 a shake dying by 5 a frame
  Item* item = nullptr;       // item to look at
  Item* last_item = nullptr;  // look-at item of the previous frame
};
extern CameraRecord Camera;

// One frame of camera work, after the player has moved.
void UpdateCamera();
