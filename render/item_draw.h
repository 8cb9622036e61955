// Animated objects drawn as trees of meshes posed by keyframes, the player's fixed skeleton
// with held guns and their flashes, and the keyframe routines collision also uses.
#pragma once

#include <cstdint>

#include "render/fixed_math.h"

struct Item;

// The second matrix stack, for the pose of the next keyframe while interpolating.
constexpr int kInterpolationSlots = 32;
extern Matrix InterpolationStack[kInterpolationSlots];
extern int InterpolationCurrent;
// Fraction and keyframe interval of the draw in progress.
extern int32_t InterpolationFraction;
extern int32_t InterpolationInterval;
// x min, x max, y min, y max, z min, z max of the last interpolated pose.
extern int16_t InterpolatedBounds[6];

constexpr int kGunFlashObject = 166;

// Keyframes are 10 + 2 x meshes words: bounds, root offset, one unused word, rotations.
int32_t GetFramePair(const Item* item, const int16_t** frame1, const int16_t** frame2,
                     int32_t* interval);
const int16_t* GetFrameBounds(const Item* item);
const int16_t* GetNearestFrame(const Item* item);
// The packed rotation of mesh n of a keyframe.
uint32_t FrameRotation(const int16_t* frame, int n);
int32_t IsPlayerNearPoint(int32_t x, int32_t y, int32_t z, int32_t radius);

void DrawAnimatedItem(Item* item);
// DrawAnimatedItem with the whole game window as the clip rectangle, for items that reach
// past the portal their room is seen through.
void DrawInWholeWindow(Item* item);
// The object a paired-body creature rides, drawn in the rider's pose.
constexpr int kSecondBodyObject = 29;
// DrawAnimatedItem, then the item again as the second body in the same animation (counted
// from each object's first) and frame.
void DrawWithSecondBody(Item* item);
void DrawPlayer(Item* item);
void DrawPlayerInterpolated(Item* item, const int16_t* frame1, const int16_t* frame2,
                            int32_t fraction, int32_t interval);
void DrawGunFlash(int32_t gun_type, int32_t visibility);
void SetItemLighting(const Item* item, const int16_t* frame);
void InterpolateMatrix();
void InterpolateArmOrigin();

// The matrix operations of a pose, run on the main stack and, while interpolating, the same
// on the interpolation stack with the second keyframe. Pops never go below the matrix the
// pose started from: a link that pops with nothing saved returns to that root.
class PoseStacks {
 public:
  // With `both`, the interpolation stack starts as a copy of the current matrix.
  explicit PoseStacks(bool both);
  bool both() const { return both_; }
  void Push();
  void Pop();
  void Translate(int32_t x1, int32_t y1, int32_t z1, int32_t x2, int32_t y2, int32_t z2);
  void Translate(int32_t x, int32_t y, int32_t z) { Translate(x, y, z, x, y, z); }
  void Rotate(uint32_t packed1, uint32_t packed2);
  void RotateYXZ(int32_t y, int32_t x, int32_t z);
  void RotateY(int32_t angle);
  void RotateX(int32_t angle);
  void RotateZ(int32_t angle);
  // Draws with the blended matrix while interpolating.
  void Draw(const int16_t* mesh, int32_t visibility);
  // The matrices a pop returns to when nothing was pushed.
  void MarkRoot();
  // Back to the slot the pose started in, on the main stack.
  void Finish();

 private:
  template <typename Op>
  void OnSecond(Op op);
  bool both_;
  int start_;
  int depth_ = 0;
  Matrix root_, root2_;
};

// One link of a skeleton: mesh n (1 .. count - 1) placed from its parent by bone n - 1,
// keyframe rotation n and the extra joint rotations the bone asks for (taken from `extra`,
// which advances; null turns by 0).
void SkeletonStep(PoseStacks& pose, const ObjectType& object, int n, const int16_t* frame1,
                  const int16_t* frame2, const int16_t*& extra);
// The root of a skeleton: keyframe offset and rotation 0.
void SkeletonRoot(PoseStacks& pose, const int16_t* frame1, const int16_t* frame2);
// Mesh n of an object, or null when the object's rows name no such mesh.
const int16_t* ObjectMeshOf(const ObjectType& object, int n);
