// The camera: the eye that follows the player, looks and aims with it, takes the level's
// fixed cameras when triggers ask for them, plays in-game camera paths, and keeps out of
// the walls by the pathing boxes and by line of sight.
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

// One-frame requests of the player states and objects.
constexpr int32_t kCameraFlagLookAtBounds = 1;  // look at the centre of the bounding box
constexpr int32_t kCameraFlagKeepSlopes = 2;    // steep slopes stay steep
constexpr int32_t kCameraFlagChase = 3;         // follow even when another type is set

constexpr int32_t kCameraDistance = 1536;
constexpr int32_t kCombatCameraDistance = 2560;

// The level's cameras and path frames and the ticks of the last drawn frame are kept where
// their owners keep them (LevelCameras, CinematicFrames, FrameTicks); the record holds the
// rest.
struct CameraRecord {
  GameVector pos{};     // the eye, with its room
  GameVector target{};  // the point looked at
  uint8_t type = 0;     // 0 follow, 1 level camera, 2 look, 3 aim, 4 cut-scene, 5 held
  int32_t shift = 0;    // vertical offset of the eye from floor and ceiling clamping
  int32_t flags = 0;    // set for one frame by player states and objects
  int32_t fixed = 0;    // 1 when the previous frame used a fixed view: snap, do not ease
  int32_t bounce = 0;   // > 0 one upward jolt, < 0 a shake that dies away by 5 a frame
  int32_t underwater = 0;
  int32_t target_distance = kCameraDistance;
  int32_t target_square = 0;  // square of the horizontal target distance
  int16_t target_angle = 0;   // yaw of the eye round the target, from the item's heading
  int16_t actual_angle = 0;   // yaw from the eye to the target after the last move
  int16_t target_elevation = 0;
  int16_t number = -1;        // level camera asked for this frame, -1 none
  int16_t last = -1;          // level camera of the previous frame
  int16_t timer = 0;          // frames the level camera still lasts; -1 ran out, 0 no limit
  int16_t speed = 0;          // easing divisor of the eye's movement
  Item* item = nullptr;       // item to look at
  Item* last_item = nullptr;  // look-at item of the previous frame
  // Camera paths: the origin and heading of an in-game path, the cut-scene being played
  // and the path frame shown.
  int32_t origin_x = 0, origin_y = 0, origin_z = 0;
  int16_t origin_angle = 0;
  int16_t cutscene_number = 0;
  int16_t path_frame = 0;
};
extern CameraRecord Camera;

// Level start: the eye behind the player, then one update.
void InitCamera();
// One frame of camera work, after the player has moved.
void UpdateCamera();
// Eases the eye toward `ideal`, keeps it between floor and ceiling, shakes it and sets the
// view.
void MoveCameraTowards(const GameVector* ideal, int32_t speed);
void FollowCamera(const Item* item);
void AimCamera(const Item* item);
void FreeLookCamera(const Item* item);
void LevelCameraView();

// Clip routines of ClipCameraToBoxes: a and b are the ideal point's coordinates across and
// along the blocked edge, ta and tb the target's; the edge and far limits are those of the
// box the point must stay in.
using CameraClipRoutine = void (*)(int32_t* a, int32_t* b, int32_t ta, int32_t tb, int32_t edge_a,
                                   int32_t edge_b, int32_t far_a, int32_t far_b);
void ClipCameraToBoxes(GameVector* ideal, CameraClipRoutine clip);
void ClipCameraToEdge(int32_t* a, int32_t* b, int32_t ta, int32_t tb, int32_t edge_a,
                      int32_t edge_b, int32_t far_a, int32_t far_b);
void ClipCameraToCircle(int32_t* a, int32_t* b, int32_t ta, int32_t tb, int32_t edge_a,
                        int32_t edge_b, int32_t far_a, int32_t far_b);
// Keeps the point `margin` away from the sides of its box where the space beyond is solid;
// the vertical correction that keeps it as far from floor and ceiling.
int32_t ClampCameraToBox(GameVector* point, int32_t margin);
// 1 when the point is at or below the floor of its sector, or at or above its ceiling.
int IsCameraPointBlocked(int32_t x, int32_t y, int32_t z, int16_t room);
